// The window port on Win32: the main window with a tab control whose pages
// hold the native controls, a status bar, the tray icon with its pop-up menu,
// the window timer and the two file dialogs. Every control carries the ID
// ControlId(c), so UI automation finds it with GetDlgItem on its page.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/win32/win32_util.h"

namespace qv {

class Win32Dialogs;

/// The up-down arrows of a spin box carry the ID of their edit plus this.
inline constexpr int kSpinArrowsIdOffset = 100;
/// Window classes of the main window and of the tab pages.
inline constexpr wchar_t kMainWindowClass[] = L"QuillvaultWindow";
inline constexpr wchar_t kTabPageClass[] = L"QuillvaultPage";
/// The registered message a second start posts to the main window to bring
/// it forward.
inline constexpr wchar_t kShowRequestMessage[] = L"Quillvault.ShowRequest";
/// The ID of the tray icon of the main window.
inline constexpr UINT kTrayIconId = 1;

class Win32Gui : public Gui {
 public:
  /// Message boxes of `dialogs` are owned by the main window once it exists.
  Win32Gui(HINSTANCE instance, Win32Dialogs* dialogs);
  ~Win32Gui() override;
  Win32Gui(const Win32Gui&) = delete;
  Win32Gui& operator=(const Win32Gui&) = delete;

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
  void ShowTrayNotification(const std::string& title,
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

 private:
  struct Item {
    HWND hwnd = nullptr;
    HWND arrows = nullptr;  // the up-down part of a spin box
    ControlRow desc{};
  };

  static LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wparam,
                                   LPARAM lparam);
  static LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wparam,
                                   LPARAM lparam);
  static LRESULT CALLBACK ReadOnlyProc(HWND hwnd, UINT msg, WPARAM wparam,
                                       LPARAM lparam, UINT_PTR id,
                                       DWORD_PTR unused);
  static LRESULT CALLBACK LinkProc(HWND hwnd, UINT msg, WPARAM wparam,
                                   LPARAM lparam, UINT_PTR id, DWORD_PTR self);
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  /// Messages of the controls, which arrive at their page.
  bool OnControlMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                        LRESULT* result);
  void OnCommand(int id, int code);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void FitInnerSize();

  bool RegisterClasses();
  Item* Find(Control control);
  HWND ParentFor(const ControlRow& desc) const;
  HWND MakeControl(const ControlRow& desc, const std::wstring& text);
  void MakeSpinArrows(Item& item);
  void Place(const Item& item);
  int FittedWidth(const Item& item, int width) const;
  void PlacePages();
  static void FitComboHeight(HWND combo, int height);
  void AddTip();
  void RestLink();
  void WakeLink(HWND link, LPARAM where);
  void SelectTab(int index);
  void FocusFirstOnPage();
  bool Translate(MSG& msg);
  void Push(Event event);
  void PushControl(Control control);
  void SetOption(Control control);
  int Scale(int value) const;
  int ControlIdFor(HWND hwnd) const;

  HINSTANCE instance_;
  Win32Dialogs* dialogs_;
  UINT taskbar_created_ = 0;
  UINT show_request_ = 0;
  UINT dpi_ = 96;
  HWND main_ = nullptr;
  HWND tab_ = nullptr;
  HWND status_ = nullptr;
  HWND tooltip_ = nullptr;
  HWND focus_ = nullptr;  // the control to give the focus back to
  std::vector<HWND> pages_;
  int current_tab_ = 0;
  std::array<Item, kControlCount> items_{};
  int client_width_ = 0;  // at 96 DPI
  int client_height_ = 0;
  UniqueFont font_;
  int page_colour_ = COLOR_BTNFACE;
  HBRUSH page_brush_ = nullptr;
  bool link_hot_ = false;
  HWND tip_control_ = nullptr;  // the control with the tooltip
  std::wstring tip_text_;
  bool tip_resting_ = false;
  POINT rest_point_{};
  UniqueIcon icon_big_;
  UniqueIcon icon_small_;
  UniqueIcon tray_icon_;
  UniqueIcon warning_icon_;
  bool tray_present_ = false;
  HMENU menu_ = nullptr;
  std::vector<UniqueBitmap> menu_bitmaps_;
  std::deque<Event> events_;
};

/// A 32-bit premultiplied-alpha bitmap of the icon resource `id` at the
/// small-icon size, for a menu item; null when the icon is missing.
UniqueBitmap MenuBitmapFromIcon(HINSTANCE instance, int id, int size);

}  // namespace qv
