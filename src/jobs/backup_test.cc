#include "jobs/backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "i18n/string_table.h"
#include "jobs/job_world_test.h"
#include "jobs/paths.h"
#include "jobs/run_history.h"
#include "settings/settings.h"

namespace qv {
namespace {

// A 7z archive's start header pointing at an end header of `length` bytes
// at `offset` after the header, followed by `body` bytes.
std::string SevenZip(uint64_t offset, uint64_t length, size_t body) {
  std::string bytes("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  bytes += std::string(4, '\x11');  // start header CRC, not looked at
  for (uint64_t v : {offset, length}) {
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  bytes += std::string(4, '\x22');
  return bytes + std::string(body, 'x');
}

TEST(IsCompleteArchive, NeedsTheEndHeaderWithinTheFile) {
  const struct {
    const char* name;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"end header ends the file", SevenZip(90, 10, 100), true},
      {"one byte short", SevenZip(90, 10, 99), false},
      {"cut off: start header not yet filled in", SevenZip(0, 0, 5000), false},
      {"offset past the end", SevenZip(200, 10, 100), false},
      {"offset and length overflow", SevenZip(~uint64_t{0} - 4, 10, 100),
       false},
      {"shorter than a start header", SevenZip(0, 10, 0).substr(0, 31), false},
      {"another format", "PK\x03\x04" + std::string(100, 'x'), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    FakeFileSystem fs;
    fs.AddFile("D:\\a.7z", c.bytes);
    EXPECT_EQ(IsCompleteArchive(fs, "D:\\a.7z"), c.complete) << c.name;
  }
  FakeFileSystem fs;
  EXPECT_FALSE(IsCompleteArchive(fs, "D:\\missing.7z"));
}

// No two computer and user pairs share an archive name; a name without "_"
// keeps the name earlier versions gave it.
TEST(ArchiveName, EachPairHasANameOfItsOwn) {
  const struct {
    const char* computer;
    const char* user;
    const char* name;
  } cases[] = {
      {"OFFICE-PC", "user1", "Quillvault_OFFICE-PC_user1_20250307.7z"},
      {"PC_X", "anna", "Quillvault_PC+5FX_anna_20250307.7z"},
      {"PC", "X_anna", "Quillvault_PC_X+5Fanna_20250307.7z"},
      {"PC_", "anna", "Quillvault_PC+5F_anna_20250307.7z"},
      {"PC", "_anna", "Quillvault_PC_+5Fanna_20250307.7z"},
      {"PC+5F", "anna", "Quillvault_PC+2B5F_anna_20250307.7z"},
      {"", "user1", "Quillvault__user1_20250307.7z"},
      {"PC", "John Smith", "Quillvault_PC_John Smith_20250307.7z"},
  };
  std::set<std::string> names;
  for (const auto& c : cases) {
    const BackupInputs in{"D:\\B\\", 5, c.computer, c.user, "20250307", ""};
    EXPECT_EQ(ArchiveName(in), c.name) << c.computer << " / " << c.user;
    names.insert(ArchiveName(in));
  }
  EXPECT_EQ(names.size(), std::size(cases));
}

TEST(IsCalendarDate, OnlyRealDays) {
  const std::pair<const char*, bool> cases[] = {
      {"20250307", true},  {"20241231", true},  {"20240229", true},
      {"20000229", true},  {"20250229", false}, {"19000229", false},
      {"20241399", false}, {"20241300", false}, {"20240100", false},
      {"20240431", false}, {"00000101", false}, {"2024010", false},
      {"2024010a", false}, {"202401011", false},
  };
  for (const auto& [digits, real] : cases) {
    EXPECT_EQ(IsCalendarDate(digits), real) << digits;
  }
}

TEST(BackupFolderPaths, TrailingSeparatorAndInsideTheProfile) {
  EXPECT_EQ(WithTrailingSeparator("D:\\bk"), "D:\\bk\\");
  EXPECT_EQ(WithTrailingSeparator("D:\\bk\\"), "D:\\bk\\");
  EXPECT_EQ(WithTrailingSeparator("D:/bk/"), "D:/bk/");
  EXPECT_EQ(WithTrailingSeparator(""), "");
  const std::string profile = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";
  const std::pair<const char*, bool> cases[] = {
      {"C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\\", true},
      {"C:\\Users\\ann\\AppData\\Roaming\\Thunderbird", true},
      {"c:\\users\\ANN\\appdata\\roaming\\thunderbird\\Backups\\", true},
      {"C:/Users/ann/AppData/Roaming/Thunderbird/Backups", true},
      {"C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\\x.7z", true},
      {"C:\\Users\\ann\\AppData\\Roaming\\Thunderbird Backups\\", false},
      {"C:\\Users\\ann\\AppData\\Roaming\\", false},
      {"D:\\Backups\\", false},
      {"", false},
  };
  FakeText text;
  for (const auto& [path, inside] : cases) {
    EXPECT_EQ(IsSameOrInside(text, path, profile), inside) << path;
  }
}

// A folder at a drive's top has the drive with its separator as its parent:
// "D:" alone would name that drive's current folder.
TEST(BackupFolderPaths, ParentAndNameOfAPath) {
  const struct {
    const char* path;
    const char* parent;
    const char* name;
  } cases[] = {
      {"C:\\Users\\ann\\Thunderbird", "C:\\Users\\ann", "Thunderbird"},
      {"D:\\Thunderbird", "D:\\", "Thunderbird"},
      {"\\\\server\\share\\Thunderbird", "\\\\server\\share", "Thunderbird"},
      {"Thunderbird", "", "Thunderbird"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParentOf(c.path), c.parent) << c.path;
    EXPECT_EQ(NameOf(c.path), c.name) << c.path;
  }
}

// Fresh archives that earlier runs of this pair left go; nothing else does.
TEST(RemoveStaleFreshArchives, OnlyThisPairsFreshArchives) {
  const BackupInputs in{"D:\\B\\", 5, "PC", "ann", "20250307", "C:\\P"};
  FakeFileSystem fs;
  FakeText text;
  const std::vector<std::string> stale = {
      "Quillvault_PC_ann_20250307.new-1.7z",
      "quillvault_pc_ANN_20250301.new-12.7z"};
  const std::vector<std::string> kept = {
      "Quillvault_PC_ann_20250307.7z",
      "Quillvault_PC_ann_20250307.7z.incomplete-1",
      "Quillvault_PC_bob_20250307.new-1.7z",
      "Quillvault_PC_ann_20250307.new-.7z",
      "Quillvault_PC_ann_20250307.new-1x.7z",
      "Quillvault_PC_ann_2025030.new-1.7z",
      "notes.txt"};
  for (const auto& name : stale) fs.AddFile("D:\\B\\" + name, "x");
  for (const auto& name : kept) fs.AddFile("D:\\B\\" + name, "x");
  RemoveStaleFreshArchives(fs, text, in);
  for (const auto& name : stale) EXPECT_FALSE(fs.HasFile("D:\\B\\" + name));
  for (const auto& name : kept) EXPECT_TRUE(fs.HasFile("D:\\B\\" + name));
}

// The index folder of a fresh archive goes with it; one whose archive
// another run still writes stays, and so does a folder of the user's.
TEST(RemoveStaleFreshArchives, TheirIndexFoldersGoWithThem) {
  const BackupInputs in{"D:\\B\\", 5, "PC", "ann", "20250307", "C:\\P"};
  FakeFileSystem fs;
  FakeText text;
  const std::string stale = "D:\\B\\Quillvault_PC_ann_20250307.new-1.7z";
  const std::string live = "D:\\B\\Quillvault_PC_ann_20250307.new-2.7z";
  fs.AddFile(stale, "x");
  AddTree(fs, stale + ".index\\Profiles-elsewhere\\index.txt", "1\tD:\\M");
  fs.AddFile(live, "x");
  std::unique_ptr<File> writing = fs.Open(live, OpenMode::kReadWriteExisting);
  AddTree(fs, live + ".index\\Profiles-elsewhere\\index.txt", "1\tD:\\M");
  AddTree(fs, "D:\\B\\notes.index\\a.txt", "mine");
  ASSERT_EQ(fs.Stat(stale + ".index"), PathKind::kFolder);
  RemoveStaleFreshArchives(fs, text, in);
  EXPECT_EQ(fs.Stat(stale + ".index"), PathKind::kNone);
  EXPECT_EQ(fs.Stat(live + ".index"), PathKind::kFolder);
  EXPECT_TRUE(fs.HasFile("D:\\B\\notes.index\\a.txt"));
}

// Today's archive cut off by a run that could not clean up is kept under
// another name, so that the day's backup can be made; nothing is deleted.
TEST(SetAsideCutOffArchive, RenamesOnlyACutOffArchive) {
  const BackupInputs in{"D:\\B\\", 5, "PC", "ann", "20250307", "C:\\P"};
  const std::string archive = ArchivePath(in);
  const std::string cut = SevenZip(0, 0, 100);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool refuse_rename;
    const char* kept_as;  // empty: the archive stays where it is
  } cases[] = {
      {"cut off", {{archive, cut}}, false, ".incomplete-1"},
      {"cut off, a first one kept already",
       {{archive, cut}, {archive + ".incomplete-1", "x"}},
       false,
       ".incomplete-2"},
      {"complete", {{archive, SevenZip(0, 10, 10)}}, false, ""},
      {"cut off, rename refused", {{archive, cut}}, true, ""},
      {"none", {}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    StringTable strings;
    strings.BuildDefaults();
    for (const auto& [path, bytes] : c.files) fake.fs.AddFile(path, bytes);
    if (c.refuse_rename) fake.fs.refused_renames = {1};
    SetAsideCutOffArchive(fake.platform, strings, in);
    const std::string log = fake.fs.Text("Backup.log");
    if (*c.kept_as == '\0') {
      EXPECT_EQ(log, "");
      EXPECT_EQ(fake.fs.HasFile(archive), !c.files.empty());
      continue;
    }
    const std::string aside = archive + c.kept_as;
    EXPECT_FALSE(fake.fs.HasFile(archive));
    EXPECT_EQ(fake.fs.Content(aside), cut);
    EXPECT_EQ(log, "An unfinished backup of an earlier run was kept as \"" +
                       aside + "\". 03/07/2025 14:05:09\r\n");
  }
}

TEST(BackupParameters, QuotesEachPathPartThatHoldsABlank) {
  struct Case {
    BackupInputs in;
    const char* expected;
  } cases[] = {
      {{"D:\\Backups\\", 5, "OFFICE-PC", "user1", "20250307",
        "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=5 -slp -y -bso0 -bsp1 "
       "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z "
       "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
      {{"D:\\My Backups\\", 5, "OFFICE-PC", "user1", "20250307",
        "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=5 -slp -y -bso0 -bsp1 \"D:\\My "
       "Backups\\\"Quillvault_OFFICE-PC_user1_20250307.7z "
       "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
      // A blank in the user name quotes the whole archive path, one in the
      // Profile folder quotes that folder, so 7-Zip sees two items.
      {{"D:\\B\\", 0, "PC", "Ann Lee", "20250307",
        "C:\\Users\\Ann Lee\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=0 -slp -y -bso0 -bsp1 \"D:\\B\\Quillvault_PC_Ann Lee_20250307.7z\" "
       "\"C:\\Users\\Ann Lee\\AppData\\Roaming\\Thunderbird\""},
      {{"D:\\My B\\", 0, "PC", "Ann Lee", "20250307", "P"},
       "a -mmt -mx=0 -slp -y -bso0 -bsp1 \"D:\\My B\\Quillvault_PC_Ann Lee_20250307.7z\" "
       "P"},
      {{"D:\\B\\", 0, "MY PC", "u", "20250307", "P"},
       "a -mmt -mx=0 -slp -y -bso0 -bsp1 \"D:\\B\\Quillvault_MY PC_u_20250307.7z\" P"},
      {{"D:\\My B\\", 0, "PC", "u", "20250307", "C:\\Users\\A B\\Thunderbird"},
       "a -mmt -mx=0 -slp -y -bso0 -bsp1 \"D:\\My B\\\"Quillvault_PC_u_20250307.7z "
       "\"C:\\Users\\A B\\Thunderbird\""},
      {{"D:\\B\\", 0, "PC", "u", "20250307", "C:\\Users\\A B\\Thunderbird"},
       "a -mmt -mx=0 -slp -y -bso0 -bsp1 D:\\B\\Quillvault_PC_u_20250307.7z "
       "\"C:\\Users\\A B\\Thunderbird\""},
      // Hand-edited levels pass unchanged.
      {{"D:\\B\\", 12, "PC", "u", "20250307", "P"},
       "a -mmt -mx=12 -slp -y -bso0 -bsp1 D:\\B\\Quillvault_PC_u_20250307.7z P"},
      {{"D:\\B\\", -1, "PC", "u", "20250307", "P"},
       "a -mmt -mx=-1 -slp -y -bso0 -bsp1 D:\\B\\Quillvault_PC_u_20250307.7z P"},
      // Missing environment variables give empty pieces.
      {{"D:\\B\\", 5, "", "user1", "20250307",
        "\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=5 -slp -y -bso0 -bsp1 D:\\B\\Quillvault__user1_20250307.7z "
       "\\AppData\\Roaming\\Thunderbird"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackupParameters(c.in, ArchiveName(c.in)), c.expected);
  }
  // The test command quotes the archive by the same rule.
  const BackupInputs blank{"D:\\My B\\", 0, "PC", "u", "20250307", "P"};
  EXPECT_EQ(TestParameters(blank, "x.new-1.7z"), "t -bso0 -bsp1 \"D:\\My B\\\"x.new-1.7z");
  EXPECT_EQ(TestParameters(blank, "x y.7z"), "t -bso0 -bsp1 \"D:\\My B\\x y.7z\"");
}

TEST(ArchiveDate, EightDigitsYearFirst) {
  EXPECT_EQ(ArchiveDate({2025, 3, 7, 23, 59, 59}), "20250307");
  EXPECT_EQ(ArchiveDate({2026, 12, 31, 0, 0, 0}), "20261231");
}

const std::string kTodaysArchive =
    "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z";
// The archiver writes a fresh archive beside the day's, then tests it.
const std::string kFreshArchive =
    "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.new-1.7z";
const std::string kBackupParams =
    "a -mmt -mx=5 -slp -y -bso0 -bsp1 " + kFreshArchive +
    " C:\\Users\\user1\\AppData\\Roaming\\Thunderbird";
const std::string kTestParams = "t -bso0 -bsp1 " + kFreshArchive;
// With the client ended, 7-Zip reads the snapshot of the profile.
const std::string kSnapshotParams =
    "a -mmt -mx=5 -slp -y -bso0 -bsp1 " + kFreshArchive +
    " C:\\Users\\user1\\AppData\\Roaming\\Thunderbird.snapshot-1\\Thunderbird";

// ---------------------------------------------------------------------------
// The unattended backup.

class UnattendedBackupTest : public ::testing::Test, public JobWorld {
 protected:
  UnattendedBackupTest() {
    fake_.fs.AddFolder("C:\\app\\Lang");
    UseStandInArchiver();
  }
  // A fresh run's state, as the start-up leaves it.
  int Run() {
    AppState app(fake_.platform);
    PrepareSettings(app.prefs);
    return ExitCodeOf(RunScheduledBackup(app));
  }
  static int ExitCodeOf(const JobOutcome& outcome) {
    return outcome.done() ? 0 : outcome.exit_code;
  }
  const std::string archive_ = kTodaysArchive;
  const std::string params_ = kBackupParams;
};

TEST_F(UnattendedBackupTest, RunningClientIsEndedBeforeTheArchiverRuns) {
  ClientRunning();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Starts(),
            (std::vector<std::string>{"taskkill /f /im thunderbird.exe",
                                      "7z.exe " + kSnapshotParams,
                                      "7z.exe " + kTestParams}));
  EXPECT_TRUE(fake_.launcher.starts[0].options.wait);
  EXPECT_TRUE(fake_.launcher.starts[0].options.hidden);
  const auto& archiver = fake_.launcher.starts[1];
  EXPECT_TRUE(archiver.options.hidden);
  EXPECT_TRUE(archiver.options.keep_handle);
  EXPECT_EQ(archiver.folder, "");
  EXPECT_EQ(Log(),
            "Database backup successfully saved to \"D:\\Backups\\\" "
            "03/07/2025 14:05:09\r\n");
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

TEST_F(UnattendedBackupTest, SettingsAreReadBeforeAndAfterTheArchiver) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Starts(), (std::vector<std::string>{"7z.exe " + params_, "7z.exe " + kTestParams}));
  const size_t archiver = IndexOf("start 7z.exe");
  ASSERT_LT(archiver, fake_.trace.size());
  // The folder and level are read before the archiver, ReopenTB after it;
  // those reads never write (only the language detection stores a value).
  const size_t language_written = IndexOf("replace");
  EXPECT_LT(language_written, archiver);
  EXPECT_LT(IndexOf("open-write quillvault.prefs", language_written + 1),
            archiver);
  EXPECT_LT(IndexOf("open-write quillvault.prefs", archiver),
            fake_.trace.size());
  // The only later replace puts the tested archive in place.
  const size_t replaced = IndexOf("replace", language_written + 1);
  EXPECT_EQ(fake_.trace.at(replaced),
            "replace " + kFreshArchive + " -> " + archive_);
  EXPECT_EQ(IndexOf("replace", replaced + 1), fake_.trace.size());
}

// A Settings file the run cannot read is named in the log, before the line
// that says no Backup folder is set; the file itself is left alone.
TEST_F(UnattendedBackupTest, UnreadableSettingsFileIsLogged) {
  const std::string line =
      "The settings file \"C:\\app\\quillvault.prefs\" could not be read. "
      "03/07/2025 14:05:09\r\n";
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "held by another program");
    fake_.fs.Remove("C:\\app\\Backup.log");
    SettingsFile(5, 0);
    const std::string bytes = fake_.fs.Content("quillvault.prefs");
    if (folder) {
      fake_.fs.Remove("quillvault.prefs");
      fake_.fs.AddFolder("quillvault.prefs");
    } else {
      fake_.fs.locked.insert("quillvault.prefs");
    }
    EXPECT_EQ(Run(), kExitNoBackupFolder);
    EXPECT_EQ(Log(), line + "No backup path defined. 03/07/2025 14:05:09\r\n");
    EXPECT_EQ(fake_.fs.Stat("quillvault.prefs"),
              folder ? PathKind::kFolder : PathKind::kFile);
    fake_.fs.locked.clear();
    if (!folder) {
      EXPECT_EQ(fake_.fs.Content("quillvault.prefs"), bytes);
    }
    fake_.fs.Remove("quillvault.prefs");
  }
}

TEST_F(UnattendedBackupTest, CutOffArchiveOfAnEarlierRunIsSetAsideFirst) {
  const std::string cut = SevenZip(0, 0, 100);
  fake_.fs.AddFile(archive_, cut);
  bool aside_when_started = false;
  fake_.launcher.scripts["7z.exe"].on_start = [&] {
    aside_when_started = !fake_.fs.HasFile(archive_) &&
                         fake_.fs.Content(archive_ + ".incomplete-1") == cut;
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(aside_when_started);
  EXPECT_NE(Log().find("kept as \"" + archive_ + ".incomplete-1\"."),
            std::string::npos)
      << Log();
}

TEST_F(UnattendedBackupTest, EmptyBackupFolderLogsShowsBoxAndEnds) {
  SettingsFile(5, 1, "");
  ClientRunning();
  // Not 0: the Task Scheduler would list a run that saved nothing as a
  // success.
  EXPECT_EQ(Run(), kExitNoBackupFolder);
  // The client was ended and is not started again; no archiver ran.
  EXPECT_EQ(Starts(),
            std::vector<std::string>{"taskkill /f /im thunderbird.exe"});
  EXPECT_EQ(Log(), "No backup path defined. 03/07/2025 14:05:09\r\n");
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(fake_.dialogs.boxes[0].text,
            "No backup folder is set. Open Quillvault and choose one with "
            "\"Set Backup Path\".");
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
}

// The client is what runs as thunderbird.exe, whatever window titles say
// (an editor with "Thunderbird notes.txt" open is not the client), and only
// a client the run ended is started again, and only with ReopenTB 1.
TEST_F(UnattendedBackupTest, OnlyTheClientTheRunEndedIsRestarted) {
  struct Case {
    const char* name;
    bool running;
    const char* title;
    int reopen;
    bool ended;
    bool restarted;
  } cases[] = {
      {"running, ReopenTB 1", true, "Inbox - Mozilla Thunderbird", 1, true,
       true},
      {"running, ReopenTB 2", true, "", 2, true, false},
      {"running, ReopenTB 0", true, "", 0, true, false},
      {"not running, ReopenTB 1", false, "", 1, false, false},
      {"only a title, ReopenTB 1", false, "Thunderbird notes.txt - Notepad", 1,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.launcher.starts.clear();
    fake_.launcher.on_start = nullptr;
    UseStandInArchiver();
    fake_.processes.executables.clear();
    if (c.running) ClientRunning();
    fake_.windows.titles = {c.title};
    SettingsFile(5, c.reopen, "D:\\Backups\\");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Starts().front() == "taskkill /f /im thunderbird.exe", c.ended);
    // After the snapshot's copy, or at the end without one; once at most.
    const std::vector<std::string> starts = Starts();
    const auto restart =
        std::find(starts.begin(), starts.end(), "thunderbird.exe");
    EXPECT_EQ(restart != starts.end(), c.restarted);
    EXPECT_LE(std::count(starts.begin(), starts.end(), "thunderbird.exe"), 1);
    if (restart != starts.end()) {
      EXPECT_FALSE(
          fake_.launcher.starts[static_cast<size_t>(restart - starts.begin())]
              .options.hidden);
    }
  }
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

TEST_F(UnattendedBackupTest, FailedArchiverIsNeverReportedAsSuccess) {
  for (int code : {1, 2, 7, 8}) {
    fake_.fs.Remove("C:\\app\\Backup.log");
    fake_.dialogs.boxes.clear();
    fake_.launcher.starts.clear();
    SettingsFile(5, 1, "D:\\Backups\\");
    fake_.launcher.scripts["7z.exe"].exit_code = code;
    EXPECT_EQ(Run(), code);
    const std::string log = Log();
    EXPECT_EQ(log.find("successfully"), std::string::npos) << log;
    EXPECT_NE(log.find(archive_), std::string::npos) << log;
    EXPECT_NE(log.find("exit code " + std::to_string(code)), std::string::npos)
        << log;
    ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(fake_.dialogs.boxes[0].text + " 03/07/2025 14:05:09\r\n", log);
    // The job ended nothing here: ReopenTB 1 starts nothing either.
    EXPECT_NE(Starts().back(), "thunderbird.exe");
  }
}

// Each run leaves one record in the history beside the log: the failure
// with its code and reason, the success with its archive and size, and the
// window's backup under its own kind.
TEST_F(UnattendedBackupTest, EveryRunLeavesItsRecord) {
  fake_.launcher.scripts["7z.exe"].exit_code = 2;
  EXPECT_EQ(Run(), 2);
  fake_.launcher.scripts["7z.exe"].exit_code = 0;
  EXPECT_EQ(Run(), 0);
  WindowBackup();
  const std::vector<RunRecord> records = ReadRunHistory(fake_.fs);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, RunKind::kScheduledBackup);
  EXPECT_EQ(records[0].end, JobEnd::kFailed);
  EXPECT_EQ(records[0].exit_code, 2);
  EXPECT_EQ(records[0].archive, NameOf(archive_));
  EXPECT_NE(records[0].reason.find("exit code 2"), std::string::npos)
      << records[0].reason;
  EXPECT_EQ(records[1].end, JobEnd::kDone);
  EXPECT_EQ(records[1].archive, NameOf(archive_));
  EXPECT_EQ(records[1].archive_size, CompleteSevenZip(fresh_bytes_).size());
  EXPECT_EQ(records[1].reason, "");
  EXPECT_EQ(records[2].kind, RunKind::kBackup);
  EXPECT_EQ(records[2].end, JobEnd::kDone);
}

// A Backup folder on a drive that is not plugged in fails the run with its
// own code and words before the client is touched; one that takes no file
// is named as the reason when 7-Zip fails in it.
TEST_F(UnattendedBackupTest, UnreachableOrUnwritableFolderIsNamedWithItsCode) {
  const struct {
    const char* what;
    bool unplugged;
    int expected;
    const char* words;
  } cases[] = {
      {"unplugged", true, kExitBackupFolderUnreachable,
       "Backup failed: the backup folder \"D:\\Backups\\\" cannot be "
       "reached; its drive or network share is not there."},
      {"write-protected", false, kExitBackupFolderUnwritable,
       "Backup failed: nothing can be written to the backup folder "
       "\"D:\\Backups\\\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.fs.Remove("C:\\app\\Backup.log");
    fake_.launcher.starts.clear();
    fake_.dialogs.boxes.clear();
    ClientRunning();
    fake_.fs.missing_roots.clear();
    fake_.fs.unwritable_folders.clear();
    if (c.unplugged) {
      fake_.fs.missing_roots = {"D:"};
    } else {
      fake_.fs.AddFolder("D:\\Backups");
      fake_.fs.unwritable_folders = {"D:\\Backups\\"};
      fake_.launcher.scripts["7z.exe"].exit_code = 2;
    }
    EXPECT_EQ(Run(), c.expected);
    EXPECT_EQ(Log(), std::string(c.words) + kStamp);
    ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fake_.dialogs.boxes[0].text, c.words);
    const std::vector<std::string> starts = Starts();
    if (c.unplugged) {
      EXPECT_TRUE(starts.empty()) << starts.front();
    } else {
      EXPECT_EQ(starts.front(), "taskkill /f /im thunderbird.exe");
    }
  }
}

// Another run holds the day's archive (its fresh archive is being written):
// this one waits for its turn, and when the wait gives up it makes nothing
// and removes nothing of the other's.
TEST_F(UnattendedBackupTest, AnotherRunWritingTheDaysArchiveIsNotDisturbed) {
  fake_.fs.AddFile(archive_, "yesterday's run");
  fake_.fs.AddFile(kFreshArchive, "being written by the other run");
  fake_.fs.refuse_turns = true;
  EXPECT_EQ(Run(), kExitBackupBusy);
  const std::string said = "Backup failed: another backup is writing \"" +
                           archive_ + "\" right now; this one made nothing.";
  EXPECT_EQ(Log(), said + kStamp);
  EXPECT_EQ(fake_.fs.Content(kFreshArchive), "being written by the other run");
  EXPECT_EQ(fake_.fs.Content(archive_), "yesterday's run");
  for (const std::string& start : Starts()) {
    EXPECT_EQ(start.find("7z.exe"), std::string::npos) << start;
  }
  fake_.fs.refuse_turns = false;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fake_.fs.turns_held.empty() ||
              std::all_of(fake_.fs.turns_held.begin(), fake_.fs.turns_held.end(),
                          [](const auto& held) { return held.second == 0; }))
      << "every turn ends with its run";
}

TEST_F(UnattendedBackupTest, ArchiverThatCannotStartIsAFailure) {
  fake_.launcher.scripts["7z.exe"].start_fails = true;
  EXPECT_EQ(Run(), kExitArchiverNotStarted);
  const std::string log = Log();
  EXPECT_EQ(log.find("successfully"), std::string::npos);
  EXPECT_NE(log.find("could not be started"), std::string::npos) << log;
  EXPECT_NE(log.find(archive_), std::string::npos) << log;
  EXPECT_EQ(fake_.dialogs.boxes.size(), 1u);
}

// Retention runs only after an archive was really made, and then leaves the
// newest N of this computer's and user's archives, today's among them.
TEST_F(UnattendedBackupTest, KeepBackupsPrunesOnlyAfterASuccess) {
  const std::vector<std::string> older = {"20250301", "20250304", "20250305"};
  for (int code : {2, 0}) {
    SCOPED_TRACE(code);
    fake_.fs.Remove("C:\\app\\Backup.log");
    fake_.fs.Remove(archive_);
    for (const std::string& d : older) {
      fake_.fs.AddFile("D:\\Backups\\Quillvault_OFFICE-PC_user1_" + d + ".7z",
                       "old");
    }
    fake_.fs.AddFile("D:\\Backups\\Quillvault_OTHER_user1_20250101.7z", "x");
    SettingsFile(5, 0);
    fake_.fs.AddFile("quillvault.prefs", fake_.fs.Content("quillvault.prefs") +
                                             "KeepBackups = 2\r\n");
    FakeProgramScript& seven = fake_.launcher.scripts["7z.exe"];
    seven.exit_code = code;
    Run();
    const std::vector<std::string> left =
        fake_.fs.ListFiles("D:\\Backups\\", "*");
    if (code != 0) {
      // The older archives and the foreign one stay; the half-written fresh
      // archive is removed.
      EXPECT_EQ(left.size(), 4u);
      EXPECT_FALSE(fake_.fs.HasFile(archive_));
      EXPECT_EQ(Log().find("Removed"), std::string::npos) << Log();
      continue;
    }
    EXPECT_EQ(left, (std::vector<std::string>{
                        "Quillvault_OFFICE-PC_user1_20250305.7z",
                        "Quillvault_OFFICE-PC_user1_20250307.7z",
                        "Quillvault_OTHER_user1_20250101.7z"}));
    EXPECT_NE(Log().find("Removed 2 old backup(s); the oldest kept is "
                         "\"Quillvault_OFFICE-PC_user1_20250305.7z\"."),
              std::string::npos)
        << Log();
  }
}

TEST_F(UnattendedBackupTest, GermanLocaleWritesGermanLogAndStoresLanguage) {
  fake_.system.language_name = "German (Germany)";
  fake_.fs.AddFile(
      "C:\\app\\Lang\\german.lng",
      "\xEF\xBB\xBF[LogMessages]\r\nLogSuccess = Gesichert nach \r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Log(), "Gesichert nach \"D:\\Backups\\\" 03/07/2025 14:05:09\r\n");
  EXPECT_NE(fake_.fs.Content("quillvault.prefs").find("Language = 2\r\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// The interactive backup.

class BackupJobTest : public ::testing::Test, public JobWorld {
 protected:
  BackupJobTest() { UseStandInArchiver(); }
  std::vector<std::string> Dots(std::initializer_list<int> counts) {
    std::vector<std::string> out;
    for (int n : counts) out.push_back("Creating backup" + std::string(n, '.'));
    return out;
  }
  void ArchiverRunsLong() {
    fake_.launcher.scripts["7z.exe"].running_polls = 1000;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i)
      gui_.events.push_back(MakeEvent(EventKind::kTimer));
  }
  const std::string params_ = kBackupParams;
};

TEST_F(BackupJobTest, ArchivesLogsTheFolderAndSaysNothingElse) {
  WindowBackup();
  EXPECT_EQ(Starts(), (std::vector<std::string>{"7z.exe " + params_, "7z.exe " + kTestParams}));
  EXPECT_TRUE(fake_.launcher.starts[0].options.hidden);
  EXPECT_TRUE(fake_.launcher.starts[0].options.keep_handle);
  EXPECT_FALSE(fake_.launcher.starts[0].options.wait);
  EXPECT_EQ(Log(), std::string("Database backup successfully saved to "
                               "\"D:\\Backups\\\"") +
                       kStamp);
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  // The job ended before the first tick: no dots at all.
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Ready"}));
  EXPECT_EQ(app_.run.dot_count, 0);
  EXPECT_TRUE(fake_.processes.snapshots > 0);
}

TEST_F(BackupJobTest, DotsRunZeroToTenAndGoOnInTheNextJob) {
  ArchiverRunsLong();
  Ticks(12);
  WindowBackup();
  std::vector<std::string> expected = {"Creating backup"};
  for (const auto& s : Dots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}))
    expected.push_back(s);
  expected.push_back("Ready");
  EXPECT_EQ(gui_.status_history, expected);
  EXPECT_EQ(app_.run.dot_count, 1);

  gui_.status_history.clear();
  Ticks(3);
  WindowBackup();
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup.",
                                      "Creating backup..", "Creating backup...",
                                      "Ready"}));
  EXPECT_EQ(app_.run.dot_count, 4);
  EXPECT_NE(Log().find("successfully"), std::string::npos);
}

TEST_F(BackupJobTest, TickAfterTheArchiverEndedEndsTheWait) {
  fake_.launcher.scripts["7z.exe"].running_polls = 1;
  Ticks(2);
  WindowBackup();
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup",
                                      "Ready"}));
  // Two waits for the archiver (the second tick ended it), one for the test.
  EXPECT_EQ(gui_.wait_timeouts.size(), 3u);
  EXPECT_EQ(app_.run.dot_count, 1);
}

TEST_F(BackupJobTest, WaitAnswersTheEventsThatStillCome) {
  ArchiverRunsLong();
  gui_.window_visible = false;
  gui_.tray_present = true;
  gui_.events = {
      MakeEvent(EventKind::kMenu, Control::kCount, MenuItem::Restore),
      MakeEvent(EventKind::kMenu, Control::kCount, MenuItem::QuitApp),
      MakeEvent(EventKind::kControl, Control::ButtonRestore),
      MakeEvent(EventKind::kTimer),
      MakeEvent(EventKind::kTray),
      MakeEvent(EventKind::kMenu, Control::kCount, MenuItem::RestoreWin),
      MakeEvent(EventKind::kClose),
      MakeEvent(EventKind::kProgramEnded)};
  std::vector<bool> with_program;
  gui_.on_wait = [&](uint32_t, Program* program) {
    with_program.push_back(program != nullptr);
    waited_on_program_ = program != nullptr;
  };
  const JobOutcome outcome = WindowBackup();
  EXPECT_TRUE(outcome.done());
  EXPECT_EQ(outcome.archive, "Quillvault_OFFICE-PC_user1_20250307.7z");
  EXPECT_TRUE(gui_.events.empty());
  EXPECT_EQ(with_program, std::vector<bool>(with_program.size(), true));
  // Both runs of the archiver: every other choice was not acted on.
  EXPECT_EQ(Starts(), (std::vector<std::string>{"7z.exe " + kBackupParams,
                                                "7z.exe " + kTestParams}));
  // The tick showed the progress in the tooltip of the hidden window; the
  // tray click opened the menu; Restore Window brought the window back; the
  // close request was answered with what happens.
  EXPECT_EQ(gui_.tooltip_history,
            (std::vector<std::string>{"Creating backup"}));
  EXPECT_EQ(gui_.popups_shown, 1);
  EXPECT_TRUE(gui_.window_visible);
  EXPECT_FALSE(gui_.tray_present);
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].text.rfind("A backup or restore is running", 0),
            0u);
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup",
                                      "Ready"}));
}

TEST_F(BackupJobTest, ProgressShowsThePercentageOnceKnownAndTheTestItsOwn) {
  FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
  script.running_polls = 1000;
  script.output_pieces = {"  0M Scan", "\r         \r  4", "2% 7 + Thunderbird\\a",
                          ""};
  Ticks(4);
  gui_.events.push_back(MakeEvent(EventKind::kProgramEnded));
  Ticks(1);
  WindowBackup();
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{
                "Creating backup", "Creating backup", "Creating backup.",
                "Creating backup 42%", "Creating backup 42%",
                // The test run's own output starts again without a number.
                "Checking backup..", "Ready"}));
  EXPECT_EQ(gui_.taskbar_history, (std::vector<int>{-1, -1, 42, 42, -1}));
}

TEST_F(BackupJobTest, CancelEndsTheArchiverAndKeepsTheDaysArchive) {
  const std::string earlier = CompleteSevenZip("the day's first archive");
  fake_.fs.AddFile(kTodaysArchive, earlier);
  ArchiverRunsLong();
  bool terminated = false;
  fake_.launcher.scripts["7z.exe"].on_terminate = [&] { terminated = true; };
  Ticks(1);
  gui_.events.push_back(
      MakeEvent(EventKind::kControl, Control::ButtonCreateBackup));
  gui_.events.push_back(MakeEvent(EventKind::kProgramEnded));
  const JobOutcome outcome = WindowBackup();
  EXPECT_TRUE(terminated);
  EXPECT_EQ(outcome.end, JobEnd::kCancelled);
  // No test run, no box; the fresh archive is gone, the day's one is as it was.
  EXPECT_EQ(Starts(), (std::vector<std::string>{"7z.exe " + kBackupParams}));
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_FALSE(fake_.fs.HasFile(kFreshArchive));
  EXPECT_EQ(fake_.fs.Content(kTodaysArchive), earlier);
  EXPECT_EQ(Log(), std::string("Backup cancelled by the user; nothing was "
                               "changed in \"D:\\Backups\\\".") +
                       kStamp);
  EXPECT_EQ(outcome.reason.rfind("Backup cancelled by the user", 0), 0u);
}

TEST_F(BackupJobTest, NoToTheQuestionWritesOneLineAndNothingElse) {
  fake_.processes.executables = {"C:\\Program Files\\Mozilla\\thunderbird.EXE"};
  fake_.dialogs.answers = {BoxAnswer::kNo};
  WindowBackup();
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(Boxes()[0],
            "Error: Thunderbird must be closed before backing up. Close it "
            "now?");
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
  EXPECT_EQ(fake_.dialogs.boxes[0].buttons, BoxButtons::kYesNo);
  EXPECT_EQ(Log(),
            std::string("Backup failed, Thunderbird was not closed.") + kStamp);
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_TRUE(fake_.clock.sleeps.empty());
  EXPECT_TRUE(gui_.status_history.empty());
  EXPECT_TRUE(gui_.wait_timeouts.empty());
}

TEST_F(BackupJobTest, YesEndsTheClientAndArchivesOnlyOnceItHasGone) {
  fake_.processes.executables = {"Thunderbird.exe"};
  fake_.clock.on_sleep = [&](uint32_t) {
    if (fake_.clock.sleeps.size() == 3) fake_.processes.executables.clear();
  };
  WindowBackup();
  EXPECT_EQ(Starts(),
            (std::vector<std::string>{"taskkill /f /im thunderbird.exe",
                                      "7z.exe " + kSnapshotParams,
                                      "7z.exe " + kTestParams}));
  EXPECT_FALSE(fake_.launcher.starts[0].options.wait);
  EXPECT_EQ(fake_.clock.sleeps, (std::vector<uint32_t>{500, 100, 100}));
  // The last sleep comes before the archiver.
  size_t last_sleep = 0;
  for (size_t i = 0; i < fake_.trace.size(); ++i) {
    if (fake_.trace[i].rfind("sleep", 0) == 0) last_sleep = i;
  }
  EXPECT_LT(last_sleep, IndexOf("start 7z.exe"));
  EXPECT_NE(Log().find("successfully"), std::string::npos);
}

TEST_F(BackupJobTest, ClientThatStaysIsWaitedForTenSecondsAtMost) {
  fake_.processes.executables = {"Thunderbird.exe"};
  WindowBackup();
  uint32_t total = 0;
  for (uint32_t ms : fake_.clock.sleeps) total += ms;
  EXPECT_EQ(total, 500u + 10000u);
  EXPECT_EQ(Starts().back(), "7z.exe " + kTestParams);
}

TEST_F(BackupJobTest, ReopenTBIsReadAfterTheArchiverAndOnlyOneRestarts) {
  struct Case {
    int reopen_during_run;
    bool restarts;
  } cases[] = {{1, true}, {2, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reopen_during_run);
    fake_.launcher.starts.clear();
    fake_.dialogs.boxes.clear();
    fake_.trace.clear();
    SettingsFile(5, 0);
    fake_.launcher.scripts["7z.exe"].on_start = [&] {
      SettingsFile(5, c.reopen_during_run);
    };
    WindowBackup();
    if (c.restarts) {
      EXPECT_EQ(Boxes(),
                std::vector<std::string>{
                    "Success: Backup Completed, Re-starting Thunderbird"});
      EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kInformation);
      EXPECT_EQ(Starts().back(), "Thunderbird.exe");
      EXPECT_FALSE(fake_.launcher.starts.back().options.hidden);
      EXPECT_LT(IndexOf("box Success"), IndexOf("start Thunderbird.exe"));
    } else {
      EXPECT_TRUE(fake_.dialogs.boxes.empty());
      EXPECT_EQ(Starts().size(), 2u);  // the archiver and its test
    }
  }
}

TEST_F(BackupJobTest, FailedArchiverIsReportedNeverAsSuccess) {
  const std::string archive =
      "\"D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z\"";
  struct Case {
    bool start_fails;
    int exit_code;
    std::string text;
  } cases[] = {
      {false, 1,
       "Backup failed, 7-Zip ended with exit code 1 while writing " + archive +
           "."},
      {false, 2,
       "Backup failed, 7-Zip ended with exit code 2 while writing " + archive +
           "."},
      {false, 7,
       "Backup failed, 7-Zip ended with exit code 7 while writing " + archive +
           "."},
      {false, 8,
       "Backup failed, 7-Zip ended with exit code 8 while writing " + archive +
           "."},
      {true, 0,
       "Backup failed, 7-Zip could not be started to write " + archive + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fake_.fs.AddFile("C:\\app\\Backup.log", "");
    fake_.launcher.starts.clear();
    fake_.dialogs.boxes.clear();
    gui_.status_history.clear();
    fake_.trace.clear();
    SettingsFile(5, 1);
    fake_.launcher.scripts["7z.exe"] = {};
    fake_.launcher.scripts["7z.exe"].start_fails = c.start_fails;
    fake_.launcher.scripts["7z.exe"].exit_code = c.exit_code;
    WindowBackup();
    EXPECT_EQ(Log(), c.text + kStamp);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: " + c.text});
    EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(gui_.status_history.back(), "Ready");
    // The client comes back all the same, after the error box.
    EXPECT_EQ(Starts().back(), "Thunderbird.exe");
    EXPECT_LT(IndexOf("box Error"), IndexOf("start Thunderbird.exe"));
  }
}

// A cut-off archive of today, left by a run that could not clean up, is
// kept under another name before the archiver starts.
TEST_F(BackupJobTest, CutOffArchiveOfAnEarlierRunIsSetAsideFirst) {
  const std::string archive =
      "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z";
  const std::string cut =
      std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(500, '\0');
  fake_.fs.AddFile(archive, cut);
  bool aside_when_started = false;
  fake_.launcher.scripts["7z.exe"].on_start = [&] {
    aside_when_started = !fake_.fs.HasFile(archive) &&
                         fake_.fs.Content(archive + ".incomplete-1") == cut;
  };
  WindowBackup();
  EXPECT_TRUE(aside_when_started);
  EXPECT_EQ(
      Log().rfind("An unfinished backup of an earlier run was kept as \"" +
                      archive + ".incomplete-1\".",
                  0),
      0u)
      << Log();
}

// Any failure leaves the day's earlier archive byte for byte and nothing of
// the attempt: the archiver ended half-way (killed, exit code 1 as from the
// Task Manager) or warned, the test of the fresh archive failed, or the
// fresh archive could not take the day's archive's place.
TEST_F(BackupJobTest, FailureKeepsTheDaysArchiveAndLeavesNothing) {
  const std::string earlier = CompleteSevenZip("this morning's backup");
  const struct {
    const char* name;
    int add_exit;
    int test_exit;
    bool refuse_replace;
    const char* said;
  } cases[] = {
      {"archiver killed", 1, 0, false, "exit code 1 while writing"},
      {"disk full", 2, 0, false, "exit code 2 while writing"},
      {"test failed", 0, 2, false, "did not pass 7-Zip's test (exit code 2)"},
      {"replace refused", 0, 0, true, "could not take the place of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobWorld world;
    world.UseStandInArchiver();
    world.fake_.fs.AddFile(kTodaysArchive, earlier);
    world.fake_.launcher.scripts["7z.exe"].exit_code = c.add_exit;
    world.test_exit_ = c.test_exit;
    world.fake_.fs.refuse_replace = c.refuse_replace;
    const JobOutcome outcome = world.WindowBackup();
    EXPECT_EQ(outcome.end, JobEnd::kFailed);
    EXPECT_EQ(world.fake_.fs.Content(kTodaysArchive), earlier);
    EXPECT_EQ(world.fake_.fs.ListFiles("D:\\Backups\\", "*"),
              std::vector<std::string>{"Quillvault_OFFICE-PC_user1_20250307.7z"});
    ASSERT_EQ(world.fake_.dialogs.boxes.size(), 1u);
    EXPECT_NE(world.fake_.dialogs.boxes[0].text.find(c.said),
              std::string::npos)
        << world.fake_.dialogs.boxes[0].text;
    EXPECT_NE(world.Log().find(c.said), std::string::npos) << world.Log();
    EXPECT_EQ(world.Log().find("successfully"), std::string::npos);
  }
}

// A second backup of the day is a fresh archive of the profile as it is now:
// files deleted since the first one are not in it.
TEST_F(BackupJobTest, SuccessReplacesTheDaysArchiveWithTheTestedOne) {
  fake_.fs.AddFile(kTodaysArchive, CompleteSevenZip("this morning's backup"));
  fresh_bytes_ = "this afternoon's backup";
  const JobOutcome outcome = WindowBackup();
  EXPECT_TRUE(outcome.done());
  EXPECT_EQ(fake_.fs.Content(kTodaysArchive),
            CompleteSevenZip("this afternoon's backup"));
  EXPECT_EQ(fake_.fs.ListFiles("D:\\Backups\\", "*"),
            std::vector<std::string>{"Quillvault_OFFICE-PC_user1_20250307.7z"});
  // Written, tested, then put in place.
  const size_t tested = IndexOf("start 7z.exe t ");
  EXPECT_LT(IndexOf("start 7z.exe a "), tested);
  EXPECT_LT(tested, IndexOf("replace " + kFreshArchive + " -> " +
                            kTodaysArchive));
  EXPECT_LT(IndexOf("replace " + kFreshArchive), fake_.trace.size());
  // No archiver run ever waits for an answer.
  for (const RecordedStart& start : fake_.launcher.starts) {
    EXPECT_TRUE(start.options.empty_input) << start.parameters;
  }
}

// What must not be archived is refused before the client is asked to close:
// a Backup folder inside the Profile folder, and a Profile folder without
// profiles.ini; the unattended run refuses the same and fails.
TEST(BackupRefusal, FolderInsideTheProfileOrNoProfileIsAFailure) {
  const struct {
    const char* name;
    std::string folder;
    bool profile_ini;
    const char* said;
  } cases[] = {
      {"folder inside the profile", std::string(kProfile) + "\\Backups\\",
       true, "lies inside the Thunderbird folder"},
      {"folder is the profile", std::string(kProfile), true,
       "lies inside the Thunderbird folder"},
      {"profile without profiles.ini", "D:\\Backups", false,
       "holds no Thunderbird profile"},
  };
  for (const auto& c : cases) {
    for (bool unattended : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (unattended ? ", /b" : ", window"));
      JobWorld world;
      world.UseStandInArchiver();
      if (!c.profile_ini) {
        world.fake_.fs.Remove(std::string(kProfile) + "\\profiles.ini");
        world.fake_.fs.AddFile(std::string(kProfile) + "\\Mail\\x", "mail");
      }
      world.fake_.processes.executables = {"thunderbird.exe"};
      world.SettingsFile(5, 0, c.folder);
      world.app_.run.settings.bkupdir = c.folder;
      const JobOutcome outcome =
          unattended ? RunScheduledBackup(world.app_)
                     : world.WindowBackup();
      EXPECT_EQ(outcome.end, JobEnd::kFailed);
      EXPECT_NE(outcome.exit_code, 0);
      EXPECT_TRUE(world.Starts().empty() ||
                  world.Starts() == std::vector<std::string>{
                                        "taskkill /f /im thunderbird.exe"});
      EXPECT_NE(world.Log().find(c.said), std::string::npos) << world.Log();
      ASSERT_EQ(world.fake_.dialogs.boxes.size(), 1u);
      EXPECT_NE(world.fake_.dialogs.boxes[0].text.find(c.said),
                std::string::npos);
    }
  }
}

// A hand-edited BkUpDir without its trailing backslash names the folder, in
// the archive's path, retention and the log alike.
TEST(BackupFolderSetting, WithoutTrailingBackslashNamesTheSameFolder) {
  JobWorld world;
  world.UseStandInArchiver();
  world.fake_.fs.AddFolder("C:\\app\\Lang");
  world.SettingsFile(5, 0, "D:\\Backups");
  world.fake_.fs.AddFile("quillvault.prefs",
                         world.fake_.fs.Content("quillvault.prefs") +
                             "KeepBackups = 1\r\n");
  world.fake_.fs.AddFile("D:\\Backups\\Quillvault_OFFICE-PC_user1_20250301.7z",
                         "old");
  AppState app(world.fake_.platform);
  PrepareSettings(app.prefs);
  EXPECT_TRUE(RunScheduledBackup(app).done());
  EXPECT_EQ(world.Starts().at(0), "7z.exe " + kBackupParams);
  EXPECT_EQ(world.fake_.fs.ListFiles("D:\\Backups\\", "*"),
            std::vector<std::string>{"Quillvault_OFFICE-PC_user1_20250307.7z"});
  EXPECT_NE(world.Log().find("saved to \"D:\\Backups\\\""), std::string::npos)
      << world.Log();
}

// The unattended run ends the client and waits until it has gone before
// 7-Zip starts, as the window's run does.
TEST_F(UnattendedBackupTest, WaitsUntilTheClientHasGone) {
  fake_.processes.executables = {"thunderbird.exe"};
  fake_.clock.on_sleep = [&](uint32_t) {
    if (fake_.clock.sleeps.size() == 2) fake_.processes.executables.clear();
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_.clock.sleeps, (std::vector<uint32_t>{100, 100}));
  size_t last_sleep = 0;
  for (size_t i = 0; i < fake_.trace.size(); ++i) {
    if (fake_.trace[i].rfind("sleep", 0) == 0) last_sleep = i;
  }
  EXPECT_LT(IndexOf("start taskkill"), last_sleep);
  EXPECT_LT(last_sleep, IndexOf("start 7z.exe"));
}

}  // namespace
}  // namespace qv
