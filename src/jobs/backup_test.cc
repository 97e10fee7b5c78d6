#include "jobs/backup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/string_table.h"
#include "jobs/job_world_test.h"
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

// Only what the failed run itself left half-written goes.
TEST(RemoveUnfinishedArchive, RemovesOnlyWhatTheRunLeftHalfWritten) {
  const BackupInputs in{"D:\\B\\", 5, "PC", "ann", "20250307", "C:\\P"};
  const std::string archive = ArchivePath(in);
  const std::string temp = archive + ".tmp";
  const std::string complete = SevenZip(0, 10, 10);
  const std::string cut = SevenZip(0, 0, 100);
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before, after;
    bool archive_left, temp_left;
  } cases[] = {
      {"new archive cut off", {}, {{archive, cut}}, false, false},
      {"new archive complete (7-Zip warned)",
       {},
       {{archive, complete}},
       true,
       false},
      {"update ended half-way",
       {{archive, complete}},
       {{archive, complete}, {temp, cut}},
       true,
       false},
      {"cut-off archive and temporary file there before",
       {{archive, cut}, {temp, "x"}},
       {{archive, cut}, {temp, "x"}},
       true,
       true},
      {"nothing written", {}, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    for (const auto& [path, bytes] : c.before) fs.AddFile(path, bytes);
    const ArchiveFilesBefore before = NoteArchiveFiles(fs, in);
    for (const auto& [path, bytes] : c.after) fs.AddFile(path, bytes);
    RemoveUnfinishedArchive(fs, in, before);
    EXPECT_EQ(fs.HasFile(archive), c.archive_left);
    EXPECT_EQ(fs.HasFile(temp), c.temp_left);
  }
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
       "a -mmt -mx=5 -slp -y "
       "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z "
       "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
      {{"D:\\My Backups\\", 5, "OFFICE-PC", "user1", "20250307",
        "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=5 -slp -y \"D:\\My "
       "Backups\\\"Quillvault_OFFICE-PC_user1_20250307.7z "
       "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird"},
      // A blank in the user name quotes the whole archive path, one in the
      // Profile folder quotes that folder, so 7-Zip sees two items.
      {{"D:\\B\\", 0, "PC", "Ann Lee", "20250307",
        "C:\\Users\\Ann Lee\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=0 -slp -y \"D:\\B\\Quillvault_PC_Ann Lee_20250307.7z\" "
       "\"C:\\Users\\Ann Lee\\AppData\\Roaming\\Thunderbird\""},
      {{"D:\\My B\\", 0, "PC", "Ann Lee", "20250307", "P"},
       "a -mmt -mx=0 -slp -y \"D:\\My B\\Quillvault_PC_Ann Lee_20250307.7z\" "
       "P"},
      {{"D:\\B\\", 0, "MY PC", "u", "20250307", "P"},
       "a -mmt -mx=0 -slp -y \"D:\\B\\Quillvault_MY PC_u_20250307.7z\" P"},
      {{"D:\\My B\\", 0, "PC", "u", "20250307", "C:\\Users\\A B\\Thunderbird"},
       "a -mmt -mx=0 -slp -y \"D:\\My B\\\"Quillvault_PC_u_20250307.7z "
       "\"C:\\Users\\A B\\Thunderbird\""},
      {{"D:\\B\\", 0, "PC", "u", "20250307", "C:\\Users\\A B\\Thunderbird"},
       "a -mmt -mx=0 -slp -y D:\\B\\Quillvault_PC_u_20250307.7z "
       "\"C:\\Users\\A B\\Thunderbird\""},
      // Hand-edited levels pass unchanged.
      {{"D:\\B\\", 12, "PC", "u", "20250307", "P"},
       "a -mmt -mx=12 -slp -y D:\\B\\Quillvault_PC_u_20250307.7z P"},
      {{"D:\\B\\", -1, "PC", "u", "20250307", "P"},
       "a -mmt -mx=-1 -slp -y D:\\B\\Quillvault_PC_u_20250307.7z P"},
      // Missing environment variables give empty pieces.
      {{"D:\\B\\", 5, "", "user1", "20250307",
        "\\AppData\\Roaming\\Thunderbird"},
       "a -mmt -mx=5 -slp -y D:\\B\\Quillvault__user1_20250307.7z "
       "\\AppData\\Roaming\\Thunderbird"},
      // A folder without its trailing separator is used as it stands.
      {{"D:\\B", 5, "PC", "u", "20250307", "P"},
       "a -mmt -mx=5 -slp -y D:\\BQuillvault_PC_u_20250307.7z P"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackupParameters(c.in), c.expected);
  }
}

TEST(ArchiveDate, EightDigitsYearFirst) {
  EXPECT_EQ(ArchiveDate({2025, 3, 7, 23, 59, 59}), "20250307");
  EXPECT_EQ(ArchiveDate({2026, 12, 31, 0, 0, 0}), "20261231");
}

const std::string kTodaysArchive =
    "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z";
const std::string kBackupParams =
    "a -mmt -mx=5 -slp -y " + kTodaysArchive +
    " C:\\Users\\user1\\AppData\\Roaming\\Thunderbird";

// ---------------------------------------------------------------------------
// The unattended backup.

class UnattendedBackupTest : public ::testing::Test, public JobWorld {
 protected:
  UnattendedBackupTest() { fake_.fs.AddFolder("C:\\app\\Lang"); }
  // A fresh run's state, as the start-up leaves it.
  int Run() {
    AppState app(fake_.platform);
    PrepareSettings(app.prefs);
    return ExitCodeOf(RunUnattendedBackup(app));
  }
  static int ExitCodeOf(const JobOutcome& outcome) {
    return outcome.done() ? 0 : outcome.exit_code;
  }
  const std::string archive_ = kTodaysArchive;
  const std::string params_ = kBackupParams;
};

TEST_F(UnattendedBackupTest, RunningClientIsEndedBeforeTheArchiverRuns) {
  fake_.windows.titles = {"Inbox - Mozilla Thunderbird"};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Starts(),
            (std::vector<std::string>{"taskkill /f /im thunderbird.exe",
                                      "7z.exe " + params_}));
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
  EXPECT_EQ(Starts(), std::vector<std::string>{"7z.exe " + params_});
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
  EXPECT_EQ(IndexOf("replace", language_written + 1), fake_.trace.size());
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
  fake_.windows.titles = {"thunderbird"};
  // Not 0: the Task Scheduler would list a run that saved nothing as a
  // success.
  EXPECT_EQ(Run(), kExitNoBackupFolder);
  // The client was ended and is not started again; no archiver ran.
  EXPECT_EQ(Starts(),
            std::vector<std::string>{"taskkill /f /im thunderbird.exe"});
  EXPECT_EQ(Log(), "No backup path defined. 03/07/2025 14:05:09\r\n");
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(fake_.dialogs.boxes[0].text, "Thunderbird path not found!!!");
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
}

TEST_F(UnattendedBackupTest, ReopenTBOneRestartsTheClientAnyOtherValueDoesNot) {
  for (int reopen : {1, 2, 0}) {
    fake_.launcher.starts.clear();
    SettingsFile(5, reopen, "D:\\Backups\\");
    EXPECT_EQ(Run(), 0);
    const bool restarted = Starts().back() == "thunderbird.exe";
    EXPECT_EQ(restarted, reopen == 1) << reopen;
    if (restarted) {
      EXPECT_FALSE(fake_.launcher.starts.back().options.hidden);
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
    // The job ended nothing here, but ReopenTB 1 still restarts the client.
    EXPECT_EQ(Starts().back(), "thunderbird.exe");
  }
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
    seven.on_start = [this] { fake_.fs.AddFile(archive_, "new"); };
    Run();
    const std::vector<std::string> left =
        fake_.fs.ListFiles("D:\\Backups\\", "*");
    if (code != 0) {
      // The older archives and the foreign one stay; the half-written new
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
  RunBackup(app_, gui_);
  EXPECT_EQ(Starts(), std::vector<std::string>{"7z.exe " + params_});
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
  RunBackup(app_, gui_);
  std::vector<std::string> expected = {"Creating backup"};
  for (const auto& s : Dots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}))
    expected.push_back(s);
  expected.push_back("Ready");
  EXPECT_EQ(gui_.status_history, expected);
  EXPECT_EQ(app_.run.dot_count, 1);

  gui_.status_history.clear();
  Ticks(3);
  RunBackup(app_, gui_);
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup.",
                                      "Creating backup..", "Creating backup...",
                                      "Ready"}));
  EXPECT_EQ(app_.run.dot_count, 4);
  EXPECT_NE(Log().find("successfully"), std::string::npos);
}

TEST_F(BackupJobTest, TickAfterTheArchiverEndedShowsReadyAndEndsTheWait) {
  fake_.launcher.scripts["7z.exe"].running_polls = 1;
  Ticks(3);
  RunBackup(app_, gui_);
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup",
                                      "Ready", "Ready"}));
  EXPECT_EQ(gui_.events.size(), 1u);  // the third tick was never fetched
  EXPECT_EQ(app_.run.dot_count, 1);
}

TEST_F(BackupJobTest, WaitSleepsOnTheArchiverAndDropsEveryOtherEvent) {
  ArchiverRunsLong();
  gui_.events = {
      MakeEvent(EventKind::kControl, Control::ButtonCreateBackup),
      MakeEvent(EventKind::kMenu, Control::kCount, MenuItem::Restore),
      MakeEvent(EventKind::kMenu, Control::kCount, MenuItem::QuitApp),
      MakeEvent(EventKind::kTray),
      MakeEvent(EventKind::kClose),
      MakeEvent(EventKind::kTaskbarCreated),
      MakeEvent(EventKind::kTimer),
      MakeEvent(EventKind::kControl, Control::ButtonRestore),
      MakeEvent(EventKind::kProgramEnded)};
  std::vector<bool> with_program;
  gui_.on_wait = [&](uint32_t, Program* program) {
    with_program.push_back(program != nullptr);
  };
  RunBackup(app_, gui_);
  EXPECT_TRUE(gui_.events.empty());
  EXPECT_EQ(gui_.dry_waits, 0);
  EXPECT_EQ(gui_.wait_timeouts, std::vector<uint32_t>(9, kWaitForever));
  EXPECT_EQ(with_program, std::vector<bool>(9, true));
  // Only the archiver ran; nothing was shown, hidden or asked.
  EXPECT_EQ(Starts().size(), 1u);
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_TRUE(gui_.dialog_calls.empty());
  EXPECT_FALSE(gui_.tray_present);
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup",
                                      "Ready"}));
}

TEST_F(BackupJobTest, NoToTheQuestionWritesOneLineAndNothingElse) {
  fake_.processes.executables = {"C:\\Program Files\\Mozilla\\thunderbird.EXE"};
  fake_.dialogs.answers = {BoxAnswer::kNo};
  RunBackup(app_, gui_);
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
  RunBackup(app_, gui_);
  EXPECT_EQ(Starts(),
            (std::vector<std::string>{"taskkill /f /im thunderbird.exe",
                                      "7z.exe " + params_}));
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
  RunBackup(app_, gui_);
  uint32_t total = 0;
  for (uint32_t ms : fake_.clock.sleeps) total += ms;
  EXPECT_EQ(total, 500u + 10000u);
  EXPECT_EQ(Starts().back(), "7z.exe " + params_);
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
    RunBackup(app_, gui_);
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
      EXPECT_EQ(Starts().size(), 1u);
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
    RunBackup(app_, gui_);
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
  RunBackup(app_, gui_);
  EXPECT_TRUE(aside_when_started);
  EXPECT_EQ(
      Log().rfind("An unfinished backup of an earlier run was kept as \"" +
                      archive + ".incomplete-1\".",
                  0),
      0u)
      << Log();
}

// An archiver ended half-way (killed, exit code 1 as from the Task Manager)
// leaves a new archive cut off; it goes, and the failure is reported.
TEST_F(BackupJobTest, ArchiveCutOffByAFailedRunIsRemoved) {
  const std::string archive =
      "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z";
  FakeProgramScript& seven = fake_.launcher.scripts["7z.exe"];
  seven.exit_code = 1;
  seven.on_start = [&] {
    fake_.fs.AddFile(
        archive, std::string("7z\xBC\xAF\x27\x1C") + std::string(500, '\0'));
  };
  RunBackup(app_, gui_);
  EXPECT_FALSE(fake_.fs.HasFile(archive));
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_NE(fake_.dialogs.boxes[0].text.find("exit code 1"), std::string::npos);
}


}  // namespace
}  // namespace qv
