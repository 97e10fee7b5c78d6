// The scheduled backup task: the schedule selections of the task tab,
// creating, finding and removing the task with schtasks, and the states of
// the task tab's controls.
#pragma once

#include "app/app_state.h"
#include "platform/gui.h"

namespace qv {

/// A click on one of the option buttons of the task tab.
void OnScheduleOption(AppState& app, Gui& gui, Control option);
/// A click on ButtonCreateTask.
void OnCreateTask(AppState& app, Gui& gui);
/// A click on ButtonDeleteTask.
void OnDeleteTask(AppState& app, Gui& gui);
/// Start-up: puts the task tab into its task-present state when the task
/// exists.
void CheckTaskAtStartup(AppState& app, Gui& gui);

}  // namespace qv
