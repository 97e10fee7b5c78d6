// The window while an archiver of a job runs: its progress once a second in
// the status bar, on the taskbar button and in the tray tooltip, Cancel to
// end it, and an answer to every other click that still comes.
#pragma once

#include <string>

#include "jobs/archiver_progress.h"
#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// "label 42%" once a percentage is known; before that the label with the
/// run's moving dots (advanced by one on each call).
std::string ProgressText(AppState& app, const std::string& label, int percent);

class ArchiverWatch {
 public:
  ArchiverWatch(AppState& app, Gui& gui) : app_(app), gui_(gui) {}

  /// The words in front of the percentage, e.g. "Creating backup".
  void SetLabel(std::string label) { label_ = std::move(label); }
  /// Returns once the archiver has ended: on its own, or because Cancel was
  /// clicked and it was ended.
  void Wait(Program& archiver);
  /// Cancel was clicked during one of the waits.
  bool cancelled() const { return cancelled_; }

 private:
  void Show(int percent);

  AppState& app_;
  Gui& gui_;
  std::string label_;
  std::string shown_;
  bool cancelled_ = false;
};

}  // namespace qv
