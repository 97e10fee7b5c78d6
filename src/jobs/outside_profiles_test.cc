/*
 * Tests the backup and restore of profiles that profiles.ini and installs.ini list outside the
 * Thunderbird folder. ElsewhereBackupWorld hooks the launcher so that each 7-Zip start is
 * recorded, the first start writes the fresh archive, the index handed to the archiver is
 * captured, and each run ends with an exit code scripted by its number. The backup tests compare
 * the exact command lines, the index text and the log. ElsewhereRestoreWorld makes each 7-Zip
 * start extract its files_ map below the -o folder, whole or one item only, and snapshots every
 * node on the drives. A failed or cut-off restore can then be compared with the state before it.
 */
#include "jobs/outside_profiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "jobs/job_world_test.h"
#include "jobs/restore_journal.h"

namespace qv {
namespace {

// Where the relative path "../../Local/Mail Store/home" in kIni leads from the Thunderbird folder:
// Roaming\Thunderbird, up two to AppData, then Local\Mail Store\home.
constexpr char kLocalStore[] = R"(C:\Users\user1\AppData\Local\Mail Store\home)";
constexpr char kWork[] = R"(D:\Mail\work)";
// The name the backup writes first, with ".new-1" before the extension. After a success the day's
// archive kDay holds its bytes; after a failure it is gone.
constexpr char kFresh[] = R"(D:\Backups\Quillvault_OFFICE-PC_user1_20250307.new-1.7z)";
constexpr char kDay[] = R"(D:\Backups\Quillvault_OFFICE-PC_user1_20250307.7z)";

// profiles.ini with one profile inside the Thunderbird folder, one beside
// the user's folder by a relative path, one on another drive, and one whose
// folder is gone.
constexpr char kIni[] =
    "\xEF\xBB\xBF[Install2656FF1E876E9973]\r\nDefault=Profiles/a.default\r\n"
    "\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/a.default"
    "\r\nDefault=1\r\n\r\n[Profile1]\r\nName=store\r\nIsRelative=1\r\n"
    "Path=../../Local/Mail Store/home\r\n\r\n[Profile2]\r\nName=work\r\n"
    "IsRelative=0\r\nPath=D:\\Mail\\work\r\n\r\n[Profile3]\r\nName=gone\r\n"
    "IsRelative=0\r\nPath=E:\\gone\r\n";

// A backup world whose stand-in 7-Zip records each run, writes the archive
// on the first "a", keeps the index it is given,
// and ends each run with the exit code scripted for its number.
struct ElsewhereBackupWorld : JobWorld {
  ElsewhereBackupWorld() {
    UseStandInArchiver();
    fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini", kIni);
    AddTree(fake_.fs, std::string(kWork) + "\\prefs.js", "work prefs");
    AddTree(fake_.fs, std::string(kLocalStore) + "\\prefs.js", "home prefs");
    fake_.fs.AddFile(kDay, CompleteSevenZip("the day's earlier archive"));
    // This replaces the hook that UseStandInArchiver set. It checks no file name, so every start
    // that reaches it counts as a run; the tests that also start taskkill filter the starts before
    // calling it.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
      const std::vector<std::string> words = CommandOperands(start.parameters);
      runs_.push_back(start.parameters);
      // CommandOperands drops the switches, so words[0] is the command letter and words[1] the
      // archive; only the first run writes that archive.
      if (runs_.size() == 1) {
        fake_.fs.AddFile(words.at(1), CompleteSevenZip(fresh_bytes_));
      }
      // The index run's last operand is the folder beside the archive. Its index.txt is read here
      // because AddOutsideProfiles removes that folder again once the run returns.
      if (words.back().ends_with(".index\\Profiles-elsewhere")) {
        index_ = fake_.fs.Content(words.back() + "\\index.txt");
      }
      // Run numbers count from 1, so exit_codes_[2] = 2 makes the second run fail; a run with no
      // entry ends with 0.
      auto code = exit_codes_.find(static_cast<int>(runs_.size()));
      script.exit_code = code == exit_codes_.end() ? 0 : code->second;
    };
  }
  std::vector<std::string> runs_;
  std::map<int, int> exit_codes_;  // by run number, from 1
  std::string index_;
};

TEST(ElsewhereBackup, AddsEachOutsideProfileAndTheIndexBeforeTheTest) {
  ElsewhereBackupWorld t;
  const JobOutcome outcome = RunScheduledBackup(t.app_);
  EXPECT_TRUE(outcome.done()) << outcome.reason;
  const std::string fresh = "Quillvault_OFFICE-PC_user1_20250307.new-1.7z";
  // Level 5 comes from the Settings file that JobWorld writes, and the archive named is the fresh
  // .new-1 one, not the day's.
  const std::string a = "a -mmt -mx=5 -slp -y -bso0 -bsp1 D:\\Backups\\" + fresh;
  const std::string rn = "rn -y -bso0 -bsp1 D:\\Backups\\" + fresh + " -- ";
  // Seven runs in all: the Thunderbird folder, an add and a rename for each outside profile, the
  // index and the test. None is parked, because neither "home" nor "work" matches a taken top
  // name. Profiles/a.default lies inside the Thunderbird folder, and E:\gone does not exist.
  EXPECT_EQ(
      t.runs_,
      (std::vector<std::string>{
          a + " C:\\Users\\user1\\AppData\\Roaming\\Thunderbird",
          a + " \"C:\\Users\\user1\\AppData\\Local\\Mail Store\\home\" "
              "-x!home\\cache2 -x!home\\startupCache",
          rn + "\"home\" \"Profiles-elsewhere\\1\"",
          a + " D:\\Mail\\work -x!work\\cache2 -x!work\\startupCache",
          rn + "\"work\" \"Profiles-elsewhere\\2\"",
          a + " " + kFresh + ".index\\Profiles-elsewhere",
          "t -bso0 -bsp1 D:\\Backups\\" + fresh}));
  // The relative path is kept as profiles.ini wrote it, with backslashes, and the absolute one as
  // it stands; both are numbered in the order they were added.
  EXPECT_NE(t.index_.find("\r\n1\t..\\..\\Local\\Mail Store\\home\r\n"
                          "2\tD:\\Mail\\work\r\n"),
            std::string::npos)
      << t.index_;
  // The missing folder is a warning; the backup went on and succeeded.
  EXPECT_EQ(t.Log(),
            std::string("The profile folder \"E:\\gone\" listed in "
                        "profiles.ini does not exist; it is not in the "
                        "backup.") +
                kStamp + "Database backup successfully saved to \"D:\\Backups\\\"" +
                kStamp);
  // The folder for the index is removed after the run, and the fresh archive has taken the day's
  // name.
  EXPECT_EQ(t.fake_.fs.Stat(std::string(kFresh) + ".index"), PathKind::kNone);
  EXPECT_EQ(t.fake_.fs.Content(kDay), CompleteSevenZip(t.fresh_bytes_));
}

// A backup that ended the client copies the outside profiles into the
// snapshot too: the client may use them again as soon as the copy is done,
// so 7-Zip reads only the copies, while the index keeps where each profile
// lives.
TEST(ElsewhereBackup, AfterEndingTheClientTheCopiesInTheSnapshotAreRead) {
  ElsewhereBackupWorld t;
  t.ClientRunning();
  std::string work_copy;
  const auto record = t.fake_.launcher.on_start;
  // Only 7-Zip starts reach the world's hook, so the taskkill that ends the client is not counted
  // as a run.
  t.fake_.launcher.on_start = [&](const RecordedStart& start) {
    const std::string copy = std::string(kProfile) +
                             ".snapshot-1\\elsewhere-2\\prefs.js";
    if (start.file != "7z.exe") return;  // the world counts 7-Zip's runs
    // The world records a start only after this check, so a size of 3 here means the fourth start:
    // the add of the second profile. Its copy is read while 7-Zip would read it.
    if (t.runs_.size() == 3) work_copy = t.fake_.fs.Content(copy);
    record(start);
  };
  const JobOutcome outcome = RunScheduledBackup(t.app_);
  EXPECT_TRUE(outcome.done()) << outcome.reason;
  // The snapshot lies beside the Thunderbird folder, named after it with ".snapshot-1".
  const std::string snapshot = std::string(kProfile) + ".snapshot-1\\";
  ASSERT_EQ(t.runs_.size(), 7u);
  EXPECT_TRUE(t.runs_[0].ends_with(" " + snapshot + "Thunderbird")) << t.runs_[0];
  EXPECT_NE(t.runs_[1].find(" " + snapshot + "elsewhere-1 "), std::string::npos)
      << t.runs_[1];
  EXPECT_NE(t.runs_[2].find("\"elsewhere-1\" \"Profiles-elsewhere\\1\""),
            std::string::npos)
      << t.runs_[2];
  EXPECT_NE(t.runs_[3].find(" " + snapshot + "elsewhere-2 "), std::string::npos)
      << t.runs_[3];
  EXPECT_EQ(work_copy, "work prefs");
  // No run names the original outside folders, so 7-Zip reads nothing that the restarted client
  // may change.
  for (const std::string& run : t.runs_) {
    EXPECT_EQ(run.find(kWork), std::string::npos) << run;
    EXPECT_EQ(run.find("Mail Store"), std::string::npos) << run;
  }
  EXPECT_NE(t.index_.find("\r\n1\t..\\..\\Local\\Mail Store\\home\r\n"
                          "2\tD:\\Mail\\work\r\n"),
            std::string::npos)
      << t.index_;
  // The snapshot is removed once the backup is over.
  EXPECT_EQ(t.fake_.fs.Stat(std::string(kProfile) + ".snapshot-1"),
            PathKind::kNone);
}

// A link below a profile (one to a folder above it loops) is never
// followed: the direct way excludes it by name, the snapshot does not copy
// it, and either way the log names it once.
TEST(ElsewhereBackup, LinksAreLeftOutAndNamedInTheLog) {
  for (const bool snapshot : {false, true}) {
    SCOPED_TRACE(snapshot ? "snapshot" : "direct");
    ElsewhereBackupWorld t;
    const std::string mail = std::string(kProfile) + "\\Profiles\\a\\Mail";
    AddTree(t.fake_.fs, mail + "\\Inbox", "mail");
    // Two links below the main profile's mail and one below the work profile.
    t.fake_.fs.AddLink(mail + "\\loop", true);
    t.fake_.fs.AddLink(mail + "\\old inbox", false);
    t.fake_.fs.AddLink(std::string(kWork) + "\\up", true);
    // With the client running, the backup ends it and goes by the snapshot; otherwise 7-Zip reads
    // the folders directly.
    if (snapshot) t.ClientRunning();
    std::vector<std::string> links_read;
    const auto record = t.fake_.launcher.on_start;
    t.fake_.launcher.on_start = [&](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      const std::vector<std::string> words = CommandOperands(start.parameters);
      if (words.at(0) == "a") {
        // words[2] is the folder each add reads, so links_read collects every link that 7-Zip
        // would meet there; the snapshot copies must hold none.
        for (const std::string& link : t.fake_.fs.ListLinks(words.at(2))) {
          links_read.push_back(link);
        }
      }
      record(start);
    };
    const JobOutcome outcome = RunScheduledBackup(t.app_);
    EXPECT_TRUE(outcome.done()) << outcome.reason;
    ASSERT_EQ(t.runs_.size(), 7u);
    if (snapshot) {
      EXPECT_TRUE(links_read.empty());
    } else {
      // In direct mode each link is excluded by a path that starts with the folder's own name, and
      // it is quoted when it holds a blank.
      EXPECT_TRUE(t.runs_[0].ends_with(
          "\\Thunderbird -x!Thunderbird\\Profiles\\a\\Mail\\loop "
          "\"-x!Thunderbird\\Profiles\\a\\Mail\\old inbox\""))
          << t.runs_[0];
      // runs_[3] is the add of the work profile: the two caches first, then its link.
      EXPECT_TRUE(t.runs_[3].ends_with(
          " -x!work\\cache2 -x!work\\startupCache -x!work\\up"))
          << t.runs_[3];
    }
    const std::string log = t.Log();
    for (const std::string& link :
         {mail + "\\loop", mail + "\\old inbox", std::string(kWork) + "\\up"}) {
      const std::string line = "The link \"" + link +
                               "\" is not in the backup: links are not "
                               "followed." + kStamp;
      EXPECT_NE(log.find(line), std::string::npos) << log;
      // find equal to rfind means that the line occurs exactly once.
      EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    }
  }
}

TEST(ElsewhereBackup, AFailedRunOfAnOutsideProfileKeepsTheDaysArchive) {
  // Runs 2 to 6 are the two adds, the two renames and the index, so each run after the Thunderbird
  // folder and before the test fails once.
  for (int failing = 2; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    ElsewhereBackupWorld t;
    t.exit_codes_[failing] = 2;
    const JobOutcome outcome = RunScheduledBackup(t.app_);
    EXPECT_EQ(outcome.end, JobEnd::kFailed);
    EXPECT_EQ(outcome.exit_code, 2);
    // Nothing runs after the failed run, not even the test.
    EXPECT_EQ(static_cast<int>(t.runs_.size()), failing) << "nothing after it";
    // The day's earlier archive keeps its bytes, while the fresh archive and the folder for the
    // index are removed.
    EXPECT_EQ(t.fake_.fs.Content(kDay),
              CompleteSevenZip("the day's earlier archive"));
    EXPECT_EQ(t.fake_.fs.Stat(kFresh), PathKind::kNone);
    EXPECT_EQ(t.fake_.fs.Stat(std::string(kFresh) + ".index"), PathKind::kNone);
    EXPECT_NE(t.Log().find("7-Zip ended with exit code 2"), std::string::npos)
        << t.Log();
  }
}

TEST(ElsewhereBackup, WithoutOutsideProfilesTheArchiveIsMadeAsBefore) {
  ElsewhereBackupWorld t;
  // The only listed profile lies inside the Thunderbird folder, so there is nothing outside to
  // add.
  t.fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini",
                     "[Profile0]\r\nIsRelative=1\r\nPath=Profiles/a\r\n");
  EXPECT_TRUE(RunScheduledBackup(t.app_).done());
  // With no places, AddOutsideProfiles returns before writing an index, which leaves just the add
  // and the test.
  ASSERT_EQ(t.runs_.size(), 2u);
  EXPECT_EQ(t.runs_[0].rfind("a ", 0), 0u);
  EXPECT_EQ(t.runs_[1].rfind("t ", 0), 0u);
}

TEST(ElsewhereBackup, AProfileHoldingTheBackupFolderIsLeftOutWithAWarning) {
  ElsewhereBackupWorld t;
  // A drive root, a path that resolves to the Backup folder itself, and the user's folder, which
  // holds the Thunderbird folder.
  t.fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini",
                     "[Profile0]\nIsRelative=0\nPath=D:\\\n"
                     "[Profile1]\nIsRelative=0\nPath=D:\\Backups\\..\\Backups\n"
                     "[Profile2]\nIsRelative=0\nPath=C:\\Users\\user1\n");
  // Both folders exist, so they are left out for overlapping and not for being missing.
  t.fake_.fs.AddFolder("C:\\Users\\user1");
  t.fake_.fs.AddFolder("D:\\Backups");
  EXPECT_TRUE(RunScheduledBackup(t.app_).done());
  EXPECT_EQ(t.runs_.size(), 2u);
  const std::string log = t.Log();
  // The drive root is not named in the log at all.
  EXPECT_EQ(log.find("\"D:\\\""), std::string::npos) << "a drive is no profile";
  EXPECT_NE(log.find("\"D:\\Backups\" listed in profiles.ini holds the "
                     "Thunderbird folder or the backup folder"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"C:\\Users\\user1\" listed in profiles.ini holds the "
                     "Thunderbird folder"),
            std::string::npos)
      << log;
}

TEST(ElsewhereBackup, AnInstallationsDefaultElsewhereIsAddedOnce) {
  ElsewhereBackupWorld t;
  t.fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini",
                     "[Profile0]\nIsRelative=0\nPath=D:\\Mail\\work\n");
  t.fake_.fs.AddFile(std::string(kProfile) + "\\installs.ini",
                     "[308046B0AF4A39CB]\r\nDefault=D:\\Mail\\work\r\n"
                     "[9F0C6A3A2B1D]\r\nDefault=../../Local/Mail Store/home\r\n");
  EXPECT_TRUE(RunScheduledBackup(t.app_).done());
  // The installs.ini entries come after the profiles.ini ones. Its D:\Mail\work matches the one
  // profiles.ini lists and is added once, so work is 1 and home is 2.
  EXPECT_NE(t.index_.find("\r\n1\tD:\\Mail\\work\r\n"
                          "2\t..\\..\\Local\\Mail Store\\home\r\n"),
            std::string::npos)
      << t.index_;
  EXPECT_EQ(t.runs_.size(), 7u);  // the Thunderbird folder, 2 × 2, index, test
}

TEST(AddFolderCalls, ParksATopFolderOfTheSameNameAndQuotesBlanks) {
  FakeText text;
  BackupInputs in;
  // The blank in the Backup folder makes the archive argument quote the folder part, as arc shows.
  in.folder = "E:\\My Backups\\";
  in.level = 1;
  // With a password the add gets -p and -mhe=on, while each rename gets only the password input
  // switch.
  in.password = "pw";
  const std::string arc = "\"E:\\My Backups\\\"x.7z";
  // Compared by upper case, the own name "thunderBIRD" matches the taken "Thunderbird". The calls
  // therefore park that top as "Thunderbird.parked", add the folder, rename it to
  // Profiles-elsewhere\3 and then rename the parked top back, four calls in all.
  const std::vector<std::string> calls =
      AddFolderCalls(text, in, "x.7z", "F:\\Почта и письма\\thunderBIRD",
                     "Profiles-elsewhere\\3", {"Thunderbird", "Profiles-elsewhere"});
  const std::string rn = "rn -y -bso0 -bsp1 -sccUTF-8 " + arc + " -- ";
  EXPECT_EQ(calls,
            (std::vector<std::string>{
                rn + "\"Thunderbird\" \"Thunderbird.parked\"",
                "a -mmt -mx=1 -slp -y -bso0 -bsp1 -p "
                "-mhe=on -sccUTF-8 " + arc +
                    " \"F:\\Почта и письма\\thunderBIRD\" -x!thunderBIRD\\cache2 "
                    "-x!thunderBIRD\\startupCache",
                rn + "\"thunderBIRD\" \"Profiles-elsewhere\\3\"",
                rn + "\"Thunderbird.parked\" \"Thunderbird\""}));
}

// ---------------------------------------------------------------------------
// The restore.

constexpr char kHomePlace[] = R"(C:\Users\user1\AppData\Local\Mail Store\home)";
// Neither this place nor the folder above it exists before the restore; only the drive root does.
constexpr char kNewPlace[] = R"(E:\Почта и письма\новый)";

// The archive holds the Thunderbird folder and two profiles from elsewhere:
// one that is on this computer now, one whose place (and the folder above
// it) does not exist yet. The stand-in 7-Zip extracts the archive, or only
// the item named after it, below its -o folder.
struct ElsewhereRestoreWorld : JobWorld {
  ElsewhereRestoreWorld() {
    // The drive roots exist, so the search for missing parents stops at them; Q: is left out on
    // purpose.
    for (const char* root : {"C:\\", "D:\\", "E:\\"}) fake_.fs.AddFolder(root);
    AddTree(fake_.fs, std::string(kProfile) + "\\profiles.ini", "old ini");
    AddTree(fake_.fs, std::string(kHomePlace) + "\\prefs.js", "old home");
    AddTree(fake_.fs, std::string(kHomePlace) + "\\Mail\\Inbox", "old inbox");
    fake_.fs.AddFile(kArchive, "7z archive");
    // The archive that the file dialog returns when the restore asks for one.
    gui_.file_answers = {kArchive};
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      const std::vector<std::string> words = CommandWords(start.parameters);
      // words[1] is the -o switch; CommandWords has already dropped its quotes, and substr(2)
      // drops the "-o".
      const std::string out = words.at(1).substr(2);
      // A last word ending in .7z extracts the whole archive. Any other last word names one item,
      // and only the files below it are added.
      const std::string only =
          words.back().ends_with(".7z") ? "" : words.back() + "\\";
      ++extractions_;
      // The extraction counter lets one numbered extraction fail with exit code 2.
      fake_.launcher.scripts["7z.exe"].exit_code =
          extractions_ == failing_extraction_ ? 2 : 0;
      for (const auto& [path, content] : files_) {
        if (path.rfind(only, 0) == 0) AddTree(fake_.fs, out + "\\" + path, content);
      }
    };
    // Taken after the setup, so a case that changes the world before its restore takes its own
    // snapshot.
    before_ = Snapshot();
  }
  // Every node on the drives: path -> content, "<folder>" for one.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> all;
    for (const auto& [key, node] : fake_.fs.nodes_) {
      // The log and the history are written whether the restore fails or not, so they are kept out
      // of the comparison. Keys are upper-case, as the checks on ".RESTORE-" show.
      if (key.ends_with("BACKUP.LOG") || key.ends_with("BACKUP.HISTORY")) {
        continue;
      }
      all[key] = node.folder ? "<folder>" : node.content;
    }
    return all;
  }
  std::string LastBox() const {
    return fake_.dialogs.boxes.empty() ? "" : Boxes().back();
  }
  // The index starts with a comment line, then lists entry 1 by a relative path that leads to
  // kHomePlace and entry 2 at kNewPlace.
  std::map<std::string, std::string> files_ = {
      {"Thunderbird\\profiles.ini", "new ini"},
      {"Thunderbird\\Profiles\\b\\Inbox", "new mail"},
      {"Profiles-elsewhere\\index.txt",
       "; comment\r\n1\t..\\..\\Local\\Mail Store\\home\r\n"
       "2\tE:\\Почта и письма\\новый\r\n"},
      {"Profiles-elsewhere\\1\\prefs.js", "new home"},
      {"Profiles-elsewhere\\1\\Mail\\Inbox", "new inbox"},
      {"Profiles-elsewhere\\2\\prefs.js", "new other"}};
  int extractions_ = 0;
  int failing_extraction_ = 0;
  std::unique_ptr<File> held_;
  std::map<std::string, std::string> before_;
};

TEST(ElsewhereRestore, PutsEveryProfileAtItsPlace) {
  ElsewhereRestoreWorld t;
  const JobOutcome outcome = t.WindowRestore();
  EXPECT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_EQ(t.LastBox(), "Success: Restore Completed");
  EXPECT_EQ(t.fake_.fs.Content(std::string(kProfile) + "\\profiles.ini"),
            "new ini");
  EXPECT_EQ(t.fake_.fs.Content(std::string(kHomePlace) + "\\prefs.js"),
            "new home");
  EXPECT_EQ(t.fake_.fs.Content(std::string(kHomePlace) + "\\Mail\\Inbox"),
            "new inbox");
  EXPECT_EQ(t.fake_.fs.Content(std::string(kNewPlace) + "\\prefs.js"),
            "new other");
  // Each profile from elsewhere was extracted beside its own place.
  const auto& starts = t.fake_.launcher.starts;
  // Three extractions: the whole archive into the staging folder, then each outside profile's item
  // beside its place.
  ASSERT_EQ(starts.size(), 3u);
  // FreePath found ".restore-1" free beside the home place, so the first profile was extracted
  // there, on its own volume.
  EXPECT_NE(starts[1].parameters.find(std::string("-o\"") + kHomePlace +
                                      ".restore-1\""),
            std::string::npos);
  EXPECT_TRUE(starts[2].parameters.ends_with(" \"Profiles-elsewhere\\2\""));
  // Nothing of the attempt stays: no staging, no replaced folder.
  for (const auto& [key, content] : t.Snapshot()) {
    EXPECT_EQ(key.find(".RESTORE-"), std::string::npos) << key;
    EXPECT_EQ(key.find(".REPLACED-"), std::string::npos) << key;
  }
}

// A power cut after any change of a restore of three places (the
// Thunderbird folder, a profile elsewhere that is replaced and one whose
// place is new): the next start leaves all of them as they were, or all as
// the archive holds them, and nothing of the restore on any drive.
TEST(ElsewhereRestore, ACutAfterAnyStepEndsAllOldOrAllNew) {
  // A full run is made first, to count how many file-system changes a restore makes.
  ElsewhereRestoreWorld full;
  ASSERT_TRUE(full.WindowRestore().done());
  const auto restored = full.Snapshot();
  const int steps = full.fake_.fs.changes;
  int old_ones = 0;
  int new_ones = 0;
  for (int cut = 0; cut < steps; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " changes");
    ElsewhereRestoreWorld t;
    // The restore stops after `cut` changes, as a power cut would; -1 lifts the limit again before
    // the next start runs.
    t.fake_.fs.changes_until_cut = cut;
    t.WindowRestore();
    t.fake_.fs.changes_until_cut = -1;
    // What the next start of the program does with the journal left beside the Thunderbird folder.
    FinishInterruptedRestore(t.fake_.platform, t.app_.strings, kProfile);
    const auto after = t.Snapshot();
    EXPECT_TRUE(after == t.before_ || after == restored);
    old_ones += after == t.before_ ? 1 : 0;
    new_ones += after == restored ? 1 : 0;
  }
  // Both outcomes must occur, so the cut points reach both before and after the swap commits.
  EXPECT_GT(old_ones, 0);
  EXPECT_GT(new_ones, 0);
}

TEST(ElsewhereRestore, EachFailureLeavesEveryProfileAsItWas) {
  const std::string not_changed = " Your Thunderbird data has not been changed.";
  struct Case {
    const char* name;
    std::function<void(ElsewhereRestoreWorld&)> arrange;
    std::string reason;
  } cases[] = {
      {"a place on a drive that is not there",
       [](ElsewhereRestoreWorld& t) {
         // Q: has no root folder, so the missing parents of this place cannot be made and the
         // restore fails before any swap.
         t.files_["Profiles-elsewhere\\index.txt"] +=
             "3\tQ:\\Mail\\far away\r\n";
         t.files_["Profiles-elsewhere\\3\\prefs.js"] = "q";
       },
       "The folder \"Q:\\Mail\\far away\" for a profile from the archive "
       "cannot be made. Is its drive there?"},
      {"the third extraction fails, the second had made its folders",
       [](ElsewhereRestoreWorld& t) { t.failing_extraction_ = 3; },
       "7-Zip ended with exit code 2 while extracting \"D:\\Backups\\x.7z\"."},
      {"the index lists a profile the archive does not hold",
       [](ElsewhereRestoreWorld& t) {
         // No file of the archive lies below Profiles-elsewhere\2, so nothing is staged for the
         // second place.
         t.files_.erase("Profiles-elsewhere\\2\\prefs.js");
       },
       "The archive \"D:\\Backups\\x.7z\" does not hold the profile it lists "
       "for \"E:\\Почта и письма\\новый\"."},
      {"a file of an outside profile is held",
       [](ElsewhereRestoreWorld& t) {
         // An open handle on a file of the home place makes the swap refuse that folder.
         t.held_ = t.fake_.fs.Open(std::string(kHomePlace) + "\\Mail\\Inbox",
                                   OpenMode::kReadShareRead);
       },
       "The file \"" + std::string(kHomePlace) +
           "\\Mail\\Inbox\" cannot be replaced: " +
           FakeFileSystem::kInUseReason},
      {"half way: the second profile's old folder cannot be renamed aside",
       [](ElsewhereRestoreWorld& t) {
         // Renames 1 and 2 swap the Thunderbird folder, 3 and 4 the first
         // profile from elsewhere; 5 would set the second's old one aside.
         AddTree(t.fake_.fs, std::string(kNewPlace) + "\\prefs.js", "old other");
         t.fake_.fs.refused_renames = {5};
       },
       "The folder \"E:\\Почта и письма\\новый\" could not be replaced."},
      {"half way: the last new folder cannot take its place",
       [](ElsewhereRestoreWorld& t) { t.fake_.fs.refused_renames = {5}; },
       "The folder \"E:\\Почта и письма\\новый\" could not be replaced."},
      {"the Backup folder lies in a place",
       [](ElsewhereRestoreWorld& t) {
         // The Backup folder inside a place is one of the paths the restore must keep, so the
         // place is refused.
         t.app_.run.settings.bkupdir = std::string(kNewPlace) + "\\b\\";
       },
       "A restore would delete \"E:\\Почта и письма\\новый\\b\\\", which lies "
       "inside the profile folder \"E:\\Почта и письма\\новый\" that the "
       "restore replaces. Move it out of that folder first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElsewhereRestoreWorld t;
    c.arrange(t);
    const auto before = t.Snapshot();
    const JobOutcome outcome = t.WindowRestore();
    // The held file is released before the tree is compared.
    t.held_.reset();
    EXPECT_EQ(outcome.end, JobEnd::kFailed);
    EXPECT_EQ(t.LastBox(), "Error: " + c.reason + not_changed);
    // The whole tree matches the state before the restore, including the parent folders that the
    // attempt made.
    EXPECT_EQ(t.Snapshot(), before);
    EXPECT_NE(t.Log().find("Restore failed, Thunderbird data not changed: " +
                           c.reason),
              std::string::npos)
        << t.Log();
  }
}

}  // namespace
}  // namespace qv
