// The jobs started from the window and the tray menu: the interactive backup
// and the restore. Each runs to its end inside the handler that started it.
#pragma once

#include "app/app_state.h"
#include "platform/gui.h"

namespace qv {

/// The interactive backup of the Profile folder into the Backup folder.
void RunBackup(AppState& app, Gui& gui);

/// Restores the Profile folder from an archive the user picks.
void RunRestore(AppState& app, Gui& gui);

}  // namespace qv
