// The task tab's jobs against the stand-in task tool under Wine, through the
// real launcher, and a scheduled run of the real quillvault.exe started the
// way the Task Scheduler starts it: in the system folder.
#include "e2e_support.h"
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "sample_profile.h"
#include "schedule/task.h"
#include "schedule/task_definition.h"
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

// Returns the folder of the running test program with its trailing backslash, for example
// "C:\tests\" for "C:\tests\run.exe". If the path holds no backslash, find_last_of gives npos,
// npos + 1 wraps to 0, and the result is empty.
std::string OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string own = U(path);
  return own.substr(0, own.find_last_of('\\') + 1);
}

// The stand-in tool lives beside this program, where the launcher finds it
// before any system folder, and keeps its files there.
std::string ToolFile(const char* name) { return OwnFolder() + name; }

// Keeps only text that ends in '\n', so "a\nb" gives {"a"} and the unterminated "b" is dropped.
// Empty text gives no lines, and a '\r' before the newline stays in the line.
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
    // Each tab closes a field, and the text after the last tab is pushed below. So a line with
    // seven tabs yields eight fields, and an empty line yields one field.
    for (size_t end; (end = line.find('\t', start)) != std::string::npos;
         start = end + 1) {
      f.push_back(line.substr(start, end - start));
    }
    f.push_back(line.substr(start));
    // Lines with any other field count are skipped. Fields 0, 5 and 6 are taken as name, program
    // and arguments.
    if (f.size() == 8) tasks.push_back({f[0], f[5], f[6]});
  }
  return tasks;
}

// The definition the tool accepted last, and one element's text in it.
std::string LastDefinition() {
  std::string text;
  ReadBytes(ToolFile("schtasks.definition"), &text);
  return text;
}

// Uses the first occurrence of the element. A missing opening tag returns a "(no name)" marker,
// which no expected value equals, so the failing check prints which element was absent.
std::string ElementText(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name + ">";
  const size_t from = xml.find(open);
  if (from == std::string::npos) return "(no " + name + ")";
  const size_t start = from + open.size();
  return xml.substr(start, xml.find("</" + name + ">", start) - start);
}

// The path that the /create call is expected to name. The backslash is added only when missing, so
// both "C:\Temp" and "C:\Temp\" give "C:\Temp\Quillvault-task.xml".
std::string DefinitionFile() {
  wchar_t temp[MAX_PATH] = {};
  GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
  std::string folder = U(temp);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + "Quillvault-task.xml";
}

// What earlier versions asked the tool for a daily task at 7:05.
std::string OldFormArguments(const std::string& name,
                             const std::string& folder) {
  const std::string program = folder + "\\Quillvault";
  // Without a blank, folder "D:\App" gives /tr "D:\App\Quillvault /b". With a blank, the program
  // is wrapped in escaped quotes: /tr "\"D:\My App\Quillvault\" /b".
  const std::string run = folder.find(' ') == std::string::npos
                              ? "\"" + program + " /b\""
                              : "\"\\\"" + program + "\\\" /b\"";
  return "/create /sc daily /st 07:05 /tn " + name + " /tr " + run + " /it /v1";
}

// The real Windows ports, with boxes recorded instead of shown, and the task
// tab on the recording window.
class TaskPeer {
 public:
  // A fresh tool keeps no task and has been asked nothing.
  explicit TaskPeer(const std::string& work_folder, bool fresh_tool = true) {
    // The checks below expect the task's program, working folder and Backup.log in the work
    // folder, so it becomes the current directory. The destructor restores the previous one.
    GetCurrentDirectoryW(MAX_PATH, previous_);
    SetCurrentDirectoryW(W(work_folder).c_str());
    if (fresh_tool) {
      for (const char* file :
           {"schtasks.tasks", "schtasks.calls", "schtasks.definition"}) {
        DeleteFileW(W(ToolFile(file)).c_str());
      }
    }
    // Strings must exist before the window is built, and the window before CheckTaskAtStartup sets
    // its controls. That check issues the start-up "/query" that the tests count as the first
    // call.
    app_.strings.BuildDefaults();
    app_.run.settings.bkupdir = "D:\\Backups\\";
    EXPECT_TRUE(BuildMainWindow(app_, gui_));
    CheckTaskAtStartup(app_, gui_);
  }
  ~TaskPeer() { SetCurrentDirectoryW(previous_); }

  // Selects the frequency, then each extra option in the given order, types hour and minute into
  // the spins as text, and presses create.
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
  // Declared after ports_, so ports_ is constructed first and its platform can be passed in here.
  AppState app_{ports_.platform};
  FakeGui gui_;

 private:
  wchar_t previous_[MAX_PATH] = {};
};

// Each test gets its own temporary folder, which is removed afterwards.
class ScheduleWinTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = e2e::MakeTempFolder("schedule"); }
  void TearDown() override { e2e::RemoveTree(root_); }
  std::string root_;
};

TEST_F(ScheduleWinTest, DailyTaskIsCreatedListedAndRemoved) {
  TaskPeer peer(root_);
  // With no frequency chosen yet, create is disabled, and delete is hidden because the start-up
  // query found no task.
  EXPECT_FALSE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_FALSE(peer.gui_.at(Control::ButtonCreateTask).enabled);
  peer.Create(Control::OptionDaily, {}, "7", "5");

  const std::vector<std::string> calls = ToolCalls();
  ASSERT_EQ(calls.size(), 3u);  // the start-up query, create, query
  EXPECT_EQ(calls[0], "/query");
  EXPECT_EQ(calls[1],
            "/create /xml \"" + DefinitionFile() + "\" /tn Quillvault");
  EXPECT_EQ(calls[2], "/query");
  // The definition file is gone once registration has finished.
  EXPECT_FALSE(e2e::Exists(DefinitionFile()));
  EXPECT_TRUE(peer.ports_.dialogs.boxes.empty());
  EXPECT_TRUE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_FALSE(peer.gui_.at(Control::OptionDaily).enabled);
  const std::string log = e2e::LogText(root_ + "\\Backup.log");
  // rfind with position 0 tests whether the log starts with the creation line.
  EXPECT_EQ(log.rfind("Scheduled task successfully created. ", 0), 0u) << log;
  const std::vector<StoredTask> tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].program, root_ + "\\Quillvault.exe");
  EXPECT_EQ(tasks[0].arguments, "/b");
  const std::string definition = LastDefinition();
  EXPECT_EQ(ElementText(definition, "WorkingDirectory"), root_);
  EXPECT_EQ(ElementText(definition, "StartWhenAvailable"), "true");
  EXPECT_EQ(ElementText(definition, "DisallowStartIfOnBatteries"), "false");
  EXPECT_EQ(ElementText(definition, "StopIfGoingOnBatteries"), "false");
  EXPECT_EQ(ElementText(definition, "MultipleInstancesPolicy"), "IgnoreNew");

  // Deleting appends the fourth call. It restores the options and moves focus back to the daily
  // option.
  OnDeleteTask(peer.app_, peer.gui_);
  EXPECT_EQ(ToolCalls().at(3), "/delete /tn Quillvault /f");
  EXPECT_TRUE(StoredTasks().empty());
  EXPECT_FALSE(peer.Exists());
  EXPECT_FALSE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_TRUE(peer.gui_.at(Control::OptionDaily).enabled);
  EXPECT_EQ(peer.gui_.focus, Control::OptionDaily);
}

// A selection that names no task is not handed to the tool; the tool refuses
// a name with a blank, which it takes for two arguments. Both end on the
// TaskFail path, and no definition file is left behind.
TEST_F(ScheduleWinTest, WhatCannotBeATaskTakesTheTaskFailPath) {
  // asked means a "/create" reached the tool, and created means the tool stored a task. Invalid
  // selections are never asked; the blank name is asked but refused.
  struct Case {
    const char* what;
    Control frequency;
    std::vector<Control> more;
    const char* hour;
    const char* minute;
    const char* name;  // a translated task name, or null
    bool asked, created;
  } cases[] = {
      {"weekly",
       Control::OptionWeekly,
       {Control::OptionMonday},
       "23",
       "30",
       nullptr,
       true,
       true},
      {"monthly, first Sunday",
       Control::OptionMonthly,
       {Control::OptionSunday, Control::OptionFirst},
       "12",
       "0",
       nullptr,
       true,
       true},
      {"monthly, last day",
       Control::OptionMonthly,
       {Control::OptionLastDay},
       "1",
       "1",
       nullptr,
       true,
       true},
      {"weekly without a weekday",
       Control::OptionWeekly,
       {},
       "10",
       "0",
       nullptr,
       false,
       false},
      {"monthly, an ordinal without a weekday",
       Control::OptionMonthly,
       {Control::OptionSecond},
       "10",
       "0",
       nullptr,
       false,
       false},
      {"hour out of range",
       Control::OptionDaily,
       {},
       "24",
       "00",
       nullptr,
       false,
       false},
      {"minute of three digits",
       Control::OptionDaily,
       {},
       "10",
       "123",
       nullptr,
       false,
       false},
      {"a task name with a blank",
       Control::OptionDaily,
       {},
       "7",
       "5",
       "My Backup",
       true,
       false},
  };
  // A new peer per case clears the tool's files, so each case counts only its own calls and tasks.
  for (const Case& c : cases) {
    TaskPeer peer(root_);
    if (c.name != nullptr) {
      // Writes a UTF-8 language file with a byte-order mark that overrides TaskName. The relative
      // "name.lng" resolves because the peer made root_ the current directory.
      ASSERT_TRUE(e2e::WriteBytes(
          root_ + "\\name.lng", "\xEF\xBB\xBF\r\n[TaskWindow]\r\nTaskName = " +
                                    std::string(c.name) + "\r\n"));
      peer.app_.strings.LoadLanguage("name.lng", peer.app_.prefs);
    }
    peer.Create(c.frequency, c.more, c.hour, c.minute);
    const std::vector<std::string> calls = ToolCalls();
    // True if any recorded call starts with "/create ".
    const bool asked = std::any_of(calls.begin(), calls.end(), [](auto& call) {
      return call.rfind("/create ", 0) == 0;
    });
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(StoredTasks().size(), c.created ? 1u : 0u) << c.what;
    EXPECT_FALSE(e2e::Exists(DefinitionFile())) << c.what;
    EXPECT_EQ(peer.ports_.dialogs.boxes.size(), c.created ? 0u : 1u) << c.what;
    // The emptiness guard keeps boxes[0] from being read when the count check above has already
    // failed.
    if (!c.created && !peer.ports_.dialogs.boxes.empty()) {
      EXPECT_EQ(peer.ports_.dialogs.boxes[0].text,
                "Scheduled task not created.");
      EXPECT_EQ(peer.ports_.dialogs.boxes[0].icon, BoxIcon::kNone);
    }
    EXPECT_EQ(peer.gui_.at(Control::ButtonDeleteTask).visible, c.created)
        << c.what;
  }
}

TEST_F(ScheduleWinTest, ProgramFolderWithABlankIsQuotedInTheCommandOnly) {
  const std::string folder = root_ + "\\Program Files\\Quillvault";
  ASSERT_TRUE(e2e::MakeFolders(folder));
  TaskPeer peer(folder);
  peer.Create(Control::OptionDaily, {}, "7", "5");
  const std::string definition = LastDefinition();
  EXPECT_EQ(ElementText(definition, "Command"),
            "&quot;" + folder + "\\Quillvault.exe&quot;");
  EXPECT_EQ(ElementText(definition, "WorkingDirectory"), folder);
  const std::vector<StoredTask> tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].program, folder + "\\Quillvault.exe");
  EXPECT_EQ(tasks[0].arguments, "/b");
}

// A task that an earlier version created in the first format is found at
// start-up and removed as before.
TEST_F(ScheduleWinTest, ATaskOfAnEarlierVersionIsFoundAndRemoved) {
  {
    e2e::Win32Ports ports;
    StartOptions wait;
    wait.wait = true;
    for (const char* file : {"schtasks.tasks", "schtasks.calls"}) {
      DeleteFileW(W(ToolFile(file)).c_str());
    }
    ports.launcher.StartProgram(
        "schtasks", OldFormArguments("Quillvault", root_), "", wait);
  }
  ASSERT_EQ(StoredTasks().size(), 1u);
  // Keeps the stored task, so the start-up query finds it and the tab opens in its "task exists"
  // state.
  TaskPeer peer(root_, /*fresh_tool=*/false);
  EXPECT_TRUE(peer.gui_.at(Control::ButtonDeleteTask).visible);
  EXPECT_FALSE(peer.gui_.at(Control::OptionDaily).enabled);
  OnDeleteTask(peer.app_, peer.gui_);
  // Removal ends with a fresh "/query", which is the last call recorded.
  EXPECT_EQ(ToolCalls().back(), "/query");
  EXPECT_TRUE(StoredTasks().empty());
  EXPECT_FALSE(peer.gui_.at(Control::ButtonDeleteTask).visible);
}

// The stand-in reads a definition as strictly as the Task Scheduler: what is
// not well-formed, not UTF-16 or out of the trigger's order is refused with
// exit code 1 and makes no task.
TEST_F(ScheduleWinTest, TheStandInRefusesADefinitionTheTaskSchedulerWould) {
  // The creation time lies later in the day than 07:05, so the first start falls on the following
  // day, as the boundary string below shows.
  const std::optional<std::string> good =
      TaskDefinitionXml({"Daily", "", "", "07", "05"}, "Quillvault",
                        root_ + "\\", {2025, 3, 7, 14, 5, 9});
  ASSERT_TRUE(good);
  // Prepends the little-endian byte-order mark FF FE and copies two bytes per wchar_t, as on
  // Windows.
  auto utf16 = [](const std::string& text) {
    const std::wstring wide = W(text);
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()),
                 wide.size() * sizeof(wchar_t));
    return bytes;
  };
  // Replaces the first match. The expectation flags a pattern no longer found, since the case
  // would otherwise test the unedited definition.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string text = *good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return utf16(text);
  };
  const std::string boundary =
      "<StartBoundary>2025-03-08T07:05:00</StartBoundary>";
  // Moves StartBoundary to just before the closing CalendarTrigger tag, found by its four-space
  // indentation, so it follows the schedule element.
  auto boundary_last = [&] {
    std::string text = *good;
    text.erase(text.find(boundary), boundary.size());
    text.insert(text.find("    </CalendarTrigger>"), boundary);
    return utf16(text);
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"the definition as made", utf16(*good), true},
      {"a closing tag that does not match", edit("</Settings>", "</Setting>"),
       false},
      {"an unquoted attribute", edit("Context=\"Author\"", "Context=Author"),
       false},
      {"a bare ampersand", edit("\\Quillvault<", "\\R&D<"), false},
      {"an unknown entity", edit("\\Quillvault<", "\\R&nbsp;D<"), false},
      {"UTF-8 without a byte-order mark", *good, false},
      {"the start boundary after the schedule", boundary_last(), false},
      {"a misspelt setting",
       edit("StartWhenAvailable>true</StartWhenAvailable",
            "StartWhenAvaliable>true</StartWhenAvaliable"),
       false},
      {"a weekly trigger without a day",
       edit("<ScheduleByDay>\n        <DaysInterval>1</DaysInterval>\n      "
            "</ScheduleByDay>",
            "<ScheduleByWeek>\n      </ScheduleByWeek>"),
       false},
  };
  const std::string file = root_ + "\\definition.xml";
  for (const Case& c : cases) {
    // Only the task list is cleared, so the count below reflects this case alone.
    DeleteFileW(W(ToolFile("schtasks.tasks")).c_str());
    ASSERT_TRUE(e2e::WriteBytes(file, c.bytes));
    e2e::Win32Ports ports;
    StartOptions wait;
    wait.wait = true;
    // RegisterTaskArguments supplies the same "/create /xml" arguments that the program uses.
    const StartResult run = ports.launcher.StartProgram(
        "schtasks", RegisterTaskArguments(file, "Quillvault"), "", wait);
    ASSERT_TRUE(run.started) << c.what;
    EXPECT_EQ(run.exit_code, c.accepted ? 0 : 1) << c.what;
    EXPECT_EQ(StoredTasks().size(), c.accepted ? 1u : 0u) << c.what;
  }
}

// A scheduled run as the Task Scheduler makes it: a task of this version
// starts its program in the task's working folder; a task of an earlier
// version, which has none, in the system folder, which holds none of the
// program's files.
class ScheduledRunTest
    : public ScheduleWinTest,
      public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(ScheduledRunTest, BacksUpAndLogsInTheProgramFolder) {
  // The folder name is either plain or contains a blank. earlier_version selects a task in the old
  // form, which has no working folder.
  const auto [folder_name, earlier_version] = GetParam();
  const std::string app = root_ + "\\" + folder_name;
  const std::string home = root_ + "\\home";
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(e2e::MakeFolders(app));
  ASSERT_TRUE(e2e::MakeFolders(backups));
  // Sizes of 64 KiB (64 << 10 = 65536) and 1 MiB (1 << 20) give the backup real content to
  // archive.
  ASSERT_TRUE(e2e::MakeSampleProfile(home + "\\AppData\\Roaming\\Thunderbird",
                                     {64u << 10, 1u << 20}));
  ASSERT_TRUE(CopyFileW(W(e2e::BuildPath(QV_BIN_DIR "/quillvault.exe")).c_str(),
                        W(app + "\\quillvault.exe").c_str(), FALSE));
  // Prefs beside the program. They are found only if the run starts in the program folder.
  ASSERT_TRUE(e2e::WriteBytes(app + "\\quillvault.prefs",
                              "\xEF\xBB\xBF\r\nBkUpDir = " + backups +
                                  "\r\nCompression = 1\r\nLanguage = 1\r\n"));
  // The Task Scheduler starts a task without a working folder in the system folder, so that is the
  // default start folder.
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  std::string start_folder = U(system);
  {
    // The peer's scope ends before the run, restoring the current directory and releasing its
    // ports.
    TaskPeer peer(app);
    if (earlier_version) {
      StartOptions wait;
      wait.wait = true;
      peer.ports_.launcher.StartProgram(
          "schtasks", OldFormArguments("Quillvault", app), "", wait);
    } else {
      peer.Create(Control::OptionDaily, {}, "7", "5");
      ASSERT_TRUE(peer.ports_.dialogs.boxes.empty());
      // A task of this version starts where its definition's WorkingDirectory points.
      start_folder = ElementText(LastDefinition(), "WorkingDirectory");
      EXPECT_EQ(start_folder, app);
    }
  }
  const std::vector<StoredTask> tasks = StoredTasks();
  ASSERT_EQ(tasks.size(), 1u);

  // A snapshot of the system folder, so the run can be shown to add nothing there.
  const std::vector<std::string> before = e2e::ListFolder(U(system));
  e2e::RunRequest request;
  request.program = tasks[0].program;
  request.parameters = tasks[0].arguments;
  request.folder = start_folder;
  // USERPROFILE leads the program to the sample profile. The computer and user names reappear in
  // the archive name checked below.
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
  // A task of this version wrote its creation line first.
  EXPECT_NE(
      log.find(std::string(earlier_version ? "" : "\r\n") +
               "Database backup successfully saved to \"" + backups + "\""),
      std::string::npos)
      << log;
  // 7z.exe was placed in the program folder, and none of the program's files appear in the system
  // folder.
  EXPECT_TRUE(e2e::Exists(app + "\\7z.exe"));
  EXPECT_EQ(e2e::ListFolder(U(system)), before);
  for (const char* name : {"quillvault.prefs", "Backup.log", "7z.exe"}) {
    EXPECT_FALSE(e2e::Exists(U(system) + "\\" + name)) << name;
  }
}

// Two folder names times two task forms give four runs.
INSTANTIATE_TEST_SUITE_P(
    Folders, ScheduledRunTest,
    ::testing::Combine(::testing::Values("app", "Program Files\\Quillvault"),
                       ::testing::Bool()));

}  // namespace
}  // namespace qv
