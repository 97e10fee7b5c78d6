// The event loop of Interactive mode: the Backup-folder rule, one wait, one
// dispatch, until a handler ends the program.
#pragma once

#include "app/app_state.h"
#include "platform/gui.h"

namespace qv {

/// Runs until a handler ends the program; returns the exit code EndProgram
/// gave.
int RunEventLoop(AppState& app, Gui& gui);

}  // namespace qv
