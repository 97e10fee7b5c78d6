// The window as the host of a job: the step in the status bar, the
// progress of 7-Zip once a second in the status bar, on the taskbar button
// and in the tray tooltip, Cancel to end it, the job's questions, and an
// answer to every other event that still comes while it runs.
#pragma once

#include <optional>
#include <string>

#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// The window's choices as a backup reads them. ReopenTB is read from the
/// Settings file when the backup asks, as a scheduled run reads it.
BackupRequest WindowBackupRequest(AppState& app);

/// "label 42%" once a percentage is known; before that the label with the
/// run's moving dots (advanced by one on each call).
std::string ProgressText(AppState& app, const std::string& label, int percent);

class WindowJobHost : public JobHost {
 public:
  WindowJobHost(AppState& app, Gui& gui) : app_(app), gui_(gui) {}

  bool Attended() const override { return true; }
  void ShowStep(JobStep step) override;
  void WaitFor(Program& program, JobStep step) override;
  bool CancelAsked() const override { return cancelled_; }
  BoxAnswer Ask(const std::string& title, const std::string& text, BoxIcon icon,
                BoxButtons buttons) override;
  std::optional<PasswordEntry> AskPassword(
      const PasswordPrompt& prompt) override;
  std::string ChooseArchive(const std::string& title,
                            const std::string& folder) override;
  std::optional<std::vector<size_t>> ChooseRows(
      const TreePrompt& prompt) override {
    return gui_.ChooseTreeRows(prompt);
  }

 private:
  /// False once the program has ended.
  bool OnEvent(const Event& event, Program& program);
  void Show(int percent);

  AppState& app_;
  Gui& gui_;
  std::string label_;
  std::string shown_;
  bool cancelled_ = false;
};

}  // namespace qv
