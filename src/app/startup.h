// The start-up sequence and the one end sequence of every run.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"

namespace qv {

inline constexpr char kTaskbarCreatedMessage[] = "TaskbarCreated";
inline constexpr char kInstanceMutex[] = "Quillvault";
inline constexpr char kProfileSuffix[] = R"(\AppData\Roaming\Thunderbird)";
/// How long a message box of an unattended run waits for an answer before it
/// closes by itself as if OK had been pressed. The Task Scheduler starts no
/// new run while one is still going, so a box nobody answers would stop every
/// later scheduled backup.
inline constexpr uint32_t kUnattendedBoxTimeoutMs = 5 * 60 * 1000;

/// The interactive part after the checks: the window and the event loop.
class InteractiveShell {
 public:
  virtual ~InteractiveShell() = default;
  /// Builds the window and runs the event loop; returns the exit code that
  /// EndProgram gave.
  virtual int Run(AppState& app) = 0;
};

/// Where an unattended run works: the program's folder when the current
/// directory holds no Settings file and that folder does; empty to stay. The
/// Task Scheduler starts a task's program in the system folder, where none of
/// the program's files are.
std::string UnattendedWorkFolder(Environment& env, FileSystem& fs);

/// Runs the start-up sequence and returns the process exit code. Without a
/// shell, an interactive start that passes its checks ends at once.
int RunStartup(AppState& app, InteractiveShell* shell);

/// Releases what the run holds (a current Preference file is written back
/// when it changed) and returns the exit code to end the process with: 0,
/// except for an unattended backup that failed.
int EndProgram(AppState& app, int exit_code = 0);

}  // namespace qv
