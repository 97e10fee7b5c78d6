// The scheduled backup task as a Task Scheduler definition (XML), and its
// registration with schtasks from a temporary file. Platform-neutral: the
// tool and the file are reached through the ports.
#pragma once

#include <optional>
#include <string>

#include "platform/ports.h"

namespace qv {

struct Schedule;  // schedule/task.h

/// The definition of the task that runs the program in `program_folder`
/// (ending with a backslash) with the unattended switch on `schedule`, in
/// the Task Scheduler's XML form (version 1.2). `now` dates the start
/// boundary: today at the chosen time while that time is still ahead,
/// otherwise tomorrow, so that no start lies between the boundary and the
/// registration for the catch-up setting to run at once.
///
/// Nothing when the schedule names no task: no frequency, a weekly or a
/// monthly n-th weekday task without a weekday, an unknown token, or a time
/// other than two digits each within 00:00 to 23:59.
std::optional<std::string> TaskDefinitionXml(const Schedule& schedule,
                                             const std::string& task_name,
                                             const std::string& program_folder,
                                             const LocalTime& now);

/// The file the definition is written to for the tool: in the folder of the
/// TEMP variable, or in the current directory when it is not set.
std::string TaskDefinitionFile(Environment& env);

/// "/create /xml <file> /tn <name>": the file quoted, since a temporary
/// folder often has a blank; the name inserted as it is, as "/delete" and
/// the existence test take it.
std::string RegisterTaskArguments(const std::string& definition_file,
                                  const std::string& task_name);

/// Writes the definition (UTF-16LE with a byte-order mark, as the Task
/// Scheduler reads it) to TaskDefinitionFile, runs schtasks with
/// RegisterTaskArguments in view and waits for it, then removes the file in
/// every case. True when the tool ended with exit code 0; false when it
/// refused, or when nothing was run because the schedule names no task or
/// the file could not be written.
bool RegisterTask(Platform& p, const Schedule& schedule,
                  const std::string& task_name,
                  const std::string& program_folder);

}  // namespace qv
