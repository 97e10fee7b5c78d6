// The task tab's jobs against the stand-in task tool under Wine, through the
// real launcher, and a scheduled run of the real quillvault.exe started the
// way the Task Scheduler starts it: in the system folder.
#include "e2e_support.h"
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "sample_profile.h"
#include "schedule/task.h"
#include "state/app_state.h"
#include "ui/main_window.h"
#include "ui/task_tab.h"
#include "ui/window_layout.h"
#include "win32_ports.h"

namespace qv {
namespace {

using e2e::ReadBytes;
using e2e::U;
using e2e::W;

std::string OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string own = U(path);
  return own.substr(0, own.find_last_of('\\') + 1);
}

// The stand-in tool lives beside this program, where the launcher finds it
// before any system folder, and keeps its files there.
std::string ToolFile(const char* name) { return OwnFolder() + name; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<std::string> ToolCalls() {
  std::string calls;
  ReadBytes(ToolFile("schtasks.calls"), &calls);
  return Lines(calls);
}

struct StoredTask {
  std::string name, program, arguments;
};

std::vector<StoredTask> StoredTasks() {
  std::string text;
  ReadBytes(ToolFile("schtasks.tasks"), &text);
  std::vector<StoredTask> tasks;
  for (const std::string& line : Lines(text)) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t end; (end = line.find('\t', start)) != std::string::npos;
         start = end + 1) {
      f.push_back(line.substr(start, end - start));
    }
    f.push_back(line.substr(start));
    if (f.size() == 8) tasks.push_back({f[0], f[5], f[6]});
  }
  return tasks;
}

// The real Windows ports, with boxes recorded instead of shown, and the task
// tab on the recording window.
class TaskPeer {
 public:
  explicit TaskPeer(const std::string& work_folder) {
    GetCurrentDirectoryW(MAX_PATH, previous_);
    SetCurrentDirectoryW(W(work_folder).c_str());
    DeleteFileW(W(ToolFile("schtasks.tasks")).c_str());
    DeleteFileW(W(ToolFile("schtasks.calls")).c_str());
    app_.strings.BuildDefaults();
    app_.run.settings.bkupdir = "D:\\Backups\\";
    EXPECT_TRUE(BuildMainWindow(app_, gui_));
    CheckTaskAtStartup(app_, gui_);
  }
  ~TaskPeer() { SetCurrentDirectoryW(previous_); }

  void Create(Control frequency, std::vector<Control> more, const char* hour,
              const char* minute) {
    OnScheduleOption(app_, gui_, frequency);
    for (Control c : more) OnScheduleOption(app_, gui_, c);
    gui_.SetText(Control::HourSpin, hour);
    gui_.SetText(Control::MinuteSpin, minute);
    OnCreateTask(app_, gui_);
  }
  bool Exists() {
    return TaskExists(ports_.launcher, ports_.text, "Quillvault");
  }

  e2e::Win32Ports ports_;
  AppState app_{ports_.platform};
  FakeGui gui_;

 private:
  wchar_t previous_[MAX_PATH] = {};
};

class ScheduleWinTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = e2e::MakeTempFolder("schedule"); }
  void TearDown() override { e2e::RemoveTree(root_); }
  std::string root_;
};

TEST_F(ScheduleWinTest, DailyTaskIsCreatedListedAndRemoved) {
  TaskPeer peer(root_);
  EXPECT_FALSE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_FALSE(peer.gui_.at(Control::ButtonCreateTask).enabled);
  peer.Create(Control::OptionDaily, {}, "7", "5");

  const std::string expected =
      "/create /sc daily /st 07:05 /tn Quillvault "
      "/tr \"" +
      root_ + "\\Quillvault /b\" /it /v1";
  const std::vector<std::string> calls = ToolCalls();
  ASSERT_EQ(calls.size(), 3u);  // the start-up query, create, query
  EXPECT_EQ(calls[0], "/query");
  EXPECT_EQ(calls[1], expected);
  EXPECT_EQ(calls[2], "/query");
  EXPECT_TRUE(peer.ports_.dialogs.boxes.empty());
  EXPECT_TRUE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_FALSE(peer.gui_.at(Control::OptionDaily).enabled);
  const std::string log = e2e::LogText(root_ + "\\Backup.log");
  EXPECT_EQ(log.rfind("Scheduled task successfully created. ", 0), 0u) << log;
  const std::vector<StoredTask> tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].program, root_ + "\\Quillvault");
  EXPECT_EQ(tasks[0].arguments, "/b");

  OnDeleteTask(peer.app_, peer.gui_);
  EXPECT_EQ(ToolCalls().at(3), "/delete /tn Quillvault /f");
  EXPECT_TRUE(StoredTasks().empty());
  EXPECT_FALSE(peer.Exists());
  EXPECT_FALSE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_TRUE(peer.gui_.at(Control::OptionDaily).enabled);
  EXPECT_EQ(peer.gui_.focus, Control::OptionDaily);
}

TEST_F(ScheduleWinTest, WhatTheToolRefusesTakesTheTaskFailPath) {
  struct Case {
    const char* what;
    Control frequency;
    std::vector<Control> more;
    const char* hour;
    const char* minute;
    bool created;
  } cases[] = {
      {"weekly",
       Control::OptionWeekly,
       {Control::OptionMonday},
       "23",
       "30",
       true},
      {"monthly, first Sunday",
       Control::OptionMonthly,
       {Control::OptionSunday, Control::OptionFirst},
       "12",
       "0",
       true},
      {"monthly, last day",
       Control::OptionMonthly,
       {Control::OptionLastDay},
       "1",
       "1",
       true},
      {"weekly without a weekday", Control::OptionWeekly, {}, "10", "0", false},
      {"hour out of range", Control::OptionDaily, {}, "24", "00", false},
      {"minute of three digits", Control::OptionDaily, {}, "10", "123", false},
  };
  for (const Case& c : cases) {
    TaskPeer peer(root_);
    peer.Create(c.frequency, c.more, c.hour, c.minute);
    EXPECT_EQ(peer.Exists(), c.created) << c.what;
    EXPECT_EQ(StoredTasks().size(), c.created ? 1u : 0u) << c.what;
    EXPECT_EQ(peer.ports_.dialogs.boxes.size(), c.created ? 0u : 1u) << c.what;
    if (!c.created && !peer.ports_.dialogs.boxes.empty()) {
      EXPECT_EQ(peer.ports_.dialogs.boxes[0].text,
                "Scheduled task not created.");
      EXPECT_EQ(peer.ports_.dialogs.boxes[0].icon, BoxIcon::kNone);
    }
    EXPECT_EQ(peer.gui_.at(Control::ButtonDeleteTask).visible, c.created)
        << c.what;
  }
}

TEST_F(ScheduleWinTest, MonthlyWithAnOrdinalButNoWeekdayIsRefused) {
  TaskPeer peer(root_);
  OnScheduleOption(peer.app_, peer.gui_, Control::OptionMonthly);
  OnScheduleOption(peer.app_, peer.gui_, Control::OptionSecond);
  peer.gui_.SetText(Control::HourSpin, "10");
  peer.gui_.SetText(Control::MinuteSpin, "00");
  OnCreateTask(peer.app_, peer.gui_);
  EXPECT_EQ(ToolCalls().at(1).rfind("/create /sc monthly /d  /mo Second ", 0),
            0u);
  EXPECT_TRUE(StoredTasks().empty());
  ASSERT_EQ(peer.ports_.dialogs.boxes.size(), 1u);
}

TEST_F(ScheduleWinTest, ProgramFolderWithABlankIsQuotedInsideTheCommand) {
  const std::string folder = root_ + "\\Program Files\\Quillvault";
  ASSERT_TRUE(e2e::MakeFolders(folder));
  TaskPeer peer(folder);
  peer.Create(Control::OptionDaily, {}, "7", "5");
  EXPECT_EQ(ToolCalls().at(1),
            "/create /sc daily /st 07:05 /tn Quillvault "
            "/tr \"\\\"" +
                folder + "\\Quillvault\\\" /b\" /it /v1");
  std::vector<StoredTask> tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].program, folder + "\\Quillvault");
  EXPECT_EQ(tasks[0].arguments, "/b");

  // Without the inner quotes the task would name a program that ends at the
  // first blank, and never run the backup.
  StartOptions wait;
  wait.wait = true;
  peer.ports_.launcher.StartProgram(
      "schtasks",
      "/create /sc daily /st 07:05 /tn Unquoted /tr \"" + folder +
          "\\Quillvault /b\" /it /v1",
      "", wait);
  tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[1].program, root_ + "\\Program");
}

// A scheduled run as the Task Scheduler makes it: the task's program started
// in the system folder, which holds none of the program's files.
class ScheduledRunTest : public ScheduleWinTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(ScheduledRunTest, BacksUpAndLogsInTheProgramFolder) {
  const std::string app = root_ + "\\" + GetParam();
  const std::string home = root_ + "\\home";
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(e2e::MakeFolders(app));
  ASSERT_TRUE(e2e::MakeFolders(backups));
  ASSERT_TRUE(e2e::MakeSampleProfile(home + "\\AppData\\Roaming\\Thunderbird",
                                     {64u << 10, 1u << 20}));
  ASSERT_TRUE(CopyFileW(W(e2e::BuildPath(QV_BIN_DIR "/quillvault.exe")).c_str(),
                        W(app + "\\quillvault.exe").c_str(), FALSE));
  ASSERT_TRUE(e2e::WriteBytes(app + "\\quillvault.prefs",
                              "\xEF\xBB\xBF\r\nBkUpDir = " + backups +
                                  "\r\nCompression = 1\r\nLanguage = 1\r\n"));
  {
    TaskPeer peer(app);
    peer.Create(Control::OptionDaily, {}, "7", "5");
    ASSERT_TRUE(peer.ports_.dialogs.boxes.empty());
  }
  const std::vector<StoredTask> tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 1u);

  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::vector<std::string> before = e2e::ListFolder(U(system));
  e2e::RunRequest request;
  request.program = tasks[0].program;
  request.parameters = tasks[0].arguments;
  request.folder = U(system);
  request.set_env = {{"USERPROFILE", home},
                     {"COMPUTERNAME", "QV-TEST-PC"},
                     {"USERNAME", "tester"}};
  const e2e::RunResult r = e2e::RunProgram(request);
  ASSERT_TRUE(r.started) << tasks[0].program;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_TRUE(r.boxes.empty());

  const std::vector<std::string> archives = e2e::ListFolder(backups);
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(archives[0].rfind("Quillvault_QV-TEST-PC_tester_", 0), 0u);
  const std::string log = e2e::LogText(app + "\\Backup.log");
  // The log holds the task's line from its creation, then the backup's.
  EXPECT_NE(
      log.find("\r\nDatabase backup successfully saved to \"" + backups + "\""),
      std::string::npos)
      << log;
  EXPECT_TRUE(e2e::Exists(app + "\\7z.exe"));
  EXPECT_EQ(e2e::ListFolder(U(system)), before);
  for (const char* name : {"quillvault.prefs", "Backup.log", "7z.exe"}) {
    EXPECT_FALSE(e2e::Exists(U(system) + "\\" + name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ScheduledRunTest,
                         ::testing::Values("app", "Program Files\\Quillvault"));

}  // namespace
}  // namespace qv
