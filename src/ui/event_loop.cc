#include "ui/event_loop.h"

#include <algorithm>
#include <optional>

#include "app/startup.h"
#include "i18n/language.h"
#include "jobs/backup.h"
#include "jobs/interactive_jobs.h"
#include "schedule/task.h"
#include "settings/settings.h"
#include "ui/desktop.h"
#include "ui/main_window.h"

namespace qv {

namespace {

// What a handler tells the loop: nothing, or the exit code to leave with.
using Outcome = std::optional<int>;

struct CheckBoxRow {
  Control control;
  int AppState::*flag;
  const char* key;
};

constexpr CheckBoxRow kCheckBoxes[] = {
    {Control::CheckClose, &AppState::close_to_tray_flag, kKeyCloseToTray},
    {Control::CheckRestartOE, &AppState::reopen_flag, kKeyReopenTB},
    {Control::CheckStartInTray, &AppState::open_to_tray_flag, kKeyOpenToTray},
    {Control::CheckStayOnTop, &AppState::stay_on_top_flag, kKeyStayOnTop},
};

const CheckBoxRow* FindCheckBox(Control control) {
  for (const CheckBoxRow& row : kCheckBoxes) {
    if (row.control == control) return &row;
  }
  return nullptr;
}

bool IsScheduleOption(Control c) {
  return (c >= Control::OptionDaily && c <= Control::OptionMonthly) ||
         (c >= Control::OptionSunday && c <= Control::OptionSaturday) ||
         (c >= Control::OptionFirst && c <= Control::OptionLastDay);
}

// The check boxes do not toggle themselves: the box is set to the new flag,
// so the box, the flag and the file agree after every click.
void ToggleCheckBox(AppState& app, Gui& gui, const CheckBoxRow& row) {
  int& flag = app.*row.flag;
  flag = 1 - flag;
  gui.SetState(row.control, flag);
  SaveSetting(app.prefs, row.key, static_cast<int64_t>(flag));
  if (row.control == Control::CheckStayOnTop) gui.SetStayOnTop(flag == 1);
}

void ChooseBackupFolder(AppState& app, Gui& gui) {
  const std::string chosen =
      gui.BrowseFolder(app.strings.GetText("Misc", "MsgBackupLocation"),
                       app.platform.env.GetVar("homedrive"));
  if (chosen.empty()) return;  // cancelled: everything stays as it was
  app.backup_folder_path = chosen;
  gui.SetText(Control::BackupPathField, chosen);
  SaveSetting(app.prefs, kKeyBkUpDir, gui.GetText(Control::BackupPathField));
}

void ClearBackupFolder(AppState& app, Gui& gui) {
  gui.SetText(Control::BackupPathField, "");
  SaveSetting(app.prefs, kKeyBkUpDir, std::string());
  app.backup_folder_path.clear();
}

void CreateTaskFromSpins(AppState& app, Gui& gui) {
  app.schedule_hour = PaddedTimeText(gui.GetText(Control::HourSpin));
  app.schedule_minute = PaddedTimeText(gui.GetText(Control::MinuteSpin));
  OnCreateTask(app, gui);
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
  if (number == app.keep_backups) return;
  app.keep_backups = number;
  SaveSetting(app.prefs, kKeyKeepBackups, number);
}

void OnControl(AppState& app, Gui& gui, Control control) {
  if (const CheckBoxRow* row = FindCheckBox(control)) {
    ToggleCheckBox(app, gui, *row);
    return;
  }
  if (IsScheduleOption(control)) {
    OnScheduleOption(app, gui, control);
    return;
  }
  switch (control) {
    case Control::ButtonCreateBackup:
      return RunBackup(app, gui);
    case Control::ButtonRestore:
      return RunRestore(app, gui);
    case Control::ButtonSetLocation:
      return ChooseBackupFolder(app, gui);
    case Control::ButtonOpenLocation:
      return OpenFolder(app);
    case Control::BackupLocation:
      return ClearBackupFolder(app, gui);
    case Control::CompressionTrackBar:
      return SaveSetting(app.prefs, kKeyCompression,
                         gui.GetState(Control::CompressionTrackBar));
    case Control::ButtonCreateTask:
      return CreateTaskFromSpins(app, gui);
    case Control::ButtonDeleteTask:
      return OnDeleteTask(app, gui);
    case Control::ButtonTaskScheduler:
      return OnTaskScheduler(app);
    case Control::ButtonDesktopShortcut:
      return OnDesktopShortcut(app, gui);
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

Outcome OnMenu(AppState& app, Gui& gui, MenuItem item) {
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
      return EndProgram(app);
    case MenuItem::kCount:
      break;
  }
  return std::nullopt;
}

// The decision reads the check box itself, not the flag that mirrors it.
Outcome OnCloseRequest(AppState& app, Gui& gui) {
  if (gui.GetState(Control::CheckClose) != 1) return EndProgram(app);
  // An icon a taskbar restart put back while the window was shown has no
  // tooltip, and the notification area adds no second one: replace it.
  gui.RemoveTrayIcon();
  gui.AddTrayIcon(TrayTooltip(app.strings));
  gui.ShowMainWindow(WindowShow::kHide);
  return std::nullopt;
}

// Once per run: the track bar alone stores a value for every step it moves.
void WarnIfSettingNotSaved(AppState& app) {
  if (!app.prefs.TakeWriteFailure() || app.settings_warned) return;
  app.settings_warned = true;
  Platform& p = app.platform;
  p.dialogs.ShowMessage(
      app.strings.GetText("Messages", "Error"),
      Fill(app.strings.GetText("Messages", "SettingsNotSaved"),
           p.env.CurrentDirectory() + kSettingsFile, ""),
      BoxIcon::kWarning, BoxButtons::kOk);
}

Outcome Dispatch(AppState& app, Gui& gui, const Event& event) {
  switch (event.kind) {
    case EventKind::kControl:
      OnControl(app, gui, event.control);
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
  return std::nullopt;
}

}  // namespace

int RunEventLoop(AppState& app, Gui& gui, uint32_t idle_wait_ms) {
  // A Settings file the start-up could not create is reported at the first
  // change the user makes, when it matters.
  app.prefs.TakeWriteFailure();
  for (;;) {
    ApplyBackupFolderRule(app, gui);
    const Event event = gui.WaitEvent(idle_wait_ms, nullptr);
    if (const Outcome exit_code = Dispatch(app, gui, event)) return *exit_code;
  }
}

}  // namespace qv
