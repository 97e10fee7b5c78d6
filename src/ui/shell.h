// Interactive mode after the start-up checks: the window, the start-up checks
// of the task and the desktop shortcut, the timer and the event loop.
#pragma once

#include "app/startup.h"
#include "platform/gui.h"

namespace qv {

class WindowShell : public InteractiveShell {
 public:
  /// `idle_wait_ms` bounds each wait of the event loop; only a build that
  /// measures the cost of polling sets it.
  WindowShell(Gui& gui, ShellLinks& links, uint32_t idle_wait_ms = kWaitForever)
      : gui_(gui), links_(links), idle_wait_ms_(idle_wait_ms) {}
  int Run(AppState& app) override;

 private:
  Gui& gui_;
  ShellLinks& links_;
  uint32_t idle_wait_ms_;
};

}  // namespace qv
