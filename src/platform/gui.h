// The window port: the main window, its controls, the status bar, the tray
// icon with its menu, the window timer and the two file dialogs, in the
// program's own terms. platform/win32 turns it into native controls;
// platform/fake records it for the native tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports.h"

namespace qv {

/// Every control of the main window, named after its caption key where it has
/// one. The order is the order of creation; a control's Win32 ID is
/// kFirstControlId plus its position here, so it never changes.
enum class Control {
  // Tab 1
  TBPath,
  ProfilePathField,
  BackupLocation,
  BackupPathField,
  ButtonCreateBackup,
  ButtonSetLocation,
  ButtonOpenLocation,
  ButtonRestore,
  MainStatusBar,
  // Tab 2
  TextCompress,
  CompressionTrackBar,
  TextNone,
  TextUltra,
  // Tab 3
  TaskFrame,
  OptionDaily,
  OptionWeekly,
  OptionMonthly,
  HourSpin,
  TimeSeparator,
  MinuteSpin,
  ValidTime,
  TextMonth,
  OptionSunday,
  OptionMonday,
  OptionTuesday,
  OptionWednesday,
  OptionThursday,
  OptionFriday,
  OptionSaturday,
  ButtonCreateTask,
  ButtonTaskScheduler,
  ButtonDeleteTask,
  OptionFirst,
  OptionSecond,
  OptionThird,
  OptionFourth,
  OptionLast,
  OptionLastDay,
  // Tab 4
  CheckClose,
  CheckRestartOE,
  CheckStartInTray,
  CheckStayOnTop,
  ButtonDesktopShortcut,
  ButtonOpenLog,
  LanguageCombo,
  // The window's own parts
  MainPanel,
  TrayIcon,
  // Retention on tab 2; after the others so their IDs stay as they were.
  TextKeepBackups,
  KeepBackupsSpin,
  TextKeepHint,
  // Encryption on tab 2.
  CheckEncrypt,
  ButtonSetPassword,
  // Hidden labels that name the input fields without a visible caption of
  // their own for accessibility tools, which take an input field's name from
  // the label just before it.
  HourName,
  MinuteName,
  LanguageName,
  // Where the backups stand, on tab 1; when to warn, on tab 4.
  BackupStanding,
  TextWarnDays,
  WarnDaysSpin,
  TextWarnHint,
  // The warning sign before the standing line, shown only when it warns.
  StandingIcon,
  // Full and differential archives, on tab 2.
  TextFullEvery,
  FullEverySpin,
  TextFullHint,
  kCount
};

inline constexpr int kControlCount = static_cast<int>(Control::kCount);
inline constexpr int kFirstControlId = 1000;
inline constexpr int ControlId(Control c) {
  return kFirstControlId + static_cast<int>(c);
}

/// The items of the tray icon's pop-up menu. Win32 command IDs are
/// kFirstMenuId plus the position here.
enum class MenuItem {
  RestoreWin,
  Backup,
  Restore,
  OpenFolder,
  QuitApp,
  Verify,
  RestoreItems,
  kCount
};
inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::kCount);
inline constexpr int kFirstMenuId = 2000;
inline constexpr int MenuId(MenuItem m) {
  return kFirstMenuId + static_cast<int>(m);
}

enum class ControlKind {
  kLabel,
  kReadOnlyField,
  kEditField,
  kHyperlink,
  kButton,
  kFrame,
  kOption,
  kCheck,
  kTrackBar,
  kSpin,
  kCombo,
  kTabPanel,
  kStatusBar,
  kWarningIcon,  // the system's warning sign, small icon size
};

/// Option buttons clear only the others of their own group.
enum class OptionGroup { kNone, kFrequency, kWeekday, kWeekOfMonth };

/// One control as data. Positions and sizes are pixels at 96 DPI, relative
/// to the tab page (tab 1..4) or to the window's inner area (tab 0).
struct ControlRow {
  Control control;
  ControlKind kind;
  int tab;
  int x, y, w, h;
  std::string_view text_group;  // String-table caption; empty: fixed_text
  std::string_view text_key;
  std::string_view fixed_text;
  OptionGroup group = OptionGroup::kNone;
  int min = 0;  // track bar and spin box range
  int max = 0;
  bool hidden = false;    // hidden right after its creation
  bool disabled = false;  // disabled right after its creation
};

/// One entry of the pop-up menu; a separator has is_separator set.
struct MenuEntry {
  bool is_separator = false;
  MenuItem item = MenuItem::RestoreWin;
  std::string text;
};

/// The sign a tray notification carries.
enum class NoticeIcon { kInformation, kWarning };

enum class EventKind {
  kNone,            // the wait timed out
  kControl,         // a click, a change of the track bar or the combo box
  kMenu,            // a pop-up menu item was chosen
  kTray,            // any click on the tray icon
  kClose,           // the user asked to close the main window
  kTaskbarCreated,  // the taskbar (and the notification area) was re-created
  kTimer,           // a tick of the window timer
  kProgramEnded,    // the program given to WaitEvent has ended
  kShowRequest,     // a second start asked this window to come forward
  kNoticeEnded,     // a tray notification timed out or was closed
};

struct Event {
  EventKind kind = EventKind::kNone;
  Control control = Control::kCount;
  MenuItem item = MenuItem::kCount;
};

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
inline constexpr int kProgressTimerId = 1;

enum class WindowShow { kHide, kRestore };

class Gui {
 public:
  virtual ~Gui() = default;

  // Building, once per run, in the order of the window description.
  /// Opens the main window centred with the given inner size; false when it
  /// cannot be created.
  virtual bool OpenWindow(const std::string& title, int width, int height,
                          bool visible) = 0;
  /// Creates a control: the tab panel, a control of a tab, the status bar.
  virtual void CreateControl(const ControlRow& desc,
                             const std::string& text) = 0;
  /// Adds one tab with its caption to the tab panel.
  virtual void AddTab(const std::string& caption) = 0;
  virtual void AddListItem(Control control, const std::string& text) = 0;
  /// False when the menu cannot be made; the start-up goes on without it.
  virtual bool CreatePopUpMenu(const std::vector<MenuEntry>& entries) = 0;
  virtual void StartTimer(int id, uint32_t interval_ms) = 0;
  virtual void StopTimer(int id) = 0;

  // Controls.
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual bool IsEnabled(Control control) = 0;
  virtual void SetVisible(Control control, bool visible) = 0;
  virtual void SetText(Control control, const std::string& text) = 0;
  virtual std::string GetText(Control control) = 0;
  /// Checked (0/1) for check and option buttons, the position of a track bar,
  /// the selected item of a list (-1: none). After a click, the handler of a
  /// check or option button sets the state the button keeps; checking an
  /// option button clears the others of its group.
  virtual void SetState(Control control, int64_t state) = 0;
  virtual int64_t GetState(Control control) = 0;
  virtual void SetFocus(Control control) = 0;
  /// The tooltip shown while the mouse rests on the control.
  virtual void SetTooltip(Control control, const std::string& text) = 0;
  /// The one field of the status bar, centred.
  virtual void SetStatusText(const std::string& text) = 0;

  // The window, the tray icon and its menu.
  virtual void ShowMainWindow(WindowShow how) = 0;
  /// True while the main window is shown (not hidden in the tray).
  virtual bool MainWindowShown() = 0;
  /// Paints the shown window and its controls now, before the next wait.
  virtual void PaintNow() = 0;
  /// The share of a job done on the window's taskbar button, 0..100; -1
  /// takes the progress away.
  virtual void SetTaskbarProgress(int percent) = 0;
  virtual void SetStayOnTop(bool on_top) = 0;
  /// Adds the tray icon; an empty tooltip sets none.
  virtual void AddTrayIcon(const std::string& tooltip) = 0;
  virtual void RemoveTrayIcon() = 0;
  /// Changes the tooltip of the tray icon shown.
  virtual void SetTrayTooltip(const std::string& tooltip) = 0;
  /// A notification from the tray icon (a balloon), when it is shown.
  virtual void ShowTrayNotification(const std::string& title,
                                    const std::string& text,
                                    NoticeIcon icon) = 0;
  virtual void SetMenuItemEnabled(MenuItem item, bool enabled) = 0;
  /// Shows the pop-up menu at the mouse position; a choice arrives as a
  /// kMenu event.
  virtual void ShowPopUpMenu() = 0;

  /// Waits up to `timeout_ms` (kWaitForever: no limit) for the next event.
  /// When `program` is given, its end also ends the wait (kProgramEnded).
  virtual Event WaitEvent(uint32_t timeout_ms, Program* program) = 0;

  // Dialogs owned by the main window.
  /// The folder chosen, ending with a backslash; empty when cancelled.
  virtual std::string BrowseFolder(const std::string& text,
                                   const std::string& start_folder) = 0;
  /// One existing file chosen; empty when cancelled. `filter_name` is shown,
  /// `pattern` (e.g. "*.7z") selects.
  virtual std::string OpenFileDialog(const std::string& title,
                                     const std::string& start_folder,
                                     const std::string& filter_name,
                                     const std::string& pattern) = 0;
  /// A small modal dialog whose fields hide what is typed; nothing when it
  /// was cancelled.
  virtual std::optional<PasswordEntry> AskPassword(
      const PasswordPrompt& prompt) = 0;
  /// A modal dialog with the rows as a tree of check boxes, every branch
  /// open; the indexes of the ticked rows in order, nothing when cancelled.
  virtual std::optional<std::vector<size_t>> ChooseTreeRows(
      const TreePrompt& prompt) = 0;
};

/// One desktop shortcut in the making (a shell link object).
class ShellLink {
 public:
  virtual ~ShellLink() = default;
  virtual void SetPath(const std::string& path) = 0;
  virtual void SetArguments(const std::string& arguments) = 0;
  virtual void SetWorkingDirectory(const std::string& folder) = 0;
  virtual void SetDescription(const std::string& text) = 0;
  virtual void SetShowCmd(int show) = 0;
  virtual void SetHotkey(int key) = 0;
  virtual void SetIconLocation(const std::string& path, int index) = 0;
  /// Saves the link file; false when the persist interface is missing.
  virtual bool Save(const std::string& link_path) = 0;
};

/// Makes shell link objects; null when the object cannot be created.
class ShellLinks {
 public:
  virtual ~ShellLinks() = default;
  virtual std::unique_ptr<ShellLink> Create() = 0;
};

}  // namespace qv
