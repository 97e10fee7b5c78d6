#include "ui/shell.h"

#include "ui/desktop.h"
#include "ui/event_loop.h"
#include "ui/main_window.h"
#include "ui/task_tab.h"

namespace qv {

void WindowShell::Run(AppState& app) {
  if (!BuildMainWindow(app, gui_)) {
    app.platform.dialogs.ShowMessage(
        app.strings.GetText("Messages", "Error"),
        app.strings.GetText("Messages", "WindowFailed"), BoxIcon::kError,
        BoxButtons::kOk);
    return;
  }
  // The window shows whole before the task tool and the shell are asked:
  // what they find fills in after.
  gui_.PaintNow();
  CheckTaskAtStartup(app, gui_);
  CheckShortcutAtStartup(app, gui_);
  RunEventLoop(app, gui_, links_);
}

}  // namespace qv
