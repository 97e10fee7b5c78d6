#include "ui/event_loop.h"

#include <algorithm>

#include "i18n/language.h"
#include "jobs/backup.h"
#include "jobs/restore.h"
#include "settings/settings.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/password_tab.h"
#include "ui/task_tab.h"

namespace qv {

namespace {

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
// text; only a new number reaches the Settings file.
void StoreKeepBackups(AppState& app, Gui& gui) {
  const std::string text = gui.GetText(Control::KeepBackupsSpin);
  if (text.empty() || text.size() > 9) return;
  for (char c : text) {
    if (c < '0' || c > '9') return;
  }
  const int64_t number = std::min<int64_t>(std::stoll(text), kKeepBackupsMax);
  if (number == app.run.settings.keep_backups) return;
  ChangeSetting(app.prefs, app.run.settings, &Settings::keep_backups, number);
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
      RunBackup(app, gui);
      return;
    case Control::ButtonRestore:
      RunRestore(app, gui);
      return;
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
      return StoreKeepBackups(app, gui);
    case Control::LanguageCombo:
      return OnLanguageSelected(app.prefs,
                                gui.GetText(Control::LanguageCombo));
    default:
      return;  // fields, labels, spin boxes, the tab panel
  }
}

Next OnMenu(AppState& app, Gui& gui, MenuItem item) {
  switch (item) {
    case MenuItem::RestoreWin:
      gui.ShowMainWindow(WindowShow::kRestore);
      gui.RemoveTrayIcon();
      break;
    case MenuItem::Backup:
      RunBackup(app, gui);
      break;
    case MenuItem::Restore:
      RunRestore(app, gui);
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
  for (;;) {
    ApplyBackupFolderRule(app, gui);
    const Event event = gui.WaitEvent(kWaitForever, nullptr);
    if (Dispatch(app, gui, links, event) == Next::kQuit) return;
  }
}

}  // namespace qv
