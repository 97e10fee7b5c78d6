// The desktop services: the desktop shortcut, opening the Backup folder,
// viewing the Activity log and opening the Task Scheduler console.
#pragma once

#include <string>

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

inline constexpr char kShortcutName[] = "\\Quillvault.lnk";
inline constexpr char kProgramFile[] = "quillvault.exe";
inline constexpr char kTaskSchedulerConsole[] = "taskschd.msc";
/// The platform's path limit, in UTF-16 units with the terminating null.
inline constexpr std::size_t kMaxLinkPath = 260;

/// Everything a shortcut file holds.
struct ShortcutProps {
  std::string target;
  std::string link_path;
  std::string arguments;
  std::string description;
  std::string working_directory;
  int show_command = 1;
  std::string icon_path;
  int icon_index = 0;
};

/// Makes the shortcut file. 0 once the save was reached, whatever it gave;
/// 1 when the link object or its file interface is missing, or when the link
/// path does not fit the platform's path limit (no file is made then).
int CreateShortcut(ShellLinks& links, const ShortcutProps& desc);

/// "Quillvault.lnk" in the user's desktop folder where the platform says it
/// is now (it may have been moved), else in USERPROFILE\Desktop; asked anew
/// each time.
std::string ShortcutPath(Environment& env);

/// Start-up: disables ButtonDesktopShortcut when the link already exists.
void CheckShortcutAtStartup(AppState& app, Gui& gui);
/// Makes the desktop shortcut, then disables the button when anything (a
/// file or a folder) is at the link path. Whether the link was made is read
/// from the desktop itself, so CreateShortcut's result is not needed here.
void OnDesktopShortcut(AppState& app, Gui& gui, ShellLinks& links);
/// Opens the Backup folder in the shell; nothing when there is none.
void OpenFolder(AppState& app);
/// Opens the Activity log (the file the log writer names) with its program,
/// or says that it is missing.
void OnOpenLog(AppState& app);
void OnTaskScheduler(AppState& app);

}  // namespace qv
