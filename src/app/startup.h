// The start-up sequence and the one end sequence of every run.
#pragma once

#include <cstdint>
#include <string>

#include "state/app_state.h"
#include "state/job_outcome.h"
#include "ui/shell.h"

namespace qv {

inline constexpr char kTaskbarCreatedMessage[] = "TaskbarCreated";
inline constexpr char kInstanceMutex[] = "Quillvault";
/// How long a message box of an unattended run waits for an answer before it
/// closes by itself as if OK had been pressed. The Task Scheduler starts no
/// new run while one is still going, so a box nobody answers would stop every
/// later scheduled backup.
inline constexpr uint32_t kUnattendedBoxTimeoutMs = 5 * 60 * 1000;

/// Where an unattended run works: the program's folder when the current
/// directory holds no Settings file and that folder does; empty to stay. The
/// Task Scheduler starts a task's program in the system folder, where none of
/// the program's files are.
std::string UnattendedWorkFolder(Environment& env, FileSystem& fs);

/// Runs the start-up sequence and returns the process exit code. Without a
/// shell, an interactive start that passes its checks ends at once.
int RunStartup(AppState& app, InteractiveShell* shell);

/// The process exit code for a job's outcome: 0 unless it failed.
int ExitCodeOf(const JobOutcome& outcome);

/// Releases what the run holds (a current Preference file is written back
/// when it changed) and returns the exit code to end the process with. Every
/// way out of the program passes here.
int EndProgram(AppState& app, int exit_code = 0);

}  // namespace qv
