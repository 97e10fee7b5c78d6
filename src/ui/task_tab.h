// The task tab's handlers: the schedule options, Create Task, Remove Task and
// the tab's state when the task is found at start-up.
#pragma once

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// True for the option buttons of the three schedule groups.
bool IsScheduleOption(Control control);

/// A click on one of the option buttons of the task tab.
void OnScheduleOption(AppState& app, Gui& gui, Control option);
/// A click on ButtonCreateTask: takes the padded spin texts as the time and
/// creates the task; a Backup folder must be set.
void OnCreateTask(AppState& app, Gui& gui);
/// A click on ButtonDeleteTask.
void OnDeleteTask(AppState& app, Gui& gui);
/// Start-up: puts the task tab into its task-present state when the task
/// exists.
void CheckTaskAtStartup(AppState& app, Gui& gui);

}  // namespace qv
