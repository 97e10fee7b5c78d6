// The scheduled backup task: creating, finding and removing it with
// schtasks. The task tab's controls are the window's business.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/app_state.h"

namespace qv {

/// The Windows tool that keeps the task.
inline constexpr char kTaskTool[] = "schtasks";
/// The program the task starts, relative to the current directory: the
/// executable's base name, without its extension.
inline constexpr char kTaskProgram[] = "Quillvault";
inline constexpr char kUnattendedSwitch[] = "/b";

/// A spin box's text as the task time takes it: a text of fewer than two
/// characters gets a "0" in front (an empty text gives "0"); anything longer
/// is kept unchanged, without a range check.
std::string PaddedTimeText(std::string_view text);

std::string DeleteTaskArguments(const std::string& task_name);

/// Whether some line of the "/query" listing contains the task name,
/// letter case ignored (never for an empty name); nothing when the tool
/// cannot be started, so that whether a task exists is not known.
std::optional<bool> FindTask(Launcher& launcher, TextServices& text,
                             const std::string& task_name);
/// FindTask's answer, false when it is not known.
bool TaskExists(Launcher& launcher, TextServices& text,
                const std::string& task_name);

/// The task's name in the loaded language, looked up anew for every call.
std::string TaskName(AppState& app);

/// Creates the task for `schedule` and logs the outcome. True when the task
/// is there afterwards.
bool CreateTask(AppState& app, const Schedule& schedule);
/// Removes the task. True when it is gone afterwards.
bool DeleteTask(AppState& app);
/// True when the task exists.
bool TaskPresent(AppState& app);

}  // namespace qv
