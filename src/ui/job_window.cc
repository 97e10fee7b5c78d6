#include "ui/job_window.h"

#include "jobs/archiver_progress.h"
#include "settings/settings.h"
#include "ui/event_pump.h"

namespace qv {

namespace {

constexpr int kMaxDots = 10;

std::string StepLabel(AppState& app, JobStep step) {
  switch (step) {
    case JobStep::kResting:
      return app.strings.GetText("MainWindow", "StatusBarText");
    case JobStep::kBackup:
      return app.strings.GetText("Messages", "StatusBackup");
    case JobStep::kCopying:
      return app.strings.GetText("Messages", "StatusCopying");
    case JobStep::kTesting:
      return app.strings.GetText("Messages", "StatusTesting");
    case JobStep::kRestore:
      return app.strings.GetText("Messages", "StatusRestore");
  }
  return "";
}

}  // namespace

BackupRequest WindowBackupRequest(AppState& app) {
  return BackupRequestFor(app.run.settings, app.run.profile_folder, [&app] {
    return ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1;
  });
}

std::string ProgressText(AppState& app, const std::string& label, int percent) {
  if (percent >= 0) return label + " " + std::to_string(percent) + "%";
  int& dots = app.run.dot_count;
  std::string text = label + std::string(static_cast<size_t>(dots), '.');
  dots = dots >= kMaxDots ? 0 : dots + 1;
  return text;
}

void WindowJobHost::ShowStep(JobStep step) {
  // A restore's first percentage comes only once 7-Zip has read the
  // archive's headers: the dots say at once that it is under way.
  const std::string label = StepLabel(app_, step);
  gui_.SetStatusText(step == JobStep::kRestore ? ProgressText(app_, label, -1)
                                               : label);
}

void WindowJobHost::Show(int percent) {
  shown_ = ProgressText(app_, label_, percent);
  gui_.SetStatusText(shown_);
  gui_.SetTaskbarProgress(percent);
  if (!gui_.MainWindowShown()) gui_.SetTrayTooltip(shown_);
}

void WindowJobHost::WaitFor(Program& program, JobStep step) {
  label_ = StepLabel(app_, step);
  ArchiverProgress progress;
  PumpEvents(gui_, &program, [&](const Event& event) {
    if (event.kind == EventKind::kTimer) {
      // The output is read on the tick: it is shown no more often, and its
      // pipe holds far more than a second of it.
      progress.Feed(program.TakeAvailableOutput());
      if (!program.StillRunning()) return false;
      Show(progress.percent());
      return true;
    }
    return OnEvent(event, program);
  });
}

// Clicks on controls that cannot act do not come: those controls are
// disabled for the job. What still comes is answered here.
bool WindowJobHost::OnEvent(const Event& event, Program& program) {
  switch (event.kind) {
    case EventKind::kProgramEnded:
      return false;
    case EventKind::kControl:
      if (event.control == Control::ButtonCreateBackup && !cancelled_) {
        cancelled_ = true;
        program.Terminate();
      }
      break;
    case EventKind::kClose:
      app_.platform.dialogs.ShowMessage(
          app_.strings.GetText("MainWindow", "WinTitle"),
          app_.strings.GetText("Messages", "JobRunning"), BoxIcon::kInformation,
          BoxButtons::kOk);
      break;
    case EventKind::kTray:
      gui_.ShowPopUpMenu();
      break;
    case EventKind::kMenu:
      if (event.item != MenuItem::RestoreWin) break;
      [[fallthrough]];
    case EventKind::kShowRequest:
      gui_.ShowMainWindow(WindowShow::kRestore);
      gui_.RemoveTrayIcon();
      break;
    case EventKind::kTaskbarCreated:
      // The new notification area holds no icon; a hidden window needs it.
      if (!gui_.MainWindowShown()) {
        gui_.RemoveTrayIcon();
        gui_.AddTrayIcon(shown_);
      }
      break;
    default:
      break;
  }
  return true;
}

BoxAnswer WindowJobHost::Ask(const std::string& title, const std::string& text,
                             BoxIcon icon, BoxButtons buttons) {
  return app_.platform.dialogs.ShowMessage(title, text, icon, buttons);
}

std::optional<PasswordEntry> WindowJobHost::AskPassword(
    const PasswordPrompt& prompt) {
  return gui_.AskPassword(prompt);
}

std::string WindowJobHost::ChooseArchive(const std::string& title,
                                         const std::string& folder) {
  return gui_.OpenFileDialog(title, folder, "7-Zip (*.7z)", "*.7z");
}

}  // namespace qv
