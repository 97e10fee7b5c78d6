#include "schedule/task.h"

#include <span>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "schedule/task_definition.h"
#include "ui/window_layout.h"

namespace qv {

namespace {

struct OptionToken {
  Control option;
  const char* token;
};

// The stored values are fixed English tokens whatever the labels say.
constexpr OptionToken kKinds[] = {{Control::OptionDaily, "Daily"},
                                  {Control::OptionWeekly, "Weekly"},
                                  {Control::OptionMonthly, "Monthly"}};
constexpr OptionToken kDays[] = {
    {Control::OptionSunday, "Sun"},   {Control::OptionMonday, "Mon"},
    {Control::OptionTuesday, "Tue"},  {Control::OptionWednesday, "Wed"},
    {Control::OptionThursday, "Thu"}, {Control::OptionFriday, "Fri"},
    {Control::OptionSaturday, "Sat"}};
constexpr OptionToken kOrdinals[] = {
    {Control::OptionFirst, "First"}, {Control::OptionSecond, "Second"},
    {Control::OptionThird, "Third"}, {Control::OptionFourth, "Fourth"},
    {Control::OptionLast, "Last"},   {Control::OptionLastDay, "LastDay"}};

const char* TokenOf(std::span<const OptionToken> table, Control option) {
  for (const OptionToken& entry : table) {
    if (entry.option == option) return entry.token;
  }
  return nullptr;
}

std::string TaskName(AppState& app) {
  return app.strings.GetText("TaskWindow", "TaskName");
}

void SetGroupEnabled(Gui& gui, OptionGroup group, bool enabled) {
  for (Control c : OptionGroupMembers(group)) gui.SetEnabled(c, enabled);
}

// The state after the task was found or made: nothing on the tab can change
// the task but the Remove button.
void ShowTaskPresent(Gui& gui) {
  for (OptionGroup group : {OptionGroup::kFrequency, OptionGroup::kWeekday,
                            OptionGroup::kWeekOfMonth}) {
    SetGroupEnabled(gui, group, false);
  }
  for (Control c :
       {Control::HourSpin, Control::TimeSeparator, Control::MinuteSpin,
        Control::ValidTime, Control::ButtonCreateTask}) {
    gui.SetEnabled(c, false);
  }
  gui.SetVisible(Control::TextMonth, false);
  gui.SetVisible(Control::ButtonDeleteTask, true);
}

// Runs the tool with the arguments and waits for it; its window is shown and
// its exit code is not used, since TaskExists decides the outcome.
void RunTaskTool(Launcher& launcher, const std::string& arguments) {
  StartOptions options;
  options.wait = true;
  launcher.StartProgram(kTaskTool, arguments, "", options);
}

void OnFrequency(Gui& gui, Control option) {
  const bool weekly = option == Control::OptionWeekly;
  const bool monthly = option == Control::OptionMonthly;
  SetGroupEnabled(gui, OptionGroup::kWeekday, weekly || monthly);
  SetGroupEnabled(gui, OptionGroup::kWeekOfMonth, monthly);
  gui.SetEnabled(Control::ButtonCreateTask, true);
  gui.SetVisible(Control::TextMonth, monthly);
}

}  // namespace

std::string PaddedTimeText(std::string_view text) {
  const std::u32string chars = DecodeUtf8(text);
  if (chars.size() >= 2) return std::string(text);
  std::string padded = "0";
  if (!chars.empty()) AppendUtf8(chars.front(), &padded);
  return padded;
}

std::string DeleteTaskArguments(const std::string& task_name) {
  return "/delete /tn " + task_name + " /f";
}

bool TaskExists(Launcher& launcher, TextServices& text,
                const std::string& task_name) {
  StartOptions options;
  options.hidden = true;
  options.keep_handle = true;
  options.read_output = true;
  StartResult started = launcher.StartProgram(kTaskTool, "/query", "", options);
  if (!started.started || !started.program) return false;
  const std::string wanted = text.ToUpper(task_name);
  std::string line;
  while (started.program->StillRunning()) {
    // An empty name would occur in every line.
    if (started.program->ReadOutputLine(&line) && !wanted.empty() &&
        text.ToUpper(line).find(wanted) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void CreateTask(AppState& app, Gui& gui, const Schedule& schedule) {
  Platform& p = app.platform;
  if (gui.GetText(Control::BackupPathField).empty()) {
    p.dialogs.ShowMessage(app.strings.GetText("Messages", "Error"),
                          app.strings.GetText("LogMessages", "LogNoPath"),
                          BoxIcon::kError, BoxButtons::kOk);
    return;
  }
  RegisterTask(p, schedule, TaskName(app), p.env.CurrentDirectory());
  if (TaskExists(p.launcher, p.text, TaskName(app))) {
    WriteLog(p, kLogName, app.strings.GetText("LogMessages", "TaskSucceed"));
    ShowTaskPresent(gui);
    return;
  }
  const std::string fail = app.strings.GetText("LogMessages", "TaskFail");
  WriteLog(p, kLogName, fail);
  p.dialogs.ShowMessage(app.strings.GetText("Messages", "Error"), fail,
                        BoxIcon::kNone, BoxButtons::kOk);
}

void OnScheduleOption(AppState& app, Gui& gui, Control option) {
  // A click does not check the button by itself.
  gui.SetState(option, 1);
  if (const char* kind = TokenOf(kKinds, option)) {
    app.schedule_kind = kind;
    OnFrequency(gui, option);
  } else if (const char* day = TokenOf(kDays, option)) {
    app.schedule_day = day;
  } else if (const char* ordinal = TokenOf(kOrdinals, option)) {
    app.schedule_ordinal = ordinal;
  }
}

void OnCreateTask(AppState& app, Gui& gui) {
  CreateTask(app, gui,
             {app.schedule_kind, app.schedule_day, app.schedule_ordinal,
              app.schedule_hour, app.schedule_minute});
}

void OnDeleteTask(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  RunTaskTool(p.launcher, DeleteTaskArguments(TaskName(app)));
  if (TaskExists(p.launcher, p.text, TaskName(app))) return;
  SetGroupEnabled(gui, OptionGroup::kFrequency, true);
  gui.SetEnabled(Control::ButtonCreateTask, true);
  gui.SetVisible(Control::ButtonDeleteTask, false);
  gui.SetFocus(Control::OptionDaily);
}

void CheckTaskAtStartup(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  if (TaskExists(p.launcher, p.text, TaskName(app))) ShowTaskPresent(gui);
  // Create Task becomes usable only through a frequency click.
  gui.SetEnabled(Control::ButtonCreateTask, false);
}

}  // namespace qv
