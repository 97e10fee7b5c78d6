#include "jobs/archiver_watch.h"

namespace qv {

namespace {

constexpr int kMaxDots = 10;

}  // namespace

std::string ProgressText(AppState& app, const std::string& label,
                         int percent) {
  if (percent >= 0) return label + " " + std::to_string(percent) + "%";
  int& dots = app.run.dot_count;
  std::string text = label + std::string(static_cast<size_t>(dots), '.');
  dots = dots >= kMaxDots ? 0 : dots + 1;
  return text;
}

void ArchiverWatch::Show(int percent) {
  shown_ = ProgressText(app_, label_, percent);
  gui_.SetStatusText(shown_);
  gui_.SetTaskbarProgress(percent);
  if (!gui_.MainWindowShown()) gui_.SetTrayTooltip(shown_);
}

// Clicks on controls that cannot act do not come: those controls are
// disabled for the job. What still comes is answered here.
void ArchiverWatch::Wait(Program& archiver) {
  ArchiverProgress progress;
  for (;;) {
    const Event event = gui_.WaitEvent(kWaitForever, &archiver);
    switch (event.kind) {
      case EventKind::kProgramEnded:
        return;
      case EventKind::kTimer:
        // The output is read on the tick: it is shown no more often, and
        // its pipe holds far more than a second of it.
        progress.Feed(archiver.TakeAvailableOutput());
        if (!archiver.StillRunning()) return;
        Show(progress.percent());
        break;
      case EventKind::kControl:
        if (event.control == Control::ButtonCreateBackup && !cancelled_) {
          cancelled_ = true;
          archiver.Terminate();
        }
        break;
      case EventKind::kClose:
        app_.platform.dialogs.ShowMessage(
            app_.strings.GetText("MainWindow", "WinTitle"),
            app_.strings.GetText("Messages", "JobRunning"),
            BoxIcon::kInformation, BoxButtons::kOk);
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
  }
}

}  // namespace qv
