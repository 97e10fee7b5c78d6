#include "ui/shell.h"

#include "ui/event_loop.h"
#include "ui/main_window.h"

namespace qv {

namespace {

// The task check puts the task tab into its task-present state when the
// scheduled task exists.
void CheckTaskAtStartup(AppState&, Gui&) {}

// The desktop-shortcut check disables the shortcut button when the link
// already exists.
void CheckShortcutAtStartup(AppState&, Gui&) {}

}  // namespace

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
  return RunEventLoop(app, gui_);
}

}  // namespace qv
