// The scheduled backup task: the schedule selections of the task tab,
// creating, finding and removing the task with schtasks, and the states of
// the task tab's controls.
#pragma once

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "platform/gui.h"

namespace qv {

/// The Windows tool that keeps the task.
inline constexpr char kTaskTool[] = "schtasks";
/// The program the task starts, relative to the current directory: the
/// executable's base name, without its extension.
inline constexpr char kTaskProgram[] = "Quillvault";
inline constexpr char kUnattendedSwitch[] = "/b";

/// What the task tab has chosen, as the fixed English tokens.
struct Schedule {
  std::string kind;     // "Daily", "Weekly", "Monthly" or empty
  std::string day;      // "Sun" .. "Sat" or empty
  std::string ordinal;  // "First" .. "Last", "LastDay" or empty
  std::string hour;
  std::string minute;
};

/// A spin box's text as the task time takes it: a text of fewer than two
/// characters gets a "0" in front (an empty text gives "0"); anything longer
/// is kept unchanged, without a range check.
std::string PaddedTimeText(std::string_view text);

std::string DeleteTaskArguments(const std::string& task_name);

/// True when some line of the "/query" listing contains the task name,
/// letter case ignored. False when the tool cannot be started and for an
/// empty name.
bool TaskExists(Launcher& launcher, TextServices& text,
                const std::string& task_name);

/// Creates the task (the Backup folder must be set), logs the outcome and
/// puts the tab into its task-present state when the task is there.
void CreateTask(AppState& app, Gui& gui, const Schedule& schedule);

/// A click on one of the option buttons of the task tab.
void OnScheduleOption(AppState& app, Gui& gui, Control option);
/// A click on ButtonCreateTask, once the event loop has put the padded spin
/// texts into the schedule selections.
void OnCreateTask(AppState& app, Gui& gui);
/// A click on ButtonDeleteTask.
void OnDeleteTask(AppState& app, Gui& gui);
/// Start-up: puts the task tab into its task-present state when the task
/// exists.
void CheckTaskAtStartup(AppState& app, Gui& gui);

}  // namespace qv
