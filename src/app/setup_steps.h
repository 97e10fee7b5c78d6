// The steps Setup and its uninstaller ask of the program they carry, so that
// they use the program's own task name, task tool and archiver instead of a
// copy of them: "/removetask" and "/deploy". Neither opens a window, takes
// the single-instance mutex or writes the Settings file.
#pragma once

#include "state/app_state.h"

namespace qv {

/// The exit code of a step that did not get its way: the task is still
/// there, or the archiver could not be written.
inline constexpr int kExitSetupStepFailed = 1;

/// Both steps act on the program's own folder, wherever they are started
/// from: that is where its settings, language files and archiver are.
void EnterProgramFolder(Environment& env);

/// Removes the scheduled backup task as the window's Remove Task does, by
/// the name that the `Language` setting's file gives it. Returns 0 when no
/// such task is there afterwards (also when there was none: the tool is then
/// only asked for its list), else kExitSetupStepFailed.
int RemoveTaskStep(AppState& app);

/// Writes the archiver the program carries over a missing or different one
/// (RefreshArchiver). Returns 0 when both files are the program's afterwards,
/// else kExitSetupStepFailed.
int DeployStep(AppState& app);

}  // namespace qv
