#include "ui/shell.h"

#include "schedule/task.h"
#include "ui/desktop.h"
#include "ui/event_loop.h"
#include "ui/main_window.h"

namespace qv {

int WindowShell::Run(AppState& app) {
  app.gui = &gui_;
  app.links = &links_;
  if (!BuildMainWindow(app, gui_)) {
    app.platform.dialogs.ShowMessage(
        app.strings.GetText("Messages", "Error"),
        app.strings.GetText("Messages", "WindowFailed"), BoxIcon::kError,
        BoxButtons::kOk);
    return EndProgram(app);
  }
  CheckTaskAtStartup(app, gui_);
  CheckShortcutAtStartup(app, gui_);
  gui_.StartTimer(kProgressTimerId, 1000);
  gui_.SetEnabled(Control::ButtonCreateTask, false);
  return RunEventLoop(app, gui_, idle_wait_ms_);
}

}  // namespace qv
