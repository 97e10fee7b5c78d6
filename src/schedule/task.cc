#include "schedule/task.h"

namespace qv {

// Being built: the scheduled task.
void OnScheduleOption(AppState&, Gui&, Control) {}
void OnCreateTask(AppState&, Gui&) {}
void OnDeleteTask(AppState&, Gui&) {}
void CheckTaskAtStartup(AppState&, Gui&) {}

}  // namespace qv
