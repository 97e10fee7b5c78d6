// The event loop of Interactive mode: the Backup-folder rule, one wait, one
// dispatch, until a handler ends the program.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "platform/gui.h"

namespace qv {

/// Runs until a handler ends the program; returns the exit code EndProgram
/// gave. Each pass waits up to `idle_wait_ms` for the next event: only the
/// handlers change the Backup folder, so the loop need not wake on its own.
int RunEventLoop(AppState& app, Gui& gui, uint32_t idle_wait_ms = kWaitForever);

}  // namespace qv
