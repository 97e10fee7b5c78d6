// The desktop services: the desktop shortcut, opening the Backup folder,
// viewing the Activity log and opening the Task Scheduler console.
#pragma once

#include "app/app_state.h"
#include "platform/gui.h"

namespace qv {

/// Start-up: disables ButtonDesktopShortcut when the link already exists.
void CheckShortcutAtStartup(AppState& app, Gui& gui);
void OnDesktopShortcut(AppState& app, Gui& gui);
/// Opens the Backup folder in the shell; nothing when there is none.
void OpenFolder(AppState& app);
void OnOpenLog(AppState& app);
void OnTaskScheduler(AppState& app);

}  // namespace qv
