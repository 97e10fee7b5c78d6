// Unattended mode's side of a job: nobody watches, the boxes close by
// themselves, and the request comes from the Settings file.
#pragma once

#include <optional>
#include <string>

#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

namespace qv {

/// A job's host without a window: nothing is shown, a wait just waits, and
/// nothing can be chosen or typed.
class UnattendedHost : public JobHost {
 public:
  explicit UnattendedHost(Dialogs& dialogs) : dialogs_(dialogs) {}

  bool Attended() const override { return false; }
  void ShowStep(JobStep) override {}
  void WaitFor(Program& program, JobStep) override { program.WaitForExit(); }
  bool CancelAsked() const override { return false; }
  BoxAnswer Ask(const std::string& title, const std::string& text, BoxIcon icon,
                BoxButtons buttons) override {
    return dialogs_.ShowMessage(title, text, icon, buttons);
  }
  std::optional<PasswordEntry> AskPassword(const PasswordPrompt&) override {
    return std::nullopt;
  }
  std::string ChooseArchive(const std::string&, const std::string&) override {
    return "";
  }

 private:
  Dialogs& dialogs_;
};

/// The request of a scheduled backup, read from the Settings file in one
/// open; a file that is there but cannot be read is logged, since the run
/// would otherwise only say that no Backup folder is set.
BackupRequest UnattendedBackupRequest(AppState& app);

/// The whole of Unattended mode: the language of the user's locale, the
/// request, and one backup without a window.
JobOutcome RunScheduledBackup(AppState& app);
/// "/verify": every archive of the Backup folder tested without a window.
JobOutcome RunUnattendedVerify(AppState& app);

}  // namespace qv
