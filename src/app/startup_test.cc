/*
 * Tests RunStartup against a fake platform. Each test arranges files, environment variables,
 * existing mutexes and scripted programs in a FakePlatform, sets a command line, runs the start-up
 * sequence, and then checks the exit code, the trace of platform calls, the boxes shown and what
 * the recording shell was handed. The fixture gives every test a profile folder holding an empty
 * profiles.ini and a Lang folder beside the program, and it makes the fake archiver write the
 * archive its add command names. Checks of step order compare trace positions found by prefix.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "jobs/backup.h"
#include "jobs/job_world_test.h"
#include "jobs/restore_journal.h"
#include "app/setup_steps.h"
#include "platform/fake/fake_platform.h"
#include "schedule/task_listing_test.h"

namespace qv {
namespace {

// Stands in for the window. It counts its runs and copies the profile folder, the profile-present
// flag and the notice as they are when control reaches it, so a test can see what start-up left
// for the window.
class RecordingShell : public InteractiveShell {
 public:
  void Run(AppState& app) override {
    ++runs;
    profile = app.run.profile_folder;
    profile_present = app.run.profile_present;
    notice = app.run.notice;
  }
  int runs = 0;
  bool profile_present = false;
  std::string profile;
  std::string notice;
};

class StartupTest : public ::testing::Test {
 protected:
  // USERPROFILE makes the profile folder resolve under the fake user's roaming folder, which
  // exists here. The Lang folder keeps the missing-language box out of tests that do not look for
  // it.
  StartupTest() {
    fake_.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    fake_.fs.AddFolder("C:\\Users\\ann\\AppData\\Roaming\\Thunderbird");
    fake_.fs.AddFile(
        "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\\profiles.ini", "");
    fake_.fs.AddFolder("C:\\app\\Lang");
    WriteArchives(fake_);
  }
  // 7-Zip's add command writes the archive it names.
  static void WriteArchives(FakePlatform& fake) {
    // The callback holds the platform by reference, so it must not outlive `fake`. The archive
    // path is the second-to-last word of the parameters, so parameters ending in "D:\B\x.zip C:\p"
    // add D:\B\x.zip.
    fake.launcher.on_start = [&fake](const RecordedStart& start) {
      const std::vector<std::string> words = CommandWords(start.parameters);
      if (start.file == "7z.exe" && words.at(0) == "a") {
        fake.fs.AddFile(words.at(words.size() - 2), "archive");
      }
    };
  }
  // Each call builds a fresh AppState on the same fake. Files, trace and mutexes therefore carry
  // over between calls in one test, and the shared shell keeps counting runs.
  int Start(const std::string& command_line) {
    fake_.system.command_line = command_line;
    AppState app(fake_.platform);
    return RunStartup(app, &shell_);
  }
  // Gives the position of the first trace entry that starts with `prefix`, or the trace size when
  // there is none. A missing step therefore sorts after every step that was traced.
  size_t IndexOf(const std::string& prefix) const {
    auto it = std::find_if(
        fake_.trace.begin(), fake_.trace.end(),
        [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    return static_cast<size_t>(it - fake_.trace.begin());
  }
  bool Traced(const std::string& prefix) const {
    return IndexOf(prefix) < fake_.trace.size();
  }

  FakePlatform fake_;
  RecordingShell shell_;
};

// A restore cut off right after the old profile was set aside: a start of
// the window puts it back before the window looks at the profile, and the
// window is told what to say.
TEST_F(StartupTest, InteractiveStartFinishesACutOffRestoreFirst) {
  const std::string profile = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";
  // The journal names the profile, where the restored copy waits and where the old profile was set
  // aside, plus a scratch folder to delete.
  RestoreJournal journal;
  journal.places = {{profile, profile + ".restore-1\\Thunderbird",
                     profile + ".replaced-1"}};
  journal.scratch = {profile + ".restore-1"};
  AddTree(fake_.fs, profile + ".restore-1\\Thunderbird\\profiles.ini", "new");
  // Moving the profile away leaves the state of a cut right after setting it aside. The old empty
  // profiles.ini now sits in .replaced-1.
  ASSERT_TRUE(fake_.fs.Rename(profile, profile + ".replaced-1"));
  ASSERT_TRUE(WriteJournal(fake_.fs, profile + kJournalSuffix, journal));
  EXPECT_EQ(Start("quillvault.exe"), 0);
  EXPECT_TRUE(shell_.profile_present);
  // Empty content rather than "new" shows that the old profile was put back and the restored copy
  // was not used.
  EXPECT_EQ(fake_.fs.Content(profile + "\\profiles.ini"), "");
  EXPECT_NE(shell_.notice.find("was undone"), std::string::npos)
      << shell_.notice;
  // After recovery, neither the scratch folder nor the journal remains.
  EXPECT_EQ(fake_.fs.Stat(profile + ".restore-1"), PathKind::kNone);
  EXPECT_EQ(fake_.fs.Stat(profile + kJournalSuffix), PathKind::kNone);
}

TEST_F(StartupTest, InteractiveStartRunsTheStepsInOrder) {
  EXPECT_EQ(Start("quillvault.exe"), 0);
  ASSERT_FALSE(fake_.trace.empty());
  EXPECT_EQ(fake_.trace.front(), "register TaskbarCreated");
  const size_t prefs = IndexOf("open-write quillvault.prefs");
  const size_t archiver = IndexOf("open-write 7z.exe");
  const size_t mutex = IndexOf("mutex Quillvault");
  // The Settings file is written before the archiver is laid out, and both happen before the
  // single-instance mutex is taken.
  EXPECT_LT(prefs, archiver);
  EXPECT_LT(archiver, mutex);
  EXPECT_LT(mutex, fake_.trace.size());
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_EQ(shell_.runs, 1);
  EXPECT_EQ(shell_.profile, "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird");
  EXPECT_TRUE(fake_.fs.HasFile("C:\\app\\quillvault.prefs"));
  EXPECT_TRUE(fake_.fs.HasFile("C:\\app\\7z.dll"));
}

TEST_F(StartupTest, UnattendedSwitchSkipsTheInteractiveSteps) {
  // These are three spellings of the switch, one of them a quoted first parameter. Each ends with
  // kExitNoBackupFolder, because the fixture's settings name no Backup folder, and none takes the
  // mutex.
  for (const char* line : {"q.exe /b", "q.exe /backup", "q.exe \"/b x\""}) {
    fake_.trace.clear();
    EXPECT_EQ(Start(line), kExitNoBackupFolder) << line;
    EXPECT_FALSE(Traced("mutex")) << line;
    // The archiver was either written during this run or is already there from an earlier
    // iteration.
    EXPECT_TRUE(Traced("open-write 7z.exe") || fake_.fs.HasFile("7z.exe"))
        << line;
  }
  EXPECT_EQ(shell_.runs, 0);
}

TEST_F(StartupTest, OtherFirstParametersStartInteractively) {
  // These cover other letter case, the switch not placed first, a dash instead of a slash, and a
  // bare slash. Each one opens the window.
  for (const char* line : {"q.exe /B", "q.exe x /b", "q.exe -b", "q.exe /"}) {
    // Without this, the mutex left by the previous iteration would make each later start look like
    // a second instance.
    fake_.system.existing_mutexes.clear();  // the previous run has ended
    EXPECT_EQ(Start(line), 0) << line;
  }
  EXPECT_EQ(shell_.runs, 4);
}

// A second start hands over to the running window and ends quietly, also
// when that window appears only after a few tries.
TEST_F(StartupTest, SecondStartBringsTheRunningWindowForward) {
  // In one pass the first show request succeeds; in the other, the third does. There is one
  // request per answer and one sleep between consecutive tries.
  for (const std::deque<bool>& answers :
       {std::deque<bool>{true}, std::deque<bool>{false, false, true}}) {
    fake_.system.existing_mutexes = {"Quillvault"};
    fake_.system.show_answers = answers;
    fake_.system.show_requests = 0;
    fake_.clock.sleeps.clear();
    EXPECT_EQ(Start("q.exe"), 0);
    EXPECT_TRUE(fake_.dialogs.boxes.empty());
    EXPECT_EQ(fake_.system.show_requests, static_cast<int>(answers.size()));
    EXPECT_EQ(fake_.clock.sleeps.size(), answers.size() - 1);
  }
  EXPECT_EQ(shell_.runs, 0);
}

// The box is left for a first instance whose window cannot be reached.
TEST_F(StartupTest, UnreachableFirstInstanceShowsAppRunningAndEndsWithZero) {
  // Here no show request reaches the window, so start-up keeps retrying before it falls back to
  // the box.
  fake_.system.existing_mutexes.insert("Quillvault");
  EXPECT_EQ(Start("q.exe"), 0);
  EXPECT_GT(fake_.system.show_requests, 1);
  // The sleeps between tries must add up to between one and five seconds.
  uint32_t waited = 0;
  for (uint32_t ms : fake_.clock.sleeps) waited += ms;
  EXPECT_GE(waited, 1000u);  // long enough for a window being built
  EXPECT_LE(waited, 5000u);  // short enough not to look hung
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(
      fake_.dialogs.boxes[0].text,
      "Application is already running!!! Please check the system tray!!!");
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(shell_.runs, 0);
}

// A new computer: the window opens, for a restore.
TEST_F(StartupTest, MissingProfileOpensTheWindowAllTheSame) {
  // Without the profile folder the window still opens, with profile_present false and the expected
  // path. The Settings file, the archiver and the mutex are handled as usual.
  fake_.fs.Remove("C:\\Users\\ann\\AppData\\Roaming\\Thunderbird");
  EXPECT_EQ(Start("q.exe"), 0);
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_EQ(shell_.runs, 1);
  EXPECT_FALSE(shell_.profile_present);
  EXPECT_EQ(shell_.profile,
            "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird");
  EXPECT_TRUE(fake_.fs.HasFile("quillvault.prefs"));
  EXPECT_TRUE(fake_.fs.HasFile("7z.exe"));
  EXPECT_TRUE(Traced("mutex Quillvault"));
}

TEST_F(StartupTest, AFileAtTheProfilePathPassesTheCheck) {
  // A plain file where the profile folder belongs does not stop the window from opening.
  fake_.fs.Remove("C:\\Users\\ann\\AppData\\Roaming\\Thunderbird");
  fake_.fs.AddFile("C:\\Users\\ann\\AppData\\Roaming\\Thunderbird", "");
  EXPECT_EQ(Start("q.exe"), 0);
  EXPECT_EQ(shell_.runs, 1);
}

TEST_F(StartupTest, MissingLangFolderWarnsAndGoesOn) {
  fake_.fs.Remove("C:\\app\\Lang");
  EXPECT_EQ(Start("q.exe"), 0);
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].text,
            "Language folder missing, defaulting to English.");
  EXPECT_EQ(shell_.runs, 1);
}

TEST_F(StartupTest, ExistingSettingsAreReadNotRewritten) {
  // A Settings file that is already there keeps its exact bytes, because start-up only reads it.
  const std::string prefs =
      "\xEF\xBB\xBF\r\nLanguage = 1\r\nBkUpDir = D:\\B\\\r\n";
  fake_.fs.AddFile("quillvault.prefs", prefs);
  EXPECT_EQ(Start("q.exe"), 0);
  EXPECT_EQ(fake_.fs.Content("quillvault.prefs"), prefs);
}

// The Task Scheduler starts the program in the system folder.
TEST_F(StartupTest, UnattendedRunFromAFolderWithoutSettingsMovesToTheProgram) {
  // The Settings file exists only beside the program, and the run starts in the system folder, so
  // the unattended run has to move.
  fake_.fs.AddFile("C:\\app\\quillvault.prefs",
                   "\xEF\xBB\xBF\r\nBkUpDir = D:\\B\\\r\n");
  fake_.fs.AddFolder("C:\\Windows\\system32");
  fake_.env.current_directory = "C:\\Windows\\system32\\";
  fake_.env.program_folder = "C:\\app\\";
  EXPECT_EQ(Start("C:\\app\\quillvault.exe /b"), 0);
  // The folder is chosen before any file is opened.
  const size_t chdir = IndexOf("chdir C:\\app\\");
  ASSERT_LT(chdir, fake_.trace.size());
  for (size_t i = 0; i < chdir; ++i) {
    EXPECT_EQ(fake_.trace[i].rfind("open", 0), std::string::npos)
        << fake_.trace[i];
  }
  // The archiver and the log land beside the program, and nothing is made in the system folder.
  EXPECT_TRUE(fake_.fs.HasFile("C:\\app\\7z.exe"));
  EXPECT_TRUE(fake_.fs.HasFile("C:\\app\\Backup.log"));
  EXPECT_FALSE(fake_.fs.HasFile("C:\\Windows\\system32\\quillvault.prefs"));
  EXPECT_FALSE(fake_.fs.HasFile("C:\\Windows\\system32\\7z.exe"));
  EXPECT_FALSE(fake_.fs.HasFile("C:\\Windows\\system32\\Backup.log"));
}

TEST_F(StartupTest, WorkingFolderChangesOnlyForUnattendedRunsThatNeedIt) {
  struct Case {
    const char* what;
    const char* command_line;
    bool settings_here;
    bool settings_there;
    bool moves;
  } cases[] = {
      {"unattended, settings only beside the program", "q.exe /b", false, true,
       true},
      {"unattended, settings in the current folder", "q.exe /b", true, true,
       false},
      {"unattended, settings nowhere", "q.exe /b", false, false, false},
      {"interactive", "q.exe", false, true, false},
      {"not the switch", "q.exe /B", false, true, false},
  };
  // Each case gets its own fake, so directory changes are counted from zero. No shell is passed,
  // so interactive cases end right after their checks. In the first case the current folder lacks
  // a Settings file and the program folder has one, so exactly one change moves the run. When
  // there are settings nowhere, the run stays and makes the file in C:\work\.
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    fake.fs.AddFolder("C:\\Users\\ann\\AppData\\Roaming\\Thunderbird");
    fake.fs.AddFolder("C:\\work");
    fake.env.current_directory = "C:\\work\\";
    fake.env.program_folder = "C:\\Program Files\\Quillvault\\";
    fake.fs.AddFolder("C:\\Program Files\\Quillvault");
    const std::string prefs = "\xEF\xBB\xBF\r\nBkUpDir = D:\\B\\\r\n";
    if (c.settings_here) fake.fs.AddFile("C:\\work\\quillvault.prefs", prefs);
    if (c.settings_there) {
      fake.fs.AddFile("C:\\Program Files\\Quillvault\\quillvault.prefs", prefs);
    }
    fake.system.command_line = c.command_line;
    AppState app(fake.platform);
    RunStartup(app, nullptr);
    EXPECT_EQ(fake.env.directory_changes.size(), c.moves ? 1u : 0u) << c.what;
    EXPECT_EQ(fake.env.current_directory,
              c.moves ? "C:\\Program Files\\Quillvault\\" : "C:\\work\\")
        << c.what;
    // The Settings file is made or used where the run works.
    EXPECT_TRUE(
        fake.fs.HasFile(fake.env.current_directory + "quillvault.prefs"))
        << c.what;
  }
}

// A box nobody answers must not hold an unattended run forever: every box it
// shows closes by itself, while interactive boxes wait for the user.
TEST_F(StartupTest, OnlyUnattendedBoxesCloseByThemselves) {
  struct Case {
    const char* command_line;
    const char* locale;
    const char* backup_folder;  // with an archiver that fails with code 2
    bool second_instance;
    std::vector<std::string> titles;
    uint32_t auto_close_ms;
    int exit_code;
  };
  // Both unattended cases show boxes titled Warning and Error, each closing after 300000 ms, which
  // is kUnattendedBoxTimeoutMs. The second case has a Backup folder set and returns the archiver's
  // exit code 2, and its existing mutex does not stop it. A second interactive instance shows only
  // the error box, with 0 meaning it waits.
  const Case cases[] = {
      {"q.exe /b",
       "English (United Kingdom)",
       "",
       false,
       {"Warning", "Error"},
       300000,  // five minutes
       kExitNoBackupFolder},
      {"q.exe /b",
       "Russian (Russia)",
       "D:\\B\\",
       true,
       {"Warning", "Error"},
       300000,  // five minutes
       2},
      {"q.exe", "English (United Kingdom)", "", true, {"Error"}, 0, 0},
      {"q.exe /B", "English (United States)", "", true, {"Error"}, 0, 0},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    fake.fs.AddFolder("C:\\app\\Lang");
    fake.fs.AddFile(
        "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\\profiles.ini", "");
    fake.system.language_name = c.locale;
    fake.system.command_line = c.command_line;
    if (c.second_instance) fake.system.existing_mutexes.insert("Quillvault");
    fake.fs.AddFile(
        "quillvault.prefs",
        std::string("\xEF\xBB\xBF\r\nBkUpDir = ") + c.backup_folder + "\r\n");
    // Every archiver start ends with code 2, so a backup that reaches the archiver fails with that
    // code.
    fake.launcher.scripts["7z.exe"].exit_code = 2;
    AppState app(fake.platform);
    EXPECT_EQ(RunStartup(app, &shell_), c.exit_code) << c.command_line;
    std::vector<std::string> titles;
    for (const RecordedBox& box : fake.dialogs.boxes) {
      titles.push_back(box.title);
      EXPECT_EQ(box.auto_close_ms, c.auto_close_ms) << c.command_line;
    }
    EXPECT_EQ(titles, c.titles) << c.command_line << " " << c.locale;
  }
}

// The task tool as a list of task names: "/delete" removes the named one
// unless refused, and the listing shows what is left.
void ModelTaskTool(FakePlatform& fake, std::vector<std::string>* tasks,
                   std::vector<std::string>* calls, bool refuse_delete) {
  // Rebuilds the tool's scripted listing from the current task list, one Ready row per task, so a
  // query after a delete shows what is left.
  auto list = [&fake, tasks] {
    std::vector<std::string> rows;
    for (const std::string& t : *tasks) rows.push_back(t + "   N/A   Ready");
    fake.launcher.scripts["schtasks"].output = Listing(rows);
  };
  list();
  // Each start of the task tool is recorded. A delete drops the name found by cutting the
  // 12-character "/delete /tn " prefix and the 3-character " /f" suffix, so "/delete /tn Sicherung
  // /f" removes "Sicherung". The listing is rebuilt even when the delete is refused.
  fake.launcher.on_start = [tasks, calls, refuse_delete,
                            list](const RecordedStart& start) {
    if (start.file != "schtasks") return;
    calls->push_back(start.parameters);
    const std::string& args = start.parameters;
    if (args.rfind("/delete /tn ", 0) == 0 && !refuse_delete) {
      std::erase(*tasks, args.substr(12, args.size() - 12 - 3));
    }
    list();
  };
}

// The uninstaller runs it from wherever it is; the program's folder holds the
// Settings file, whose language names the task.
TEST_F(StartupTest, RemoveTaskUsesTheProgramFoldersLanguageAndMakesNothing) {
  // With Language 2 the task name comes from german.lng. The task under the default name must
  // survive.
  const std::string prefs = "\xEF\xBB\xBF\r\nLanguage = 2\r\n";
  fake_.fs.AddFile("C:\\app\\quillvault.prefs", prefs);
  fake_.fs.AddFile("C:\\app\\Lang\\german.lng",
                   "\xEF\xBB\xBF\r\n[TaskWindow]\r\nTaskName = Sicherung\r\n");
  fake_.fs.AddFolder("C:\\Temp");
  // Starting in C:\Temp shows that the run moves to the program's folder, where the Settings file
  // is.
  fake_.env.current_directory = "C:\\Temp\\";
  std::vector<std::string> tasks = {"Quillvault", "Sicherung"};
  std::vector<std::string> calls;
  ModelTaskTool(fake_, &tasks, &calls, false);
  // This snapshot of the program folder lets the test prove that the run creates no file there.
  const std::vector<std::string> files = fake_.fs.ListFiles("C:\\app", "*");
  EXPECT_EQ(Start("\"C:\\app\\quillvault.exe\" /removetask"), 0);
  // The tool is queried, the named task is deleted, and the tool is queried again to confirm the
  // task is gone.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "/query", "/delete /tn Sicherung /f", "/query"}));
  EXPECT_EQ(tasks, std::vector<std::string>{"Quillvault"});
  EXPECT_EQ(fake_.env.current_directory, "C:\\app\\");
  EXPECT_EQ(fake_.fs.Content("C:\\app\\quillvault.prefs"), prefs);
  EXPECT_EQ(fake_.fs.ListFiles("C:\\app", "*"), files);
  EXPECT_TRUE(fake_.fs.ListFiles("C:\\Temp", "*").empty());
  EXPECT_FALSE(Traced("mutex"));
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_EQ(shell_.runs, 0);
}

TEST_F(StartupTest, RemoveTaskEndsWithZeroOnlyWhenTheTaskIsGone) {
  struct Case {
    const char* what;
    bool settings;  // else English, as the window would have made them
    std::vector<std::string> tasks;
    bool refuse_delete;
    std::vector<std::string> calls;
    int exit_code;
    bool tool_missing = false;
  } cases[] = {
      // Whether a task is left cannot be known: never a success.
      {"the tool cannot be started", true, {"Quillvault"}, false, {"/query"},
       kExitSetupStepFailed, true},
      {"no task: only the list is asked for", true, {}, false, {"/query"}, 0},
      {"the task, removed", true, {"Quillvault"}, false,
       {"/query", "/delete /tn Quillvault /f", "/query"}, 0},
      {"the task, kept by the tool", true, {"Quillvault"}, true,
       {"/query", "/delete /tn Quillvault /f", "/query"},
       kExitSetupStepFailed},
      {"no Settings file", false, {"Quillvault"}, false,
       {"/query", "/delete /tn Quillvault /f", "/query"}, 0},
  };
  // Without a Settings file, the task is found under its default English name and the Dutch file
  // is never used. A tool that cannot start, or a delete it refuses, ends with
  // kExitSetupStepFailed. No case lays out the archiver or shows a box.
  for (const Case& c : cases) {
    FakePlatform fake;
    // A Dutch name that only a Language value of 0 would find.
    fake.fs.AddFile("C:\\app\\Lang\\dutch.lng",
                    "\xEF\xBB\xBF\r\n[TaskWindow]\r\nTaskName = Taak\r\n");
    if (c.settings) {
      fake.fs.AddFile("C:\\app\\quillvault.prefs",
                      "\xEF\xBB\xBF\r\nLanguage = 1\r\n");
    }
    std::vector<std::string> tasks = c.tasks;
    std::vector<std::string> calls;
    ModelTaskTool(fake, &tasks, &calls, c.refuse_delete);
    // start_fails is applied after ModelTaskTool, so the listing exists but the tool can never be
    // started.
    fake.launcher.scripts["schtasks"].start_fails = c.tool_missing;
    fake.system.command_line = "q.exe /RemoveTask";
    AppState app(fake.platform);
    EXPECT_EQ(RunStartup(app, &shell_), c.exit_code) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(fake.fs.HasFile("C:\\app\\quillvault.prefs"), c.settings)
        << c.what;
    EXPECT_EQ(fake.fs.Stat("C:\\app\\7z.exe"), PathKind::kNone) << c.what;
    EXPECT_TRUE(fake.dialogs.boxes.empty()) << c.what;
  }
  EXPECT_EQ(shell_.runs, 0);
}

// Setup's step after an upgrade: the archiver beside the program becomes the
// program's own, and nothing else is made.
TEST_F(StartupTest, DeployReplacesAnOlderArchiverBesideTheProgram) {
  // The exe is old, while the dll already equals the program's payload.
  fake_.fs.AddFile("C:\\app\\7z.exe", "MZ-7-Zip 24.09 exe");
  fake_.fs.AddFile("C:\\app\\7z.dll", fake_.system.dll_payload);
  fake_.fs.AddFolder("C:\\Temp");
  fake_.env.current_directory = "C:\\Temp\\";
  EXPECT_EQ(Start("\"C:\\app\\quillvault.exe\" /deploy"), 0);
  EXPECT_EQ(fake_.fs.Content("C:\\app\\7z.exe"), fake_.system.exe_payload);
  EXPECT_EQ(fake_.fs.Content("C:\\app\\7z.dll"), fake_.system.dll_payload);
  // Only the exe is opened for writing, under a .part name before it takes the final name. The
  // dll, already current, is not rewritten, and no Settings file or mutex is made.
  EXPECT_EQ(fake_.fs.writes_opened, std::vector<std::string>{"7z.exe.part"});
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\quillvault.prefs"));
  EXPECT_FALSE(fake_.fs.HasFile("C:\\Temp\\7z.exe"));
  EXPECT_FALSE(Traced("mutex"));
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_EQ(shell_.runs, 0);

  fake_.fs.AddFile("C:\\app\\7z.exe", "MZ-7-Zip 24.09 exe");
  // With replacing refused, the old exe stays in place and the deploy step reports failure.
  fake_.fs.refuse_replace = true;  // a backup runs it
  EXPECT_EQ(Start("q.exe /deploy"), kExitSetupStepFailed);
  EXPECT_EQ(fake_.fs.Content("C:\\app\\7z.exe"), "MZ-7-Zip 24.09 exe");
}

}  // namespace
}  // namespace qv
