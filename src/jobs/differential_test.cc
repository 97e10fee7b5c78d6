#include "jobs/differential.h"

#include <gtest/gtest.h>

#include <map>

#include "jobs/job_world_test.h"
#include "jobs/retention.h"

namespace qv {
namespace {

// Ends with a separator, because ChooseBase and DifferentialParameters join the folder and a file
// name with nothing between them.
constexpr char kFolder[] = "D:\\Backups\\";

std::string Full(const std::string& date) {
  return "Quillvault_OFFICE-PC_user1_" + date + ".7z";
}
// A differential name carries the date of its full archive; test 412 shows ChooseBase passing over
// such archives even when their stubbed record says full.
std::string Diff(const std::string& date, const std::string& base) {
  return "Quillvault_OFFICE-PC_user1_" + date + "_diff_" + base + ".7z";
}

// Leaves differential false and base empty, so it serves as a full record; Diff archives are given
// one too, since ChooseBase never reads theirs.
ArchiveRecord FullRecord(int64_t level, bool encrypted) {
  ArchiveRecord record;
  record.level = level;
  record.encrypted = encrypted;
  return record;
}

// Round trips a full and a differential record; level -1 goes through the sign branch of
// ParseRecord, and the 12-digit size stays within the 18-digit limit of Number.
TEST(ArchiveRecord, ReadsBackWhatItWrites) {
  ArchiveRecord diff;
  diff.differential = true;
  diff.level = -1;
  diff.encrypted = true;
  diff.base = Full("20250305");
  diff.base_size = 123456789012;
  for (const ArchiveRecord& record : {FullRecord(5, false), diff}) {
    const std::optional<ArchiveRecord> back = ParseRecord(RecordText(record));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->differential, record.differential);
    EXPECT_EQ(back->level, record.level);
    EXPECT_EQ(back->encrypted, record.encrypted);
    EXPECT_EQ(back->base, record.base);
    EXPECT_EQ(back->base_size, record.base_size);
  }
  // Exact text pins the key order and the CRLF ends; a full record would stop after the Encrypted
  // line.
  EXPECT_EQ(RecordText(diff),
            "Kind = differential\r\nLevel = -1\r\nEncrypted = 1\r\nBase = " +
                Full("20250305") + "\r\nBaseSize = 123456789012\r\n");
}

// Each text lacks one required part or spoils one; the last fails because "-9" is not all digits,
// so the size never counts as read.
TEST(ArchiveRecord, AnythingElseIsNoRecord) {
  for (const char* text : {
           "",
           "Level = 5\r\n",                    // no kind
           "Kind = full\r\n",                  // no level
           "Kind = partial\r\nLevel = 5\r\n",  // no such kind
           "Kind = full\r\nLevel = five\r\n",  // not a number
           "Kind = differential\r\nLevel = 5\r\nBaseSize = 9\r\n",  // no base
           "Kind = differential\r\nLevel = 5\r\nBase = x.7z\r\n",   // no size
           "Kind = differential\r\nLevel = 5\r\nBase = x.7z\r\nBaseSize = "
           "-9\r\n",
       }) {
    EXPECT_FALSE(ParseRecord(text).has_value()) << text;
  }
}

// First part: the folder has a blank, so the folder part of the base path and the whole update
// switch are quoted, and with no password no encryption switches appear.
TEST(DifferentialParameters, NamesBaseProfileAndTheNewArchiveQuotedByBlanks) {
  BackupInputs in;
  in.folder = "D:\\My Backups\\";
  in.computer = "OFFICE-PC";
  in.user = "user1";
  in.level = 5;
  in.profile = kProfile;
  EXPECT_EQ(DifferentialParameters(in, Full("20250305"), "fresh.7z", {}),
            "u -mmt -mx=5 -slp -y -bso0 -bsp1 \"D:\\My Backups\\\"" +
                Full("20250305") + " " + kProfile +
                " -u- \"-up0q3r2x2y2z0w2!D:\\My Backups\\fresh.7z\"");
  // Second part: no blank in the folder, but a password and one left-out name; these are checked
  // word by word rather than as exact text.
  in.folder = kFolder;
  in.password = "secret12";
  const std::string line =
      DifferentialParameters(in, Full("20250305"), "fresh.7z", {"lnk"});
  // Only the command, the base archive and the profile are operands; every switch is left out of
  // this list.
  EXPECT_EQ(
      CommandOperands(line),
      (std::vector<std::string>{"u", kFolder + Full("20250305"), kProfile}));
  for (const char* word :
       {"-p", "-mhe=on", "-sccUTF-8", "-u-",
        "-up0q3r2x2y2z0w2!D:\\Backups\\fresh.7z", "-x!Thunderbird\\lnk"}) {
    const std::vector<std::string> words = CommandWords(line);
    EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
  }
  // The password never appears in the command line; the switches only tell 7-Zip to read it from
  // its input.
  EXPECT_EQ(line.find("secret12"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Full or differential.

class ChooseBaseTest : public ::testing::Test {
 protected:
  // Today is 20250307 with level 5 and no password, and the Backup folder starts empty.
  ChooseBaseTest() {
    in_.folder = kFolder;
    in_.computer = "OFFICE-PC";
    in_.user = "user1";
    in_.date = "20250307";
    in_.level = 5;
    fake_.fs.AddFolder("D:\\Backups");
  }
  // The body is wrapped as a complete 7z so IsCompleteArchive holds; the record is keyed by the
  // full path, as the stub is asked for it.
  void Add(const std::string& name, const ArchiveRecord& record,
           const std::string& body = "archive body") {
    fake_.fs.AddFile(kFolder + name, CompleteSevenZip(body));
    records_[kFolder + name] = record;
  }
  // read_ is cleared first, so after each call it holds only the paths ChooseBase asked the stub
  // to read.
  BaseChoice Choose(int64_t every) {
    read_.clear();
    return ChooseBase(
        fake_.fs, fake_.text, in_, every,
        [this](const std::string& path) -> std::optional<ArchiveRecord> {
          read_.push_back(path);
          if (unreadable_) return std::nullopt;
          auto found = records_.find(path);
          if (found == records_.end()) return std::nullopt;
          return found->second;
        });
  }

  FakePlatform fake_;
  BackupInputs in_;
  std::map<std::string, ArchiveRecord> records_;
  std::vector<std::string> read_;
  bool unreadable_ = false;  // a password the archive does not open with
};

// Today 20250307: the newest full archive not after today is 20250304, since 20250309 lies ahead,
// and it is 3 days old. every 0 or -1 returns at once; 1 and 3 give 3 >= every, so a full one; 4
// and 30 build on 20250304.
TEST_F(ChooseBaseTest, AYoungEnoughFullArchiveIsTheBaseUntilItIsNDaysOld) {
  Add(Full("20250301"), FullRecord(5, false));
  Add(Diff("20250302", "20250301"), FullRecord(5, false));
  Add(Full("20250304"), FullRecord(5, false), "base");
  Add(Diff("20250306", "20250304"), FullRecord(5, false));
  Add(Full("20250309"), FullRecord(5, false));  // a clock that was wrong
  struct Case {
    int64_t every;
    std::string base_date;
  } cases[] = {{0, ""}, {-1, ""},        {1, ""},
               {3, ""}, {4, "20250304"}, {30, "20250304"}};
  for (const Case& c : cases) {
    const BaseChoice choice = Choose(c.every);
    EXPECT_EQ(choice.date, c.base_date) << c.every;
    EXPECT_FALSE(choice.unusable) << c.every;
    if (!c.base_date.empty()) {
      EXPECT_EQ(choice.name, Full("20250304"));
      // The size comes from the opened file, so it equals the wrapped "base" body, not any
      // recorded number.
      EXPECT_EQ(choice.size, CompleteSevenZip("base").size());
      // Only the chosen archive's record is read; the others are never opened.
      EXPECT_EQ(read_, std::vector<std::string>{kFolder + Full("20250304")});
    }
  }
}

// No archives, then only a differential one whose full archive is gone, then a full one of today:
// all three make a full archive.
TEST_F(ChooseBaseTest, NoFullArchiveOrTodaysOwnMakesAFullOne) {
  EXPECT_TRUE(Choose(7).date.empty());
  Add(Diff("20250306", "20250304"), FullRecord(5, false));  // base gone
  EXPECT_TRUE(Choose(7).date.empty());
  Add(Full("20250307"), FullRecord(5, false));
  const BaseChoice today = Choose(7);
  EXPECT_TRUE(today.date.empty());
  EXPECT_FALSE(today.unusable);
  // Today's full archive ends the search before any record is read, and it is not reported
  // unusable.
  EXPECT_TRUE(read_.empty());
}

// Each case has one full archive from 20250305, two days old with every 7, so only the failing
// check decides; name is kept so the caller can mention it.
TEST_F(ChooseBaseTest, ABaseThatCannotServeMakesAFullOneAndSaysSo) {
  struct Case {
    const char* why;
    std::string body;  // empty: cut off
    std::optional<ArchiveRecord> record;
    bool unreadable;
    bool password;
  } cases[] = {
      {"damaged", "", FullRecord(5, false), false, false},
      {"another password", "x", FullRecord(5, true), true, true},
      {"no record", "x", std::nullopt, false, false},
      {"another level", "x", FullRecord(9, false), false, false},
      {"encrypted now", "x", FullRecord(5, false), false, true},
      {"no longer encrypted", "x", FullRecord(5, true), false, false},
  };
  for (const Case& c : cases) {
    fake_.fs.RemoveTree("D:\\Backups");
    records_.clear();
    if (c.body.empty()) {
      // "7z cut off" is not a complete archive, so the record is never read even though a matching
      // one is stored.
      fake_.fs.AddFile(kFolder + Full("20250305"), "7z cut off");
      records_[kFolder + Full("20250305")] = FullRecord(5, false);
    } else if (c.record) {
      Add(Full("20250305"), *c.record, c.body);
    } else {
      // A complete archive with no stored record: the stub returns nothing.
      fake_.fs.AddFile(kFolder + Full("20250305"), CompleteSevenZip(c.body));
    }
    // unreadable_ makes the stub fail as a wrong password would, while the record itself still
    // says encrypted.
    unreadable_ = c.unreadable;
    in_.password =
        c.password ? std::optional<std::string>("secret12") : std::nullopt;
    const BaseChoice choice = Choose(7);
    EXPECT_TRUE(choice.date.empty()) << c.why;
    EXPECT_TRUE(choice.unusable) << c.why;
    EXPECT_EQ(choice.name, Full("20250305")) << c.why;
  }
}

// ---------------------------------------------------------------------------
// The backup.

// The stand-in 7-Zip of a chain: "x" of one item writes the record its
// archive holds; "u" writes the archive its update switch names; "a"
// writes its archive, or, given the record, takes it into the archive's
// record; "t" succeeds.
struct ChainWorld : JobWorld {
  // Gives the profile a profiles.ini and adds FullEvery = 3 to the prefs, so backups here may
  // build on a full archive up to two days old.
  ChainWorld() {
    fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini", "[General]");
    fake_.fs.AddFile("quillvault.prefs", fake_.fs.Content("quillvault.prefs") +
                                             "FullEvery = 3\r\n");
    // Runs at each launch and sets the exit code for that launch; only 7z.exe starts are recorded.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (!EqualsIgnoreAsciiCase(start.file, "7z.exe")) return;
      commands_.push_back(start.parameters);
      const std::vector<std::string> words = CommandOperands(start.parameters);
      FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
      script.exit_code = 0;
      // "x" stands for reading the record out of words[1]; an archive with no stored record fails
      // with code 2.
      if (words[0] == "x") {
        const std::string out = OutFolder(start.parameters);
        auto found = records_.find(words[1]);
        if (found == records_.end()) {
          script.exit_code = 2;
        } else {
          fake_.fs.AddFile(out + "\\" + kRecordName, found->second);
        }
      } else if (words[0] == "u") {
        script.exit_code = update_exit_;
        const std::string line = start.parameters;
        // The first '!' is the one in the update switch, since DifferentialParameters puts that
        // switch before any -x! switch; the path runs to the next blank or quote.
        const size_t bang = line.find('!') + 1;
        const std::string fresh =
            line.substr(bang, line.find_first_of(" \"", bang) - bang);
        // A failing update writes nothing, so no differential archive is left to remove.
        if (update_exit_ == 0) {
          fake_.fs.AddFile(fresh, CompleteSevenZip("differential"));
        }
      } else if (words[0] == "a") {
        // Adding the record file copies its text into records_ under the archive; any other "a"
        // writes a full archive.
        if (words[2].ends_with(kRecordName)) {
          records_[words[1]] = fake_.fs.Content(words[2]);
        } else {
          fake_.fs.AddFile(words[1], CompleteSevenZip("full"));
        }
      }
    };
  }
  // Takes the text after the first "-o" up to the next blank.
  static std::string OutFolder(const std::string& line) {
    const size_t from = line.find("-o") + 2;
    return line.substr(from, line.find(' ', from) - from);
  }
  // Keeps just the first character of each command line, its command letter.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const std::string& c : commands_) out.push_back(c.substr(0, 1));
    return out;
  }

  std::map<std::string, std::string> records_;  // archive -> its record
  std::vector<std::string> commands_;
  int update_exit_ = 0;
};

class ChainBackupTest : public ::testing::Test, public ChainWorld {};

// The full archive from 20250305 is 2 days old, under FullEvery 3, so the backup reads its record
// (x), updates (u), adds the new record (a) and tests (t).
TEST_F(ChainBackupTest, AYoungFullArchiveGivesADifferentialOneNamingIt) {
  const std::string base = kFolder + Full("20250305");
  fake_.fs.AddFile(base, CompleteSevenZip("the full one"));
  records_[base] = RecordText(FullRecord(5, false));
  const JobOutcome outcome = WindowBackup();
  ASSERT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_EQ(outcome.archive, Diff("20250307", "20250305"));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"x", "u", "a", "t"}));
  EXPECT_EQ(CommandOperands(commands_[1])[1], base);
  const std::string made = kFolder + Diff("20250307", "20250305");
  EXPECT_TRUE(fake_.fs.HasFile(made));
  EXPECT_TRUE(fake_.fs.HasFile(base));
  // The record added to the new archive names its full archive and that archive's byte size.
  const std::optional<ArchiveRecord> record =
      ParseRecord(records_[CommandOperands(commands_[2])[1]]);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->differential);
  EXPECT_EQ(record->base, Full("20250305"));
  EXPECT_EQ(record->base_size, CompleteSevenZip("the full one").size());
  // Nothing of the attempt is left beside the archives.
  std::vector<std::string> left = fake_.fs.ListFiles("D:\\Backups", "*");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{Full("20250305"),
                                            Diff("20250307", "20250305")}));
  EXPECT_TRUE(fake_.fs.ListFolders("D:\\Backups", "*").empty());
}

TEST_F(ChainBackupTest, ABaseSevenZipCannotUpdateFromGivesAFullOne) {
  const std::string base = kFolder + Full("20250305");
  fake_.fs.AddFile(base, CompleteSevenZip("the full one"));
  records_[base] = RecordText(FullRecord(5, false));
  // The update fails with code 2, so the job falls back to a full archive: x, u, then one "a" for
  // the archive and one for its record, then t.
  update_exit_ = 2;
  const JobOutcome outcome = WindowBackup();
  ASSERT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_EQ(outcome.archive, Full("20250307"));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"x", "u", "a", "a", "t"}));
  EXPECT_NE(Log().find("The full backup \"" + base + "\" cannot serve"),
            std::string::npos);
  EXPECT_FALSE(fake_.fs.HasFile(kFolder + Diff("20250307", "20250305")));
  const std::optional<ArchiveRecord> record =
      ParseRecord(records_[CommandOperands(commands_[3])[1]]);
  ASSERT_TRUE(record.has_value()) << "the record goes into the full one";
  EXPECT_FALSE(record->differential);
  EXPECT_EQ(record->level, 5);
}

// One archive a day: a full one made after the day's differential one
// (the password changed at noon) takes its place.
TEST_F(ChainBackupTest, TheDaysOtherArchiveGoesOnceTheNewOneIsInPlace) {
  const std::string base = kFolder + Full("20250305");
  fake_.fs.AddFile(base, CompleteSevenZip("the full one"));
  // Level 9 against the job's level 5 makes the base unusable, so a full archive is made instead.
  records_[base] = RecordText(FullRecord(9, false));  // another level
  const std::string morning = kFolder + Diff("20250307", "20250305");
  fake_.fs.AddFile(morning, CompleteSevenZip("morning"));
  const JobOutcome outcome = WindowBackup();
  ASSERT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_EQ(outcome.archive, Full("20250307"));
  EXPECT_FALSE(fake_.fs.HasFile(morning));
  EXPECT_TRUE(fake_.fs.HasFile(base));
}

// ---------------------------------------------------------------------------
// The restore.

// The stand-in 7-Zip of a restore extracts what each archive holds below
// its -o folder; an archive it does not know fails.
struct ChainRestoreWorld : JobWorld {
  // The Roaming profile holds prefs "today's"; the full archive also holds a folder beside
  // Thunderbird, and only the differential one holds a record.
  ChainRestoreWorld() {
    fake_.fs.AddFolder(kRoaming);
    AddTree(fake_.fs, std::string(kProfile) + "\\prefs.js", "today's");
    fake_.fs.AddFile(full_, CompleteSevenZip("full one"));
    fake_.fs.AddFile(diff_, CompleteSevenZip("diff"));
    ArchiveRecord record;
    record.differential = true;
    record.level = 5;
    record.base = Full("20250305");
    // Matches the full archive file's byte size, so the restore finds its base.
    record.base_size = CompleteSevenZip("full one").size();
    contents_[full_] = {{"Thunderbird\\prefs.js", "old prefs"},
                        {"Thunderbird\\gone.txt", "deleted since"},
                        {"Profiles-elsewhere\\index", "a stale index"}};
    contents_[diff_] = {{"Thunderbird\\prefs.js", "new prefs"},
                        {"Thunderbird\\new.txt", "added"},
                        {kRecordName, RecordText(record)}};
    // The file dialog answers with the differential archive.
    gui_.file_answers = {diff_};
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      const std::vector<std::string> words = CommandOperands(start.parameters);
      extracted_.push_back(words[1]);
      // The out folder is the text between the first "-o" and " -y ".
      const size_t from = start.parameters.find("-o") + 2;
      const std::string out =
          start.parameters.substr(from, start.parameters.find(" -y ") - from);
      auto found = contents_.find(words[1]);
      FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
      script.exit_code =
          found == contents_.end() || broken_ == words[1] ? 2 : 0;
      if (script.exit_code != 0) return;
      for (const auto& [path, content] : found->second) {
        AddTree(fake_.fs, out + "\\" + path, content);
      }
      // The anti-item of the differential archive deletes on extraction.
      if (found->second.contains(kRecordName))
        fake_.fs.Remove(out + "\\Thunderbird\\gone.txt");
    };
  }
  std::string full_ = kFolder + Full("20250305");
  std::string diff_ = kFolder + Diff("20250307", "20250305");
  std::map<std::string, std::map<std::string, std::string>> contents_;
  std::vector<std::string> extracted_;
  std::string broken_;
};

class ChainRestoreTest : public ::testing::Test, public ChainRestoreWorld {};

TEST_F(ChainRestoreTest, TheFullArchiveFirstThenTheDifferentialOneOverIt) {
  const JobOutcome outcome = WindowRestore();
  ASSERT_TRUE(outcome.done()) << outcome.reason;
  // The differential archive tells what it is; then the chain in order.
  EXPECT_EQ(extracted_, (std::vector<std::string>{diff_, full_, diff_}));
  const std::string profile = kProfile;
  EXPECT_EQ(fake_.fs.Content(profile + "\\prefs.js"), "new prefs");
  EXPECT_EQ(fake_.fs.Content(profile + "\\new.txt"), "added");
  EXPECT_FALSE(fake_.fs.HasFile(profile + "\\gone.txt"));
  // Only Thunderbird is left in Roaming, so the other folder of the full archive was not restored
  // there.
  EXPECT_EQ(fake_.fs.ListFolders(kRoaming, "*"),
            std::vector<std::string>{"Thunderbird"});
}

// The name is only a name: the record inside says what the archive is.
TEST_F(ChainRestoreTest, ARenamedDifferentialArchiveIsStillKnownByItsRecord) {
  // The new name has no date parts; the base is still found beside it by the record's Base name.
  const std::string renamed = std::string(kFolder) + "before the move.7z";
  ASSERT_TRUE(fake_.fs.Rename(diff_, renamed));
  contents_[renamed] = contents_[diff_];
  gui_.file_answers = {renamed};
  const JobOutcome outcome = WindowRestore();
  ASSERT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_EQ(extracted_, (std::vector<std::string>{renamed, full_, renamed}));
  EXPECT_EQ(fake_.fs.Content(std::string(kProfile) + "\\new.txt"), "added");
  EXPECT_FALSE(fake_.fs.HasFile(std::string(kProfile) + "\\gone.txt"));
}

// The three cases are a missing base, one of another size and one that fails to extract; each must
// name the base and leave the profile as it was.
TEST_F(ChainRestoreTest, AFullArchiveThatCannotServeIsNamedAndNothingChanges) {
  struct Case {
    const char* why;
    std::function<void(ChainRestoreWorld&)> arrange;
    std::string box;
  } cases[] = {
      {"missing", [](ChainRestoreWorld& w) { w.fake_.fs.Remove(w.full_); },
       "The differential backup \"" + diff_ + "\" needs the full backup \"" +
           full_ + "\", which is not there."},
      {"another size",
       [](ChainRestoreWorld& w) {
         // Another body gives another size, so the message states the recorded size.
         w.fake_.fs.AddFile(w.full_, CompleteSevenZip("another full one"));
       },
       "\"" + full_ +
           "\" is not the full backup that this differential backup was made "
           "from: it should be " +
           std::to_string(CompleteSevenZip("full one").size()) +
           " bytes long."},
      {"damaged", [](ChainRestoreWorld& w) { w.broken_ = w.full_; },
       "The full backup \"" + full_ +
           "\" that this differential backup needs could not be read (7-Zip "
           "ended with code 2)."},
  };
  for (const Case& c : cases) {
    // A new world per case, so one case's change never reaches the next.
    ChainRestoreWorld world;
    c.arrange(world);
    const JobOutcome outcome = world.WindowRestore();
    EXPECT_EQ(outcome.end, JobEnd::kFailed) << c.why;
    ASSERT_FALSE(world.fake_.dialogs.boxes.empty()) << c.why;
    EXPECT_EQ(
        world.fake_.dialogs.boxes.back().text,
        c.box + " " + world.app_.strings.GetText("RestoreMsgs", "NotChanged"))
        << c.why;
    EXPECT_EQ(world.fake_.fs.Content(std::string(kProfile) + "\\prefs.js"),
              "today's")
        << c.why;
    EXPECT_EQ(world.fake_.fs.ListFolders(kRoaming, "*"),
              std::vector<std::string>{"Thunderbird"})
        << c.why;
    // Nothing of the differential archive went over anything.
    EXPECT_LE(world.extracted_.size(), 2u) << c.why;
  }
}

}  // namespace
}  // namespace qv
