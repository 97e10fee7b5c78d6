// A recording double of the window port: it keeps the state of every
// control, the window, the tray icon and the menu, hands out scripted events
// and dialog answers, and notes every call in the shared trace.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/gui.h"

namespace qv {

struct FakeControl {
  bool created = false;
  ControlRow desc{};
  bool enabled = true;
  bool visible = true;
  std::string text;
  int64_t state = 0;
  std::vector<std::string> items;
  std::string tooltip;
};

class FakeGui : public Gui {
 public:
  bool OpenWindow(const std::string& title, int width, int height,
                  bool visible) override;
  void CreateControl(const ControlRow& desc, const std::string& text) override;
  void AddTab(const std::string& caption) override;
  void AddListItem(Control control, const std::string& text) override;
  bool CreatePopUpMenu(const std::vector<MenuEntry>& entries) override;
  void StartTimer(int id, uint32_t interval_ms) override;
  void StopTimer(int id) override;

  void SetEnabled(Control control, bool enabled) override;
  bool IsEnabled(Control control) override;
  void SetVisible(Control control, bool visible) override;
  void SetText(Control control, const std::string& text) override;
  std::string GetText(Control control) override;
  void SetState(Control control, int64_t state) override;
  int64_t GetState(Control control) override;
  void SetFocus(Control control) override;
  void SetTooltip(Control control, const std::string& text) override;
  void SetStatusText(const std::string& text) override;

  void ShowMainWindow(WindowShow how) override;
  bool MainWindowShown() override;
  void PaintNow() override;
  void SetTaskbarProgress(int percent) override;
  void SetStayOnTop(bool on_top) override;
  void AddTrayIcon(const std::string& tooltip) override;
  void RemoveTrayIcon() override;
  void SetTrayTooltip(const std::string& tooltip) override;
  void ShowTrayNotification(const std::string& heading,
                            const std::string& text, NoticeIcon icon) override;
  void SetMenuItemEnabled(MenuItem item, bool enabled) override;
  void ShowPopUpMenu() override;

  Event WaitEvent(uint32_t timeout_ms, Program* program) override;

  std::string BrowseFolder(const std::string& text,
                           const std::string& start_folder) override;
  std::string OpenFileDialog(const std::string& title,
                             const std::string& start_folder,
                             const std::string& filter_name,
                             const std::string& pattern) override;
  std::optional<PasswordEntry> AskPassword(
      const PasswordPrompt& prompt) override;
  std::optional<std::vector<size_t>> ChooseTreeRows(
      const TreePrompt& prompt) override;

  FakeControl& at(Control c) { return controls[static_cast<size_t>(c)]; }
  bool menu_enabled(MenuItem m) const {
    return menu_items_enabled[static_cast<size_t>(m)];
  }

  // State.
  bool open_fails = false;
  bool window_open = false;
  std::string title;
  bool window_visible = false;
  bool on_top = false;
  bool tray_present = false;
  std::string tray_tooltip;
  int tray_adds = 0;
  std::vector<std::string> tabs;
  std::array<FakeControl, kControlCount> controls{};
  std::vector<Control> created;  // creation order
  bool menu_fails = false;
  std::vector<MenuEntry> menu;
  std::array<bool, kMenuItemCount> menu_items_enabled{true, true, true, true,
                                                      true};
  int popups_shown = 0;
  Control focus = Control::kCount;
  std::string status_text;
  std::vector<std::string> status_history;
  std::vector<std::pair<int, uint32_t>> timers;  // running ones
  int taskbar_progress = -1;
  std::vector<int> taskbar_history;
  std::vector<std::string> tooltip_history;
  /// "title: text" of each notification shown while the tray icon was.
  std::vector<std::string> notifications;
  std::vector<NoticeIcon> notice_icons;  // one per notification

  /// Events handed out by WaitEvent, in order. When none is left, WaitEvent
  /// calls `on_dry` (if set) once more and then returns a close request, so
  /// a loop under test cannot spin forever; `dry_waits` counts those.
  std::deque<Event> events;
  std::function<void()> on_dry;
  int dry_waits = 0;
  /// Called at the start of every WaitEvent (e.g. to let a program end).
  std::function<void(uint32_t timeout_ms, Program* program)> on_wait;
  std::vector<uint32_t> wait_timeouts;

  std::deque<std::string> folder_answers;  // default: cancelled
  std::deque<std::string> file_answers;    // default: cancelled
  struct DialogCall {
    std::string kind, title, folder, filter, pattern;
  };
  std::vector<DialogCall> dialog_calls;
  /// Answers of the password dialog, in order; default: cancelled.
  std::deque<std::optional<PasswordEntry>> password_answers;
  std::vector<PasswordPrompt> password_prompts;
  /// What the tree dialog answers, one per call; cancelled when none is left.
  std::deque<std::optional<std::vector<size_t>>> tree_answers;
  std::vector<TreePrompt> tree_prompts;

  Trace* trace = nullptr;
};

/// A recording shell link: every call is noted in `calls` and the trace.
class FakeShellLinks : public ShellLinks {
 public:
  std::unique_ptr<ShellLink> Create() override;

  bool create_fails = false;
  bool persist_missing = false;
  /// Link files "saved": link path -> the calls that set it up.
  std::vector<std::string> calls;
  FakeFileSystem* fs = nullptr;  // when set, Save adds the link file
  Trace* trace = nullptr;
};

}  // namespace qv
