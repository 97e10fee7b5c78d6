#include "jobs/interactive_jobs.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "jobs/restore.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

constexpr char kStamp[] = " 03/07/2025 14:05:09\r\n";
constexpr char kRoaming[] = "C:\\Users\\user1\\AppData\\Roaming";
constexpr char kProfile[] = "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird";
constexpr char kArchive[] = "D:\\Backups\\x.7z";

Event MakeEvent(EventKind kind, Control control = Control::kCount,
                MenuItem item = MenuItem::kCount) {
  Event e;
  e.kind = kind;
  e.control = control;
  e.item = item;
  return e;
}

// The fakes of one job run, with the settings, the environment and the
// folders of user1 on OFFICE-PC.
struct JobWorld {
  JobWorld() : app_(fake_.platform) {
    fake_.env.vars = {{"COMPUTERNAME", "OFFICE-PC"},
                      {"USERNAME", "user1"},
                      {"USERPROFILE", "C:\\Users\\user1"}};
    app_.strings.BuildDefaults();
    app_.backup_folder_path = "D:\\Backups\\";
    app_.profile_folder_path = kProfile;
    Settings(5, 0);
    gui_.trace = &fake_.trace;
    // A wait on the archiver ends when the script runs out; a drain ends
    // with "no event".
    gui_.on_wait = [this](uint32_t, Program* program) {
      waited_on_program_ = program != nullptr;
    };
    gui_.on_dry = [this] {
      gui_.events.push_back(MakeEvent(
          waited_on_program_ ? EventKind::kProgramEnded : EventKind::kNone));
    };
  }
  void Settings(int level, int reopen) {
    fake_.fs.AddFile(
        "quillvault.prefs",
        "\xEF\xBB\xBF\r\nBkUpDir = D:\\Backups\\\r\nCompression = " +
            std::to_string(level) + "\r\nReopenTB = " + std::to_string(reopen) +
            "\r\nLanguage = 1\r\n");
  }
  std::vector<std::string> Starts() const {
    std::vector<std::string> out;
    for (const auto& s : fake_.launcher.starts) {
      out.push_back(s.file + (s.parameters.empty() ? "" : " " + s.parameters));
    }
    return out;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : fake_.dialogs.boxes)
      out.push_back(b.title + ": " + b.text);
    return out;
  }
  size_t IndexOf(const std::string& prefix) const {
    for (size_t i = 0; i < fake_.trace.size(); ++i) {
      if (fake_.trace[i].rfind(prefix, 0) == 0) return i;
    }
    return fake_.trace.size();
  }
  std::string Log() const { return fake_.fs.Content("C:\\app\\Backup.log"); }

  FakePlatform fake_;
  AppState app_;
  FakeGui gui_;
  bool waited_on_program_ = false;
};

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
  const std::string params_ =
      "a -mmt -mx=5 -slp -y "
      "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z "
      "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird";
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
  EXPECT_EQ(app_.dot_count, 0);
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
  EXPECT_EQ(app_.dot_count, 1);

  gui_.status_history.clear();
  Ticks(3);
  RunBackup(app_, gui_);
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Creating backup", "Creating backup.",
                                      "Creating backup..", "Creating backup...",
                                      "Ready"}));
  EXPECT_EQ(app_.dot_count, 4);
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
  EXPECT_EQ(app_.dot_count, 1);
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
    Settings(5, 0);
    fake_.launcher.scripts["7z.exe"].on_start = [&] {
      Settings(5, c.reopen_during_run);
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
    Settings(5, 1);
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

// ---------------------------------------------------------------------------
// The restore.

struct RestoreWorld : JobWorld {
  RestoreWorld() {
    fake_.fs.AddFolder(kRoaming);
    fake_.fs.AddFolder(kProfile);
    fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini", "old ini");
    fake_.fs.AddFolder(std::string(kProfile) + "\\Profiles");
    fake_.fs.AddFile(std::string(kProfile) + "\\Profiles\\a\\Inbox",
                     "old mail");
    fake_.fs.AddFile(archive_, "7z archive");
    gui_.file_answers = {archive_};
    // The stand-in archiver extracts `archive_files_` below its -o folder.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      const size_t from = start.parameters.find("-o") + 2;
      std::string out =
          start.parameters.substr(from, start.parameters.find(" -y ") - from);
      if (!out.empty() && out[0] == '"') out = out.substr(1, out.size() - 2);
      for (const auto& [path, content] : archive_files_) {
        const std::string full = out + "\\" + path;
        for (size_t s = out.size() + 1;
             (s = full.find('\\', s)) != std::string::npos; ++s) {
          fake_.fs.AddFolder(full.substr(0, s));
        }
        fake_.fs.AddFile(full, content);
      }
    };
    before_ = Tree(kProfile);
  }
  /// Every node below `root`: relative key -> content, "<folder>" for one.
  std::map<std::string, std::string> Tree(const std::string& root) const {
    const std::string key = fake_.fs.Key(root) + "\\";
    std::map<std::string, std::string> out;
    for (const auto& [k, node] : fake_.fs.nodes_) {
      if (k.rfind(key, 0) == 0) {
        out[k.substr(key.size())] = node.folder ? "<folder>" : node.content;
      }
    }
    return out;
  }
  /// The names directly in the restore destination.
  std::set<std::string> InRoaming() const {
    std::set<std::string> names;
    for (const auto& [path, content] : Tree(kRoaming)) {
      names.insert(path.substr(0, path.find('\\')));
    }
    return names;
  }
  const std::string archive_ = kArchive;
  std::map<std::string, std::string> archive_files_ = {
      {"Thunderbird\\profiles.ini", "new ini"},
      {"Thunderbird\\Profiles\\b\\Inbox", "new mail"},
      {"Thunderbird\\Profiles\\b\\empty", ""}};
  std::map<std::string, std::string> before_;
};

class RestoreJobTest : public ::testing::Test, public RestoreWorld {};

TEST(RestoreJob, EveryRowOfThePathTable) {
  const std::string quest =
      "Restore: Are you sure you wish to restore from a backup?";
  const std::string warning =
      "Warning: This will overwrite your current Thunderbird Data. Are you "
      "sure you wish to continue?";
  const std::string cancelled =
      "Cancelled: Your restore request has been cancelled.";
  struct Case {
    const char* path;
    bool client_running;
    std::deque<BoxAnswer> answers;
    std::string chosen;
    std::vector<std::string> boxes;
    std::string log;
    std::vector<std::string> status;
    bool restored;
  } cases[] = {
      {"client running",
       true,
       {},
       kArchive,
       {"Error: Thunderbird must be closed before restoring data."},
       "Restore failed, Thunderbird was not closed.",
       {},
       false},
      {"no to the first question",
       false,
       {BoxAnswer::kNo},
       kArchive,
       {quest, cancelled},
       "",
       {},
       false},
      {"dialog cancelled", false, {}, "", {quest}, "", {}, false},
      {"no to the second question",
       false,
       {BoxAnswer::kYes, BoxAnswer::kNo},
       kArchive,
       {quest, warning, cancelled},
       "",
       {},
       false},
      {"carried out",
       false,
       {},
       kArchive,
       {quest, warning, "Success: Restore Completed"},
       "Restore Successful.",
       {"Please Wait.....restoring data", "Ready"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RestoreWorld fresh;
    fresh.fake_.processes.executables = {};
    if (c.client_running)
      fresh.fake_.processes.executables = {"THUNDERBIRD.exe"};
    fresh.fake_.dialogs.answers = c.answers;
    fresh.gui_.file_answers = {c.chosen};
    RunRestore(fresh.app_, fresh.gui_);
    EXPECT_EQ(fresh.Boxes(), c.boxes);
    EXPECT_EQ(fresh.Log(), c.log.empty() ? "" : c.log + kStamp);
    EXPECT_EQ(fresh.gui_.status_history, c.status);
    EXPECT_EQ(fresh.fake_.launcher.starts.size(), c.restored ? 1u : 0u);
    EXPECT_EQ(fresh.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
    if (c.restored) {
      EXPECT_EQ(fresh.Tree(kProfile), (std::map<std::string, std::string>{
                                          {"PROFILES.INI", "new ini"},
                                          {"PROFILES", "<folder>"},
                                          {"PROFILES\\B", "<folder>"},
                                          {"PROFILES\\B\\INBOX", "new mail"},
                                          {"PROFILES\\B\\EMPTY", ""}}));
    } else {
      EXPECT_EQ(fresh.Tree(kProfile), fresh.before_);
    }
  }
}

TEST_F(RestoreJobTest, AsksWithTheRightIconsAndOffersOnlySevenZipArchives) {
  fake_.dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kNo};
  gui_.file_answers = {archive_};
  RunRestore(app_, gui_);
  ASSERT_EQ(fake_.dialogs.boxes.size(), 3u);
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kQuestion);
  EXPECT_EQ(fake_.dialogs.boxes[0].buttons, BoxButtons::kYesNo);
  EXPECT_EQ(fake_.dialogs.boxes[1].icon, BoxIcon::kWarning);
  EXPECT_EQ(fake_.dialogs.boxes[1].buttons, BoxButtons::kYesNo);
  EXPECT_EQ(fake_.dialogs.boxes[2].icon, BoxIcon::kInformation);
  ASSERT_EQ(gui_.dialog_calls.size(), 1u);
  const auto& dialog = gui_.dialog_calls[0];
  EXPECT_EQ(dialog.kind, "open");
  EXPECT_EQ(dialog.title, "Select backup to restore:");
  EXPECT_EQ(dialog.folder, "D:\\Backups\\");
  EXPECT_EQ(dialog.filter, "7-Zip (*.7z)");
  EXPECT_EQ(dialog.pattern, "*.7z");

  // Without a Backup folder the dialog starts nowhere in particular.
  app_.backup_folder_path.clear();
  RunRestore(app_, gui_);
  ASSERT_EQ(gui_.dialog_calls.size(), 2u);
  EXPECT_EQ(gui_.dialog_calls[1].folder, "");
}

TEST_F(RestoreJobTest, ExtractsBesideTheProfileAndDropsQueuedEvents) {
  fake_.env.vars["USERPROFILE"] = "C:\\Users\\John Smith";
  fake_.fs.AddFolder("C:\\Users\\John Smith\\AppData\\Roaming");
  gui_.file_answers = {"D:\\My Backups\\x.7z"};
  fake_.fs.AddFile("D:\\My Backups\\x.7z", "7z archive");
  gui_.events = {MakeEvent(EventKind::kControl, Control::ButtonRestore),
                 MakeEvent(EventKind::kMenu, Control::kCount, MenuItem::Backup),
                 MakeEvent(EventKind::kClose)};
  RunRestore(app_, gui_);
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  const RecordedStart& start = fake_.launcher.starts[0];
  EXPECT_EQ(start.file, "7z.exe");
  EXPECT_EQ(start.parameters,
            "x -o\"C:\\Users\\John Smith\\AppData\\Roaming\\Thunderbird."
            "restore-1\" -y \"D:\\My Backups\\x.7z\"");
  EXPECT_EQ(start.folder, "");
  EXPECT_TRUE(start.options.hidden);
  EXPECT_TRUE(start.options.wait);
  EXPECT_TRUE(start.options.keep_handle);
  // The queued events were fetched without waiting, and none was acted on.
  EXPECT_TRUE(gui_.events.empty());
  EXPECT_EQ(gui_.wait_timeouts, std::vector<uint32_t>(4, 0));
  EXPECT_EQ(gui_.dry_waits, 0);
  EXPECT_EQ(Boxes().back(), "Success: Restore Completed");
  EXPECT_EQ(
      fake_.fs.Content("C:\\Users\\John Smith\\AppData\\Roaming\\Thunderbird\\"
                       "profiles.ini"),
      "new ini");
}

TEST_F(RestoreJobTest, MissingProfileFolderIsSimplyRestored) {
  fake_.fs.RemoveTree(kProfile);
  ASSERT_TRUE(Tree(kProfile).empty());
  RunRestore(app_, gui_);
  EXPECT_EQ(Boxes().back(), "Success: Restore Completed");
  EXPECT_EQ(fake_.fs.Content(std::string(kProfile) + "\\Profiles\\b\\Inbox"),
            "new mail");
  EXPECT_EQ(InRoaming(), std::set<std::string>{"THUNDERBIRD"});
}

// The platform refuses both the swap and the renaming back: the old profile
// is kept whole under its other name, and the box and the log say where,
// never that nothing changed.
TEST(RestoreJob, ProfileThatCannotBePutBackIsKeptAndNamed) {
  RestoreWorld t;
  t.fake_.fs.refused_renames = {2, 3};
  RunRestore(t.app_, t.gui_);
  const std::string aside = std::string(kProfile) + ".replaced-1";
  EXPECT_EQ(t.Tree(aside), t.before_);
  EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD.REPLACED-1"});
  const std::string reason =
      "Your Thunderbird data could not be put back and is now in \"" + aside +
      "\". Rename that folder to \"" + kProfile +
      "\" before you start Thunderbird.";
  EXPECT_EQ(t.Boxes().back(), "Error: " + reason);
  EXPECT_EQ(t.Log(), "Restore failed: " + reason + kStamp);
}

TEST(RestoreJob, EachFailureLeavesTheProfileAsItWas) {
  const std::string archive = "\"D:\\Backups\\x.7z\"";
  const std::string profile = std::string("\"") + kProfile + "\"";
  struct Case {
    const char* name;
    std::function<void(RestoreWorld&)> arrange;
    std::string reason;
    size_t renames;
  } cases[] = {
      {"exit code 2 after a partial extraction",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].exit_code = 2;
       },
       "7-Zip ended with exit code 2 while extracting " + archive + ".", 0},
      {"exit code 1 (warnings)",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].exit_code = 1;
       },
       "7-Zip ended with exit code 1 while extracting " + archive + ".", 0},
      {"archiver cannot start",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].start_fails = true;
       },
       "7-Zip could not be started to extract " + archive + ".", 0},
      {"archive of some other folder",
       [](RestoreWorld& t) {
         t.archive_files_ = {{"Documents\\letter.txt", "x"},
                             {"Thunderbird.txt", "x"}};
       },
       "The archive " + archive +
           " does not hold a Thunderbird folder at its top level.",
       0},
      {"first rename refused",
       [](RestoreWorld& t) { t.fake_.fs.refused_renames = {1}; },
       "The folder " + profile + " could not be replaced.", 1},
      {"second rename refused",
       [](RestoreWorld& t) { t.fake_.fs.refused_renames = {2}; },
       "The folder " + profile + " could not be replaced.", 3},
      {"staging folder cannot be made",
       [](RestoreWorld& t) { t.fake_.fs.unwritable_folders = {kRoaming}; },
       "The folder " + profile + " could not be replaced.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreWorld t;
    c.arrange(t);
    RunRestore(t.app_, t.gui_);
    EXPECT_EQ(t.Tree(kProfile), t.before_);
    EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
    EXPECT_EQ(t.fake_.fs.renames.size(), c.renames);
    EXPECT_EQ(
        t.Boxes().back(),
        "Error: " + c.reason + " Your Thunderbird data has not been changed.");
    EXPECT_EQ(t.fake_.dialogs.boxes.back().icon, BoxIcon::kError);
    EXPECT_EQ(t.Log(), "Restore failed, Thunderbird data not changed: " +
                           c.reason + kStamp);
    EXPECT_EQ(
        t.gui_.status_history,
        (std::vector<std::string>{"Please Wait.....restoring data", "Ready"}));
  }
}

TEST_F(RestoreJobTest, HeldProfileFileStopsTheRestoreBeforeAnyRename) {
  const std::string inbox = std::string(kProfile) + "\\Profiles\\a\\Inbox";
  std::unique_ptr<File> held = fake_.fs.Open(inbox, OpenMode::kReadShareRead);
  ASSERT_NE(held, nullptr);
  RunRestore(app_, gui_);
  EXPECT_TRUE(fake_.fs.renames.empty());
  EXPECT_EQ(Tree(kProfile), before_);
  EXPECT_EQ(InRoaming(), std::set<std::string>{"THUNDERBIRD"});
  const std::string reason =
      "The file \"" + inbox + "\" is in use by another program.";
  EXPECT_EQ(Boxes().back(), "Error: " + reason +
                                " Your Thunderbird data has not been changed.");
  EXPECT_EQ(Log(),
            "Restore failed, Thunderbird data not changed: " + reason + kStamp);
}

TEST(RestoreParameters, QuoteEachPathThatHoldsABlank) {
  EXPECT_EQ(RestoreParameters("C:\\U\\x\\T.restore-1", "D:\\B\\x.7z"),
            "x -oC:\\U\\x\\T.restore-1 -y D:\\B\\x.7z");
  EXPECT_EQ(RestoreParameters("C:\\U\\x y\\T.restore-1", "D:\\B\\x.7z"),
            "x -o\"C:\\U\\x y\\T.restore-1\" -y D:\\B\\x.7z");
  EXPECT_EQ(RestoreParameters("C:\\U\\x\\T.restore-1", "D:\\My B\\x.7z"),
            "x -oC:\\U\\x\\T.restore-1 -y \"D:\\My B\\x.7z\"");
}

}  // namespace
}  // namespace qv
