// The event loop of Interactive mode: the Backup-folder rule, one wait, one
// dispatch, until the user quits.
#pragma once

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// Runs until the user quits from the tray menu or closes the window without
/// Close to Tray. Each pass waits for the next event without a time limit:
/// only the handlers change the Backup folder, so the loop need not wake on
/// its own.
void RunEventLoop(AppState& app, Gui& gui, ShellLinks& links);

}  // namespace qv
