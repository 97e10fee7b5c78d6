#include "ui/event_loop.h"

#include "app/startup.h"
#include "ui/main_window.h"

namespace qv {

int RunEventLoop(AppState& app, Gui& gui) {
  for (;;) {
    ApplyBackupFolderRule(app, gui);
    const Event event = gui.WaitEvent(kWaitForever, nullptr);
    if (event.kind == EventKind::kClose) return EndProgram(app);
    if (event.kind == EventKind::kMenu && event.item == MenuItem::QuitApp) {
      gui.RemoveTrayIcon();
      return EndProgram(app);
    }
  }
}

}  // namespace qv
