#include "ui/main_window.h"

#include <algorithm>

#include "base/text.h"
#include "i18n/language.h"
#include "settings/settings.h"
#include "ui/standing.h"
#include "ui/window_layout.h"

namespace qv {

namespace {

std::string Caption(StringTable& strings, const ControlRow& desc) {
  if (desc.text_key.empty()) return std::string(desc.fixed_text);
  return strings.GetText(desc.text_group, desc.text_key);
}

// Creates the panel, then per tab its caption and controls; the status bar
// comes right after the last control of tab 1.
void BuildControls(AppState& app, Gui& gui) {
  StringTable& strings = app.strings;
  int tab_added = 0;
  for (const ControlRow& desc : MainWindowControls()) {
    while (desc.tab > tab_added && tab_added < kTabCount) {
      const TabRow& tab = MainTabs()[static_cast<size_t>(tab_added)];
      gui.AddTab(strings.GetText(tab.text_group, tab.text_key));
      ++tab_added;
    }
    std::string text = Caption(strings, desc);
    if (desc.control == Control::ProfilePathField) {
      text = app.run.profile_folder;
    } else if (desc.control == Control::BackupPathField) {
      text = app.run.settings.bkupdir;
    }
    gui.CreateControl(desc, text);
    if (desc.control == Control::BackupLocation) {
      gui.SetTooltip(desc.control,
                     strings.GetText("MainWindow", "BackupClearTip"));
    }
    if (desc.hidden) gui.SetVisible(desc.control, false);
    if (desc.disabled) gui.SetEnabled(desc.control, false);
  }
}

void BuildLanguageList(AppState& app, Gui& gui) {
  app.run.languages = ListLanguages(app.platform.fs, app.platform.text);
  for (const std::string& item :
       LanguageComboItems(app.run.languages, app.strings,
                          LanguageInUse(app.run.settings.language))) {
    gui.AddListItem(Control::LanguageCombo, item);
  }
  gui.SetState(Control::LanguageCombo, 0);
}

void BuildPopUpMenu(AppState& app, Gui& gui) {
  std::vector<MenuEntry> entries;
  for (const MenuRow& desc : PopUpMenuItems()) {
    MenuEntry entry;
    entry.is_separator = desc.is_separator;
    entry.item = desc.item;
    if (!desc.is_separator) {
      entry.text = app.strings.GetText("PopUpMenu", desc.text_key);
    }
    entries.push_back(std::move(entry));
  }
  gui.CreatePopUpMenu(entries);
}

int Flag(int64_t setting) { return setting == 1 ? 1 : 0; }

void ApplySettings(AppState& app, Gui& gui) {
  Settings& s = app.run.settings;
  gui.SetState(Control::CheckClose, Flag(s.close_to_tray));
  gui.SetState(Control::CheckRestartOE, Flag(s.reopen_tb));
  const ControlRow* bar = FindControl(Control::CompressionTrackBar);
  gui.SetState(Control::CompressionTrackBar,
               std::clamp<int64_t>(s.compression, bar->min, bar->max));
  // The spin box's range; a number outside it stays in the file.
  s.keep_backups = std::clamp<int64_t>(s.keep_backups, 0, kKeepBackupsMax);
  gui.SetText(Control::KeepBackupsSpin, std::to_string(s.keep_backups));
  s.full_every = std::clamp<int64_t>(s.full_every, 0, kFullEveryMax);
  gui.SetText(Control::FullEverySpin, std::to_string(s.full_every));
  s.warn_days = std::clamp<int64_t>(s.warn_days, 0, kWarnDaysMax);
  gui.SetText(Control::WarnDaysSpin, std::to_string(s.warn_days));
  gui.SetState(Control::CheckEncrypt, Flag(s.encrypt));
  if (Flag(s.open_to_tray) == 1) {
    gui.SetState(Control::CheckStartInTray, 1);
    gui.AddTrayIcon(TrayTooltip(app.strings));
    gui.ShowMainWindow(WindowShow::kHide);
  }
  if (Flag(s.stay_on_top) == 1) {
    gui.SetState(Control::CheckStayOnTop, 1);
    gui.SetStayOnTop(true);
  }
}

}  // namespace

bool BuildMainWindow(AppState& app, Gui& gui) {
  const bool visible = app.run.settings.open_to_tray != 1;
  if (!gui.OpenWindow(app.strings.GetText("MainWindow", "WinTitle"),
                      kWindowWidth, kWindowHeight, visible)) {
    return false;
  }
  BuildControls(app, gui);
  BuildLanguageList(app, gui);
  BuildPopUpMenu(app, gui);
  ApplySettings(app, gui);
  if (!app.run.profile_present) gui.SetStatusText(RestingStatus(app));
  AnnounceStanding(app, gui, ShowStanding(app, gui), TrayTooltip(app.strings));
  return true;
}

std::string RestingStatus(AppState& app) {
  return app.run.profile_present
             ? app.strings.GetText("MainWindow", "StatusBarText")
             : app.strings.Format("Messages", "NoProfile",
                                  app.run.profile_folder);
}

void ApplyBackupFolderRule(AppState& app, Gui& gui) {
  const bool held = !app.run.settings.bkupdir.empty();
  const bool present =
      app.platform.fs.Stat(app.run.profile_folder) != PathKind::kNone;
  if (present != app.run.profile_present) {
    app.run.profile_present = present;
    if (!app.run.job_status_shown) gui.SetStatusText(RestingStatus(app));
  }
  const bool backup = held && present;
  gui.SetVisible(Control::ButtonSetLocation, !held);
  gui.SetVisible(Control::ButtonOpenLocation, held);
  gui.SetEnabled(Control::ButtonCreateBackup, backup);
  gui.SetEnabled(Control::ButtonOpenLocation, held);
  // A restore needs only an archive: on a new computer there is neither a
  // Backup folder nor a profile yet.
  gui.SetEnabled(Control::ButtonRestore, true);
  gui.SetMenuItemEnabled(MenuItem::Backup, backup);
  gui.SetMenuItemEnabled(MenuItem::Restore, true);
  gui.SetMenuItemEnabled(MenuItem::RestoreItems, true);
  gui.SetMenuItemEnabled(MenuItem::OpenFolder, held);
  gui.SetMenuItemEnabled(MenuItem::Verify, held);
}

void OnLanguageChosen(AppState& app, Gui& gui) {
  const int64_t item = gui.GetState(Control::LanguageCombo);
  if (item < 1 || static_cast<uint64_t>(item) > app.run.languages.size()) {
    return;  // the prompt
  }
  const LanguageChoice& choice =
      app.run.languages[static_cast<size_t>(item - 1)];
  const int64_t language = LanguageOfFile(choice.file);
  if (language < 0) return;
  SaveSetting(app.prefs, kKeyLanguage, language);
  // The window keeps its texts until the next start; it says so.
  gui.SetStatusText(
      app.strings.Format("Names", "LanguageNextStart", choice.name));
  app.run.job_status_shown = true;
}

std::string TrayTooltip(StringTable& strings) {
  const std::string text = strings.GetText("Messages", "SysTrayTooltip");
  std::string out;
  std::size_t units = 0;
  for (char32_t cp : DecodeUtf8(text)) {
    units += cp > 0xFFFF ? 2 : 1;
    if (units > kTrayTooltipMax) break;
    AppendUtf8(cp, &out);
  }
  return out;
}

}  // namespace qv
