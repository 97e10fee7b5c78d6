#include "ui/desktop.h"

namespace qv {

// Being built: the desktop services.
void CheckShortcutAtStartup(AppState&, Gui&) {}
void OnDesktopShortcut(AppState&, Gui&) {}
void OpenFolder(AppState&) {}
void OnOpenLog(AppState&) {}
void OnTaskScheduler(AppState&) {}

}  // namespace qv
