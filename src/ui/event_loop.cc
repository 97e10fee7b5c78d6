#include "ui/event_loop.h"

#include <algorithm>

#include "i18n/language.h"
#include "jobs/backup.h"
#include "jobs/paths.h"
#include "jobs/restore.h"
#include "jobs/restore_items_job.h"
#include "jobs/verify.h"
#include "settings/settings.h"
#include "ui/desktop.h"
#include "ui/event_pump.h"
#include "ui/job_window.h"
#include "ui/main_window.h"
#include "ui/password_tab.h"
#include "ui/standing.h"
#include "ui/task_tab.h"
#include "ui/window_layout.h"

namespace qv {

namespace {

constexpr uint32_t kProgressIntervalMs = 1000;

// What a handler tells the loop.
enum class Next { kGoOn, kQuit };

struct CheckBoxRow {
  Control control;
  int64_t Settings::*setting;
};

constexpr CheckBoxRow kCheckBoxes[] = {
    {Control::CheckClose, &Settings::close_to_tray},
    {Control::CheckRestartOE, &Settings::reopen_tb},
    {Control::CheckStartInTray, &Settings::open_to_tray},
    {Control::CheckStayOnTop, &Settings::stay_on_top},
};

const CheckBoxRow* FindCheckBox(Control control) {
  for (const CheckBoxRow& row : kCheckBoxes) {
    if (row.control == control) return &row;
  }
  return nullptr;
}

// The check boxes do not toggle themselves: the box is set to the new value,
// so the box, the run's setting and the file agree after every click. Any
// value but 1 counts as off.
void ToggleCheckBox(AppState& app, Gui& gui, const CheckBoxRow& row) {
  const int64_t on = app.run.settings.*row.setting == 1 ? 0 : 1;
  gui.SetState(row.control, static_cast<int>(on));
  ChangeSetting(app.prefs, app.run.settings, row.setting, on);
  if (row.control == Control::CheckStayOnTop) gui.SetStayOnTop(on == 1);
}

void ChooseBackupFolder(AppState& app, Gui& gui) {
  const std::string chosen =
      gui.BrowseFolder(app.strings.GetText("Misc", "MsgBackupLocation"),
                       app.platform.env.GetVar("homedrive"));
  if (chosen.empty()) return;  // cancelled: everything stays as it was
  // Archives inside the profile would be archived by every later backup and
  // deleted by a restore.
  const std::string& profile = app.run.profile_folder;
  if (IsSameOrInside(app.platform.text, chosen, profile)) {
    app.platform.dialogs.ShowMessage(
        app.strings.GetText("Messages", "Error"),
        app.strings.Format("Messages", "FolderInProfile", profile),
        BoxIcon::kWarning, BoxButtons::kOk);
    return;
  }
  gui.SetText(Control::BackupPathField, chosen);
  ChangeSetting(app.prefs, app.run.settings, &Settings::bkupdir, chosen);
}

void ClearBackupFolder(AppState& app, Gui& gui) {
  gui.SetText(Control::BackupPathField, "");
  ChangeSetting(app.prefs, app.run.settings, &Settings::bkupdir,
                std::string());
}

// Typing and the arrows both arrive here, and so does the start-up's own
// text; only a new number reaches the Settings file. True when it did.
bool StoreSpinNumber(AppState& app, Gui& gui, Control spin,
                     int64_t Settings::*field, int64_t most) {
  const std::string text = gui.GetText(spin);
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int64_t number = std::min<int64_t>(std::stoll(text), most);
  if (number == app.run.settings.*field) return false;
  ChangeSetting(app.prefs, app.run.settings, field, number);
  return true;
}

bool IsInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEditField:
    case ControlKind::kHyperlink:
    case ControlKind::kButton:
    case ControlKind::kOption:
    case ControlKind::kCheck:
    case ControlKind::kTrackBar:
    case ControlKind::kSpin:
    case ControlKind::kCombo:
      return true;
    default:
      return false;
  }
}

constexpr MenuItem kJobMenuItems[] = {
    MenuItem::Backup, MenuItem::Restore,    MenuItem::RestoreItems,
    MenuItem::Verify, MenuItem::OpenFolder, MenuItem::QuitApp};

// Runs a job with the window set for it: the inputs that cannot act while it
// runs are disabled, so that they look it; Backup becomes Cancel; the
// progress timer runs only now. Afterwards the window is as before, and the
// status bar (and a notification, when the window is hidden) says how the
// job ended.
enum class Job { kBackup, kRestore, kVerify, kRestoreItems };

void RunJob(AppState& app, Gui& gui, Job job) {
  std::vector<Control> disabled;
  for (const ControlRow& row : MainWindowControls()) {
    if (!IsInput(row.kind) || row.control == Control::ButtonCreateBackup ||
        !gui.IsEnabled(row.control)) {
      continue;
    }
    gui.SetEnabled(row.control, false);
    disabled.push_back(row.control);
  }
  gui.SetText(Control::ButtonCreateBackup,
              app.strings.GetText("MainWindow", "ButtonCancel"));
  gui.SetEnabled(Control::ButtonCreateBackup, true);
  for (MenuItem item : kJobMenuItems) gui.SetMenuItemEnabled(item, false);
  app.run.job_status_shown = false;
  gui.StartTimer(kProgressTimerId, kProgressIntervalMs);

  WindowJobHost host(app, gui);
  JobOutcome outcome;
  switch (job) {
    case Job::kBackup:
      outcome = RunBackup(app, WindowBackupRequest(app), host);
      break;
    case Job::kRestore:
      outcome = RunRestore(app, RestoreRequestFor(app.run.settings), host);
      break;
    case Job::kVerify:
      outcome = RunVerify(app, RestoreRequestFor(app.run.settings), host);
      break;
    case Job::kRestoreItems:
      outcome = RunRestoreItems(app, RestoreRequestFor(app.run.settings), host);
      break;
  }

  gui.StopTimer(kProgressTimerId);
  gui.SetTaskbarProgress(-1);
  ShowStanding(app, gui);
  gui.SetText(Control::ButtonCreateBackup,
              app.strings.GetText("MainWindow", "ButtonCreateBackup"));
  for (Control control : disabled) gui.SetEnabled(control, true);
  gui.SetMenuItemEnabled(MenuItem::QuitApp, true);
  if (!gui.MainWindowShown()) gui.SetTrayTooltip(TrayTooltip(app.strings));

  // A verification's reason says how many archives are good, whatever the
  // outcome; a failure's is empty when the user said No to a question.
  std::string said = outcome.reason;
  if (job != Job::kVerify && outcome.done()) {
    const size_t slash = outcome.archive.find_last_of("\\/");
    const char* key = job == Job::kBackup         ? "StatusSaved"
                      : job == Job::kRestoreItems ? "StatusItemsRestored"
                                                  : "StatusRestored";
    said = app.strings.Format(
        "Messages", key,
        outcome.archive.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  if (said.empty()) {
    gui.SetStatusText(RestingStatus(app));
    return;
  }
  gui.SetStatusText(said);
  app.run.job_status_shown = true;
  if (!gui.MainWindowShown()) {
    gui.ShowTrayNotification(app.strings.GetText("MainWindow", "WinTitle"),
                             said, outcome.end == JobEnd::kFailed
                                       ? NoticeIcon::kWarning
                                       : NoticeIcon::kInformation);
  }
}

void OnControl(AppState& app, Gui& gui, ShellLinks& links, Control control) {
  if (const CheckBoxRow* row = FindCheckBox(control)) {
    ToggleCheckBox(app, gui, *row);
    return;
  }
  if (IsScheduleOption(control)) {
    OnScheduleOption(app, gui, control);
    return;
  }
  if (IsPasswordControl(control)) {
    OnPasswordControl(app, gui, control);
    return;
  }
  switch (control) {
    case Control::ButtonCreateBackup:
      return RunJob(app, gui, Job::kBackup);
    case Control::ButtonRestore:
      return RunJob(app, gui, Job::kRestore);
    case Control::ButtonSetLocation:
      return ChooseBackupFolder(app, gui);
    case Control::ButtonOpenLocation:
      return OpenFolder(app);
    case Control::BackupLocation:
      return ClearBackupFolder(app, gui);
    case Control::CompressionTrackBar:
      return ChangeSetting(app.prefs, app.run.settings, &Settings::compression,
                           gui.GetState(Control::CompressionTrackBar));
    case Control::ButtonCreateTask:
      return OnCreateTask(app, gui);
    case Control::ButtonDeleteTask:
      return OnDeleteTask(app, gui);
    case Control::ButtonTaskScheduler:
      return OnTaskScheduler(app);
    case Control::ButtonDesktopShortcut:
      return OnDesktopShortcut(app, gui, links);
    case Control::ButtonOpenLog:
      return OnOpenLog(app);
    case Control::KeepBackupsSpin:
      StoreSpinNumber(app, gui, control, &Settings::keep_backups,
                      kKeepBackupsMax);
      return;
    case Control::FullEverySpin:
      StoreSpinNumber(app, gui, control, &Settings::full_every, kFullEveryMax);
      return;
    case Control::WarnDaysSpin:
      if (StoreSpinNumber(app, gui, control, &Settings::warn_days,
                          kWarnDaysMax)) {
        ShowStanding(app, gui);
      }
      return;
    case Control::LanguageCombo:
      return OnLanguageChosen(app, gui);
    default:
      return;  // fields, labels, spin boxes, the tab panel
  }
}

Next OnMenu(AppState& app, Gui& gui, MenuItem item) {
  switch (item) {
    case MenuItem::RestoreWin:
      ShowStanding(app, gui);  // its age may have grown while hidden
      gui.ShowMainWindow(WindowShow::kRestore);
      gui.RemoveTrayIcon();
      break;
    case MenuItem::Backup:
      RunJob(app, gui, Job::kBackup);
      break;
    case MenuItem::Restore:
      RunJob(app, gui, Job::kRestore);
      break;
    case MenuItem::RestoreItems:
      RunJob(app, gui, Job::kRestoreItems);
      break;
    case MenuItem::Verify:
      RunJob(app, gui, Job::kVerify);
      break;
    case MenuItem::OpenFolder:
      OpenFolder(app);
      break;
    case MenuItem::QuitApp:
      gui.RemoveTrayIcon();
      return Next::kQuit;
    case MenuItem::kCount:
      break;
  }
  return Next::kGoOn;
}

// The decision reads the check box itself, not the setting behind it.
Next OnCloseRequest(AppState& app, Gui& gui) {
  if (gui.GetState(Control::CheckClose) != 1) return Next::kQuit;
  // An icon a taskbar restart put back while the window was shown has no
  // tooltip, and the notification area adds no second one: replace it.
  gui.RemoveTrayIcon();
  gui.AddTrayIcon(TrayTooltip(app.strings));
  app.run.notice_icon = false;  // the tray's own icon from now on
  gui.ShowMainWindow(WindowShow::kHide);
  return Next::kGoOn;
}

// Once per run: the track bar alone stores a value for every step it moves.
void WarnIfSettingNotSaved(AppState& app) {
  if (!app.prefs.TakeWriteFailure() || app.run.settings_warned) return;
  app.run.settings_warned = true;
  Platform& p = app.platform;
  p.dialogs.ShowMessage(
      app.strings.GetText("Messages", "Error"),
      app.strings.Format("Messages", "SettingsNotSaved",
                         p.env.CurrentDirectory() + kSettingsFile),
      BoxIcon::kWarning, BoxButtons::kOk);
}

Next Dispatch(AppState& app, Gui& gui, ShellLinks& links,
              const Event& event) {
  // How the last job ended stays in the status bar until the next action.
  if (app.run.job_status_shown &&
      (event.kind == EventKind::kControl || event.kind == EventKind::kMenu)) {
    app.run.job_status_shown = false;
    gui.SetStatusText(RestingStatus(app));
  }
  switch (event.kind) {
    case EventKind::kControl:
      OnControl(app, gui, links, event.control);
      WarnIfSettingNotSaved(app);
      break;
    case EventKind::kMenu:
      return OnMenu(app, gui, event.item);
    case EventKind::kTray:
      gui.ShowPopUpMenu();
      break;
    case EventKind::kClose:
      return OnCloseRequest(app, gui);
    case EventKind::kTaskbarCreated:
      // The new notification area holds no icon: put one back, even while
      // the window is shown; it carries no tooltip.
      gui.RemoveTrayIcon();
      gui.AddTrayIcon("");
      break;
    case EventKind::kShowRequest:
      gui.ShowMainWindow(WindowShow::kRestore);
      gui.RemoveTrayIcon();
      break;
    case EventKind::kNoticeEnded:
      // The icon put up only to carry a notice goes with it.
      if (app.run.notice_icon && gui.MainWindowShown()) gui.RemoveTrayIcon();
      app.run.notice_icon = false;
      break;
    default:
      break;  // timer ticks, an ended wait
  }
  return Next::kGoOn;
}

}  // namespace

void RunEventLoop(AppState& app, Gui& gui, ShellLinks& links) {
  // A Settings file the start-up could not create is reported at the first
  // change the user makes, when it matters.
  app.prefs.TakeWriteFailure();
  if (!app.run.notice.empty()) {
    gui.SetStatusText(app.run.notice);
    app.run.job_status_shown = true;
    app.run.notice.clear();
  }
  ApplyBackupFolderRule(app, gui);
  PumpEvents(gui, nullptr, [&](const Event& event) {
    if (Dispatch(app, gui, links, event) == Next::kQuit) return false;
    ApplyBackupFolderRule(app, gui);
    return true;
  });
}

}  // namespace qv
