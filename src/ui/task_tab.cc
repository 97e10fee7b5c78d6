#include "ui/task_tab.h"

#include <span>

#include "schedule/task.h"
#include "ui/standing.h"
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

void OnFrequency(Gui& gui, Control option) {
  const bool weekly = option == Control::OptionWeekly;
  const bool monthly = option == Control::OptionMonthly;
  SetGroupEnabled(gui, OptionGroup::kWeekday, weekly || monthly);
  SetGroupEnabled(gui, OptionGroup::kWeekOfMonth, monthly);
  gui.SetEnabled(Control::ButtonCreateTask, true);
  gui.SetVisible(Control::TextMonth, monthly);
}

}  // namespace

bool IsScheduleOption(Control control) {
  const ControlRow* row = FindControl(control);
  return row != nullptr && row->kind == ControlKind::kOption &&
         row->group != OptionGroup::kNone;
}

void OnScheduleOption(AppState& app, Gui& gui, Control option) {
  // A click does not check the button by itself.
  gui.SetState(option, 1);
  Schedule& schedule = app.run.schedule;
  if (const char* kind = TokenOf(kKinds, option)) {
    schedule.kind = kind;
    OnFrequency(gui, option);
  } else if (const char* day = TokenOf(kDays, option)) {
    schedule.day = day;
  } else if (const char* ordinal = TokenOf(kOrdinals, option)) {
    schedule.ordinal = ordinal;
  }
}

void OnCreateTask(AppState& app, Gui& gui) {
  Schedule& schedule = app.run.schedule;
  schedule.hour = PaddedTimeText(gui.GetText(Control::HourSpin));
  schedule.minute = PaddedTimeText(gui.GetText(Control::MinuteSpin));
  if (app.run.settings.bkupdir.empty()) {
    app.platform.dialogs.ShowMessage(
        app.strings.GetText("Messages", "Error"),
        app.strings.GetText("LogMessages", "LogNoPath"), BoxIcon::kError,
        BoxButtons::kOk);
    return;
  }
  if (CreateTask(app, schedule)) {
    app.run.task_present = true;
    ShowTaskPresent(gui);
    ShowStanding(app, gui);  // with the new task's next run
    return;
  }
  app.platform.dialogs.ShowMessage(
      app.strings.GetText("Messages", "Error"),
      app.strings.GetText("LogMessages", "TaskFail"), BoxIcon::kNone,
      BoxButtons::kOk);
}

void OnDeleteTask(AppState& app, Gui& gui) {
  if (!DeleteTask(app)) return;
  app.run.task_present = false;
  ShowStanding(app, gui);
  SetGroupEnabled(gui, OptionGroup::kFrequency, true);
  gui.SetEnabled(Control::ButtonCreateTask, true);
  gui.SetVisible(Control::ButtonDeleteTask, false);
  gui.SetFocus(Control::OptionDaily);
}

void CheckTaskAtStartup(AppState& app, Gui& gui) {
  app.run.task_present = TaskPresent(app);
  if (!app.run.task_present) return;
  ShowTaskPresent(gui);
  ShowStanding(app, gui);  // now with the task's next run
}

}  // namespace qv
