/*
 * Finds, creates and removes the scheduled task by running the schtasks tool through the launcher.
 * Creation hands the schedule to RegisterTask and then judges success by a fresh existence check:
 * a scan of the "/query" listing for the task name, letter case ignored. Deletion runs "/delete
 * /tn <name> /f" and is judged the same way, not by the tool's exit code. The task name comes from
 * the language strings anew on every call.
 */
#include "schedule/task.h"

#include "base/text.h"
#include "jobs/activity_log.h"
#include "schedule/task_definition.h"

namespace qv {

namespace {

// Runs the tool with the arguments and waits for it; its window is shown and
// its exit code is not used, since TaskExists decides the outcome.
void RunTaskTool(Launcher& launcher, const std::string& arguments) {
  // The window stays visible because only `wait` is set, not `hidden`.
  StartOptions options;
  options.wait = true;
  launcher.StartProgram(kTaskTool, arguments, "", options);
}

}  // namespace

std::string PaddedTimeText(std::string_view text) {
  // The size is counted in decoded characters rather than bytes, so a single two-byte character
  // still gets the "0" in front; "7" becomes "07".
  const std::u32string chars = DecodeUtf8(text);
  if (chars.size() >= 2) return std::string(text);
  std::string padded = "0";
  if (!chars.empty()) AppendUtf8(chars.front(), &padded);
  return padded;
}

std::string DeleteTaskArguments(const std::string& task_name) {
  return "/delete /tn " + task_name + " /f";
}

std::optional<bool> FindTask(Launcher& launcher, TextServices& text,
                             const std::string& task_name) {
  StartOptions options;
  options.hidden = true;
  // The handle must be kept and the output read, or there is no program to read lines from;
  // without one the answer stays unknown.
  options.keep_handle = true;
  options.read_output = true;
  StartResult started = launcher.StartProgram(kTaskTool, "/query", "", options);
  if (!started.started || !started.program) return std::nullopt;
  const std::string wanted = text.ToUpper(task_name);
  std::string line;
  // Lines are read only while the tool is still running; the first matching line ends the scan.
  while (started.program->StillRunning()) {
    // An empty name would occur in every line.
    if (started.program->ReadOutputLine(&line) && !wanted.empty() &&
        text.ToUpper(line).find(wanted) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool TaskExists(Launcher& launcher, TextServices& text,
                const std::string& task_name) {
  return FindTask(launcher, text, task_name).value_or(false);
}

std::string TaskName(AppState& app) {
  return app.strings.GetText("TaskWindow", "TaskName");
}

bool CreateTask(AppState& app, const Schedule& schedule) {
  Platform& p = app.platform;
  // RegisterTask's own result is not used here; the query that follows decides.
  RegisterTask(p, schedule, TaskName(app), p.env.CurrentDirectory());
  const bool created = TaskExists(p.launcher, p.text, TaskName(app));
  WriteLog(p, kLogName,
           app.strings.GetText("LogMessages",
                               created ? "TaskSucceed" : "TaskFail"));
  return created;
}

bool DeleteTask(AppState& app) {
  Platform& p = app.platform;
  RunTaskTool(p.launcher, DeleteTaskArguments(TaskName(app)));
  // The same existence check as creation, inverted: an unknown answer counts as gone.
  return !TaskExists(p.launcher, p.text, TaskName(app));
}

bool TaskPresent(AppState& app) {
  return TaskExists(app.platform.launcher, app.platform.text, TaskName(app));
}

}  // namespace qv
