// Interactive mode after the start-up checks: the window, the start-up checks
// of the task and the desktop shortcut, the timer and the event loop.
#pragma once

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// The interactive part after the start-up checks. The start-up asks it to
/// run and ends the program when it returns.
class InteractiveShell {
 public:
  virtual ~InteractiveShell() = default;
  /// Builds the window and runs the event loop until the user quits.
  virtual void Run(AppState& app) = 0;
};

class WindowShell : public InteractiveShell {
 public:
  WindowShell(Gui& gui, ShellLinks& links) : gui_(gui), links_(links) {}
  void Run(AppState& app) override;

 private:
  Gui& gui_;
  ShellLinks& links_;
};

}  // namespace qv
