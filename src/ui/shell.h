// Interactive mode after the start-up checks: the window, the start-up checks
// of the task and the desktop shortcut, the timer and the event loop.
#pragma once

#include "app/startup.h"
#include "platform/gui.h"

namespace qv {

class WindowShell : public InteractiveShell {
 public:
  WindowShell(Gui& gui, ShellLinks& links) : gui_(gui), links_(links) {}
  int Run(AppState& app) override;

 private:
  Gui& gui_;
  ShellLinks& links_;
};

}  // namespace qv
