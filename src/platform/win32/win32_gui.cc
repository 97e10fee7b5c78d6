#include "platform/win32/win32_gui.h"

// After <windows.h>, which they build on.
#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "res/resource_ids.h"

namespace qv {

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kTaskbarEvent = WM_APP + 2;
constexpr UINT kRestLink = WM_APP + 3;
constexpr int kDefaultDpi = 96;
constexpr int kComboListHeight = 200;  // the open list, at 96 DPI
constexpr COLORREF kLinkHotColour = RGB(0, 0, 255);
constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED

template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name) {
  // GetProcAddress hands back a generic function pointer; the signature is
  // the documented one of that export.
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

UINT SystemDpi() {
  const ScopedDC screen(nullptr);
  const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

// Per-monitor DPI functions exist from Windows 10 on; older systems have
// one DPI for everything.
UINT WindowDpi(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn get_dpi = Lookup<Fn>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi != nullptr && hwnd != nullptr) {
    const UINT dpi = get_dpi(hwnd);
    if (dpi != 0) return dpi;
  }
  return SystemDpi();
}

void AdjustForDpi(RECT* rect, DWORD style, DWORD ex_style, UINT dpi) {
  using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const Fn adjust =
      Lookup<Fn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust == nullptr || !adjust(rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(rect, style, FALSE, ex_style);
  }
}

int MetricForDpi(int index, UINT dpi) {
  using Fn = int(WINAPI*)(int, UINT);
  static const Fn metric = Lookup<Fn>(L"user32.dll", "GetSystemMetricsForDpi");
  if (metric != nullptr) return metric(index, dpi);
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi),
                static_cast<int>(SystemDpi()));
}

// The message font of the system, at the given DPI.
UniqueFont MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics,
                             0)) {
    return {};
  }
  LOGFONTW font = metrics.lfMessageFont;
  // The metrics are given at the system DPI.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi),
                         static_cast<int>(SystemDpi()));
  return UniqueFont(CreateFontIndirectW(&font));
}

bool Themed() {
  using Fn = BOOL(WINAPI*)();
  HMODULE uxtheme = GetModuleHandleW(L"uxtheme.dll");
  if (uxtheme == nullptr) return false;
  const Fn themed = Lookup<Fn>(L"uxtheme.dll", "IsAppThemed");
  return themed != nullptr && themed();
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  const int n =
      GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return text;
}

bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::kButton || kind == ControlKind::kCheck ||
         kind == ControlKind::kOption || kind == ControlKind::kHyperlink;
}

struct NativeStyle {
  const wchar_t* cls;
  DWORD style;
  DWORD ex_style;
};

// Class and styles of one kind. Check and option buttons are of the kinds
// that leave their state to the program. WS_GROUP starts a new arrow-key group:
// every control but the non-first option buttons of a group.
NativeStyle StyleFor(const ControlRow& desc, bool first_of_group) {
  const DWORD base = WS_CHILD | WS_VISIBLE | (first_of_group ? WS_GROUP : 0);
  switch (desc.kind) {
    case ControlKind::kLabel:
      return {L"STATIC", base | SS_LEFT, 0};
    case ControlKind::kHyperlink:
      return {L"STATIC", base | SS_LEFT | SS_NOTIFY, 0};
    case ControlKind::kReadOnlyField:
      return {L"EDIT", base | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY,
              WS_EX_CLIENTEDGE};
    case ControlKind::kEditField:
      return {L"EDIT", base | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::kButton:
      // A caption longer than the button, as some translations are, wraps
      // onto a second line instead of losing both its ends.
      return {L"BUTTON", base | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0};
    case ControlKind::kFrame:
      return {L"BUTTON", base | BS_GROUPBOX, 0};
    case ControlKind::kOption:
      return {L"BUTTON",
              base | BS_RADIOBUTTON | (first_of_group ? WS_TABSTOP : 0), 0};
    case ControlKind::kCheck:
      return {L"BUTTON", base | WS_TABSTOP | BS_CHECKBOX, 0};
    case ControlKind::kTrackBar:
      return {TRACKBAR_CLASSW, base | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS, 0};
    case ControlKind::kSpin:
      return {L"EDIT", base | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
              WS_EX_CLIENTEDGE};
    case ControlKind::kCombo:
      return {WC_COMBOBOXW, base | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
              0};
    case ControlKind::kTabPanel:
      // The pages are its children; Tab walks into the visible one.
      return {WC_TABCONTROLW, base | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    case ControlKind::kStatusBar:
      return {STATUSCLASSNAMEW, base, 0};
    case ControlKind::kWarningIcon:
      return {L"STATIC", base | SS_ICON | SS_CENTERIMAGE, 0};
  }
  return {L"STATIC", base, 0};
}

}  // namespace

Win32Gui::Win32Gui(HINSTANCE instance, Win32Dialogs* dialogs)
    : instance_(instance), dialogs_(dialogs) {
  // The same identifier in every process that registers the name.
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  show_request_ = RegisterWindowMessageW(kShowRequestMessage);
}

Win32Gui::~Win32Gui() {
  // Named in full: a destructor calls its own class's version anyway.
  if (tray_present_) Win32Gui::RemoveTrayIcon();
  if (dialogs_ != nullptr) dialogs_->SetOwner(nullptr);
  if (tooltip_ != nullptr) DestroyWindow(tooltip_);
  if (main_ != nullptr) DestroyWindow(main_);
  if (menu_ != nullptr) DestroyMenu(menu_);
  // The menu's pictures, the icons and the font go with the members, after
  // the windows and the menu that use them.
}

bool Win32Gui::RegisterClasses() {
  WNDCLASSEXW main_class{};
  main_class.cbSize = sizeof main_class;
  main_class.lpfnWndProc = MainProc;
  main_class.hInstance = instance_;
  main_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  main_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  main_class.lpszClassName = kMainWindowClass;
  WNDCLASSEXW page_class = main_class;
  page_class.lpfnWndProc = PageProc;
  page_class.hbrBackground = nullptr;  // painted with PageBrush()
  page_class.lpszClassName = kTabPageClass;
  // A second window of the process finds the classes registered.
  auto registered = [](const WNDCLASSEXW& cls) {
    return RegisterClassExW(&cls) != 0 ||
           GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  };
  return registered(main_class) && registered(page_class);
}

bool Win32Gui::OpenWindow(const std::string& title, int width, int height,
                          bool visible) {
  INITCOMMONCONTROLSEX controls{
      sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS |
                           ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterClasses()) return false;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                      WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_CONTROLPARENT;
  main_ = CreateWindowExW(ex_style, kMainWindowClass, Widen(title).c_str(),
                          style, CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                          nullptr, nullptr, instance_, this);
  if (main_ == nullptr) return false;
  dpi_ = WindowDpi(main_);
  font_ = MessageFont(dpi_);
  // A themed tab page is drawn in the window colour, a classic one in the
  // button face colour.
  page_colour_ = Themed() ? COLOR_WINDOW : COLOR_BTNFACE;
  page_brush_ = GetSysColorBrush(page_colour_);
  client_width_ = width;
  client_height_ = height;
  RECT frame{0, 0, Scale(width), Scale(height)};
  AdjustForDpi(&frame, style, ex_style, dpi_);
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;
  SetWindowPos(main_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  FitInnerSize();
  // Missing pictures leave the system's default icon.
  icon_big_.Reset(static_cast<HICON>(LoadImageW(
      instance_, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
      MetricForDpi(SM_CXICON, dpi_), MetricForDpi(SM_CYICON, dpi_), 0)));
  icon_small_.Reset(static_cast<HICON>(LoadImageW(
      instance_, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
      MetricForDpi(SM_CXSMICON, dpi_), MetricForDpi(SM_CYSMICON, dpi_), 0)));
  if (icon_big_.valid()) {
    SendMessageW(main_, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(icon_big_.get()));
  }
  if (icon_small_.valid()) {
    SendMessageW(main_, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(icon_small_.get()));
  }
  if (dialogs_ != nullptr) dialogs_->SetOwner(main_);
  // A second start of an unelevated user reaches an elevated window too.
  if (show_request_ != 0) {
    ChangeWindowMessageFilterEx(main_, show_request_, MSGFLT_ALLOW, nullptr);
  }
  if (visible) ShowWindow(main_, SW_SHOW);
  return true;
}

int Win32Gui::Scale(int value) const {
  return MulDiv(value, static_cast<int>(dpi_), kDefaultDpi);
}

Win32Gui::Item* Win32Gui::Find(Control control) {
  const auto index = static_cast<size_t>(control);
  if (index >= items_.size() || items_[index].hwnd == nullptr) return nullptr;
  return &items_[index];
}

HWND Win32Gui::ParentFor(const ControlRow& desc) const {
  if (desc.tab >= 1 && static_cast<size_t>(desc.tab) <= pages_.size()) {
    return pages_[static_cast<size_t>(desc.tab - 1)];
  }
  return main_;
}

void Win32Gui::CreateControl(const ControlRow& desc, const std::string& text) {
  if (main_ == nullptr || desc.control == Control::kCount) return;
  Item& item = items_[static_cast<size_t>(desc.control)];
  item.desc = desc;
  item.hwnd = MakeControl(desc, Widen(text));
  if (item.hwnd == nullptr) return;
  SendMessageW(item.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()),
               TRUE);
  switch (desc.kind) {
    case ControlKind::kTabPanel:
      tab_ = item.hwnd;
      break;
    case ControlKind::kStatusBar: {
      status_ = item.hwnd;
      int whole[] = {-1};
      SendMessageW(status_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(whole));
      SetStatusText(text);
      break;
    }
    case ControlKind::kTrackBar:
      SendMessageW(item.hwnd, TBM_SETRANGE, TRUE,
                   MAKELPARAM(desc.min, desc.max));
      break;
    case ControlKind::kSpin: {
      // As many digits as the largest value has: 23, 59, 999.
      WPARAM digits = 1;
      for (int rest = desc.max; rest >= 10; rest /= 10) ++digits;
      SendMessageW(item.hwnd, EM_SETLIMITTEXT, digits, 0);
      MakeSpinArrows(item);
      break;
    }
    case ControlKind::kReadOnlyField:
      SetWindowSubclass(item.hwnd, ReadOnlyProc, 0, 0);
      break;
    case ControlKind::kHyperlink:
      SetWindowSubclass(item.hwnd, LinkProc, 0,
                        reinterpret_cast<DWORD_PTR>(this));
      break;
    case ControlKind::kWarningIcon:
      // The system's own sign (its OEM image shares IDI_WARNING's number),
      // loaded at the small icon size as a copy this window owns.
      warning_icon_.Reset(static_cast<HICON>(
          LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON,
                     MetricForDpi(SM_CXSMICON, dpi_),
                     MetricForDpi(SM_CYSMICON, dpi_), 0)));
      SendMessageW(item.hwnd, STM_SETICON,
                   reinterpret_cast<WPARAM>(warning_icon_.get()), 0);
      break;
    default:
      break;
  }
  Place(item);
}

HWND Win32Gui::MakeControl(const ControlRow& desc, const std::wstring& text) {
  // An option button opens an arrow-key group unless an earlier member of
  // its group exists.
  bool first_of_group = true;
  if (desc.kind == ControlKind::kOption) {
    for (const Item& other : items_) {
      if (other.hwnd != nullptr && other.desc.kind == ControlKind::kOption &&
          other.desc.group == desc.group) {
        first_of_group = false;
      }
    }
  }
  const NativeStyle native = StyleFor(desc, first_of_group);
  return CreateWindowExW(
      native.ex_style, native.cls, text.c_str(), native.style, 0, 0, 0, 0,
      ParentFor(desc),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(desc.control))),
      instance_, nullptr);
}

void Win32Gui::MakeSpinArrows(Item& item) {
  const DWORD style =
      WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
  item.arrows = CreateWindowExW(
      0, UPDOWN_CLASSW, nullptr, style, 0, 0, 0, 0, GetParent(item.hwnd),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(
          ControlId(item.desc.control) + kSpinArrowsIdOffset)),
      instance_, nullptr);
  if (item.arrows == nullptr) return;
  SendMessageW(item.arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(item.hwnd),
               0);
  SendMessageW(item.arrows, UDM_SETRANGE32, static_cast<WPARAM>(item.desc.min),
               item.desc.max);
  SendMessageW(item.arrows, UDM_SETPOS32, 0,
               _wtoi(WindowText(item.hwnd).c_str()));
}

void Win32Gui::Place(const Item& item) {
  const ControlRow& s = item.desc;
  const int x = Scale(s.x);
  const int y = Scale(s.y);
  const int w = Scale(s.w);
  const int h = Scale(s.h);
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (s.kind) {
    case ControlKind::kStatusBar:
      // The status bar takes the bottom of the window and its own height.
      SendMessageW(item.hwnd, WM_SIZE, 0, 0);
      return;
    case ControlKind::kSpin: {
      // The up-down would shrink and overlap its buddy when told to align
      // itself; the two share the spin box's rectangle side by side instead.
      const int arrows = MetricForDpi(SM_CXVSCROLL, dpi_);
      SetWindowPos(item.hwnd, nullptr, x, y, w - arrows, h, flags);
      if (item.arrows != nullptr) {
        SetWindowPos(item.arrows, nullptr, x + w - arrows, y, arrows, h, flags);
      }
      return;
    }
    case ControlKind::kCombo:
      // The height of a drop-down list is that of its open list.
      SetWindowPos(item.hwnd, nullptr, x, y, w, Scale(s.h + kComboListHeight),
                   flags);
      FitComboHeight(item.hwnd, h);
      return;
    default:
      SetWindowPos(item.hwnd, nullptr, x, y, FittedWidth(item, w), h, flags);
      if (s.kind == ControlKind::kTabPanel) PlacePages();
      return;
  }
}

// A one-line label or a check box whose caption is wider than its place in
// the current font grows to the right instead of cutting the caption; none
// of them has a neighbour on its right within reach.
int Win32Gui::FittedWidth(const Item& item, int width) const {
  const ControlRow& s = item.desc;
  const bool one_line = s.kind == ControlKind::kLabel && s.h <= 20;
  if (!one_line && s.kind != ControlKind::kCheck) return width;
  const std::wstring text = WindowText(item.hwnd);
  RECT extent{0, 0, 0, 0};
  {
    ScopedDC dc(item.hwnd);
    dc.Select(font_.get());
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE);
  }
  int needed = extent.right + 1;
  if (s.kind == ControlKind::kCheck) {
    needed += MetricForDpi(SM_CXMENUCHECK, dpi_) + Scale(6);
  }
  return std::max(width, needed);
}

// A closed drop-down list is as high as its font makes it; the selection
// field's height sets it to the height of the description.
void Win32Gui::FitComboHeight(HWND combo, int height) {
  // The field's height and the control's differ by borders that depend on
  // the system, and Wine reads back more than was set; so the field is
  // corrected from the value set last until the control fits.
  LRESULT field =
      SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (field == CB_ERR) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT rect{};
    GetWindowRect(combo, &rect);
    const int actual = rect.bottom - rect.top;
    if (actual == height) return;
    field += height - actual;
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

void Win32Gui::PlacePages() {
  if (tab_ == nullptr) return;
  RECT area{};
  GetClientRect(tab_, &area);
  SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (HWND page : pages_) {
    SetWindowPos(page, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32Gui::AddTab(const std::string& caption) {
  if (tab_ == nullptr) return;
  std::wstring text = Widen(caption);
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = text.data();
  const auto index = static_cast<int>(pages_.size());
  SendMessageW(tab_, TCM_INSERTITEMW, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&tab));
  // The page carries the caption, so accessibility tools name it.
  const DWORD style =
      WS_CHILD | WS_CLIPSIBLINGS | (index == 0 ? WS_VISIBLE : 0);
  HWND page =
      CreateWindowExW(WS_EX_CONTROLPARENT, kTabPageClass, text.c_str(), style,
                      0, 0, 0, 0, tab_, nullptr, instance_, this);
  if (page == nullptr) return;
  pages_.push_back(page);
  PlacePages();
}

void Win32Gui::AddListItem(Control control, const std::string& text) {
  Item* item = Find(control);
  if (item == nullptr) return;
  SendMessageW(item->hwnd, CB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

namespace {

int IconOf(MenuItem item) {
  switch (item) {
    case MenuItem::RestoreWin:
      return IDI_RESTORE_WIN;
    case MenuItem::Backup:
      return IDI_BACKUP;
    case MenuItem::Restore:
    case MenuItem::RestoreItems:
      return IDI_RESTORE;
    case MenuItem::OpenFolder:
      return IDI_OPEN_FOLDER;
    case MenuItem::Verify:
      return IDI_VERIFY;
    case MenuItem::QuitApp:
    case MenuItem::kCount:
      break;
  }
  return IDI_QUIT_APP;
}

}  // namespace

bool Win32Gui::CreatePopUpMenu(const std::vector<MenuEntry>& entries) {
  menu_ = CreatePopupMenu();
  if (menu_ == nullptr) return false;
  const int size = MetricForDpi(SM_CXSMICON, dpi_);
  for (const MenuEntry& entry : entries) {
    if (entry.is_separator) {
      AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring text = Widen(entry.text);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    info.fType = MFT_STRING;
    info.wID = static_cast<UINT>(MenuId(entry.item));
    info.dwTypeData = text.data();
    // A missing picture leaves the item without one.
    if (UniqueBitmap bitmap =
            MenuBitmapFromIcon(instance_, IconOf(entry.item), size);
        bitmap.valid()) {
      info.fMask |= MIIM_BITMAP;
      info.hbmpItem = bitmap.get();
      menu_bitmaps_.push_back(std::move(bitmap));
    }
    InsertMenuItemW(menu_, static_cast<UINT>(GetMenuItemCount(menu_)), TRUE,
                    &info);
  }
  return true;
}

void Win32Gui::StartTimer(int id, uint32_t interval_ms) {
  if (main_ != nullptr) {
    SetTimer(main_, static_cast<UINT_PTR>(id), interval_ms, nullptr);
  }
}

void Win32Gui::StopTimer(int id) {
  if (main_ != nullptr) KillTimer(main_, static_cast<UINT_PTR>(id));
}

bool Win32Gui::IsEnabled(Control control) {
  Item* item = Find(control);
  return item != nullptr && IsWindowEnabled(item->hwnd) != FALSE;
}

void Win32Gui::SetEnabled(Control control, bool enabled) {
  if (Item* item = Find(control)) {
    // A disabled control takes no keys; the focus moves on, or the keyboard
    // would be dead.
    if (!enabled && GetFocus() == item->hwnd && main_ != nullptr) {
      HWND next = GetNextDlgTabItem(main_, item->hwnd, FALSE);
      ::SetFocus(next != nullptr && next != item->hwnd ? next : tab_);
    }
    EnableWindow(item->hwnd, enabled);
    if (item->arrows != nullptr) EnableWindow(item->arrows, enabled);
  }
}

// A control's own visibility; its page shows and hides it with its tab, so
// a control hidden here stays hidden when its tab comes back.
void Win32Gui::SetVisible(Control control, bool visible) {
  if (Item* item = Find(control)) {
    const int show = visible ? SW_SHOWNA : SW_HIDE;
    ShowWindow(item->hwnd, show);
    if (item->arrows != nullptr) ShowWindow(item->arrows, show);
  }
}

void Win32Gui::SetText(Control control, const std::string& text) {
  if (control == Control::MainStatusBar) return SetStatusText(text);
  if (Item* item = Find(control)) {
    SetWindowTextW(item->hwnd, Widen(text).c_str());
  }
}

std::string Win32Gui::GetText(Control control) {
  Item* item = Find(control);
  if (item == nullptr) return "";
  if (item->desc.kind == ControlKind::kCombo) {
    const LRESULT index = SendMessageW(item->hwnd, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return "";
    const LRESULT length =
        SendMessageW(item->hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return "";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(item->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return Narrow(text);
  }
  if (item->desc.kind != ControlKind::kStatusBar) {
    return Narrow(WindowText(item->hwnd));
  }
  const auto length = LOWORD(SendMessageW(status_, SB_GETTEXTLENGTHW, 0, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(status_, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  if (!text.empty() && text.front() == L'\t') text.erase(0, 1);
  return Narrow(text);
}

void Win32Gui::SetOption(Control control) {
  const Item* chosen = Find(control);
  if (chosen == nullptr) return;
  for (const Item& item : items_) {
    if (item.hwnd != nullptr && item.desc.kind == ControlKind::kOption &&
        item.desc.group == chosen->desc.group) {
      SendMessageW(item.hwnd, BM_SETCHECK,
                   &item == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void Win32Gui::SetState(Control control, int64_t state) {
  Item* item = Find(control);
  if (item == nullptr) return;
  const auto value = static_cast<LPARAM>(state);
  switch (item->desc.kind) {
    case ControlKind::kOption:
      if (state == 1) return SetOption(control);
      SendMessageW(item->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
      return;
    case ControlKind::kCheck:
      SendMessageW(item->hwnd, BM_SETCHECK,
                   state == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
      return;
    case ControlKind::kTrackBar:
      SendMessageW(item->hwnd, TBM_SETPOS, TRUE, value);
      return;
    case ControlKind::kCombo:
      SendMessageW(item->hwnd, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
      return;
    case ControlKind::kSpin:
      if (item->arrows != nullptr) {
        SendMessageW(item->arrows, UDM_SETPOS32, 0, value);
      }
      return;
    default:
      return;
  }
}

int64_t Win32Gui::GetState(Control control) {
  Item* item = Find(control);
  if (item == nullptr) return 0;
  switch (item->desc.kind) {
    case ControlKind::kOption:
    case ControlKind::kCheck:
      return SendMessageW(item->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    case ControlKind::kTrackBar:
      return SendMessageW(item->hwnd, TBM_GETPOS, 0, 0);
    case ControlKind::kCombo:
      return SendMessageW(item->hwnd, CB_GETCURSEL, 0, 0);  // CB_ERR is -1
    case ControlKind::kSpin:
      return item->arrows != nullptr
                 ? SendMessageW(item->arrows, UDM_GETPOS32, 0, 0)
                 : 0;
    default:
      return 0;
  }
}

void Win32Gui::SetFocus(Control control) {
  Item* item = Find(control);
  if (item == nullptr) return;
  if (item->desc.tab >= 1) SelectTab(item->desc.tab - 1);
  ::SetFocus(item->hwnd);
}

void Win32Gui::SetTooltip(Control control, const std::string& text) {
  Item* item = Find(control);
  if (item == nullptr) return;
  tip_control_ = item->hwnd;
  tip_text_ = Widen(text);
  tip_resting_ = false;
  AddTip();
}

void Win32Gui::AddTip() {
  if (tooltip_ == nullptr) {
    // No owner: under Wine a topmost tooltip owned by the main window keeps
    // the window itself from becoming topmost.
    tooltip_ = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance_, nullptr);
    if (tooltip_ == nullptr) return;
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(tip_control_);
  tool.uId = reinterpret_cast<UINT_PTR>(tip_control_);
  tool.lpszText = tip_text_.data();
  SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A pointer that stays on the link would keep the tip's watch for it leaving
// and the hover tracking running, several times a second, for as long as it
// stays (Wine polls for both). Once the tip has closed by itself, the link
// gives up its tip, with its timers, and its hover state until the pointer
// moves again.
void Win32Gui::RestLink() {
  if (tooltip_ == nullptr || tip_control_ == nullptr || tip_resting_) return;
  DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  tip_resting_ = true;
  GetCursorPos(&rest_point_);
  if (link_hot_) {
    TRACKMOUSEEVENT cancel{sizeof cancel, TME_CANCEL | TME_LEAVE, tip_control_,
                           0};
    TrackMouseEvent(&cancel);
    link_hot_ = false;
    InvalidateRect(tip_control_, nullptr, TRUE);
  }
}

// The pointer moved on a resting link: the tip comes back. A move message
// at the place where the link came to rest (the system sends one when a
// window above disappears) is no move.
void Win32Gui::WakeLink(HWND link, LPARAM where) {
  if (!tip_resting_ || link != tip_control_) return;
  POINT point{static_cast<short>(LOWORD(where)),
              static_cast<short>(HIWORD(where))};
  ClientToScreen(link, &point);
  if (point.x == rest_point_.x && point.y == rest_point_.y) return;
  tip_resting_ = false;
  AddTip();
}

// A leading tab centres a status bar part's text.
void Win32Gui::SetStatusText(const std::string& text) {
  if (status_ == nullptr) return;
  const std::wstring centred = L"\t" + Widen(text);
  SendMessageW(status_, SB_SETTEXTW, 0,
               reinterpret_cast<LPARAM>(centred.c_str()));
}

void Win32Gui::ShowMainWindow(WindowShow how) {
  if (main_ == nullptr) return;
  if (how == WindowShow::kHide) {
    ShowWindow(main_, SW_HIDE);
    return;
  }
  ShowWindow(main_, SW_RESTORE);
  SetForegroundWindow(main_);
}

bool Win32Gui::MainWindowShown() {
  return main_ != nullptr && IsWindowVisible(main_) != FALSE;
}

void Win32Gui::PaintNow() {
  if (main_ == nullptr || IsWindowVisible(main_) == FALSE) return;
  RedrawWindow(main_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The taskbar object is asked afresh each time: a job sets it once a second
// at most, and a taskbar that was re-created meanwhile is reached too.
void Win32Gui::SetTaskbarProgress(int percent) {
  if (main_ == nullptr) return;
  const ComApartment com;
  ComPtr<ITaskbarList3> taskbar;
  if (!com.ok() ||
      FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITaskbarList3, taskbar.Out()))) {
    return;
  }
  if (SUCCEEDED(taskbar->HrInit())) {
    if (percent < 0) {
      taskbar->SetProgressState(main_, TBPF_NOPROGRESS);
    } else {
      taskbar->SetProgressState(main_, TBPF_NORMAL);
      taskbar->SetProgressValue(main_, static_cast<ULONGLONG>(percent), 100);
    }
  }
}

void Win32Gui::SetStayOnTop(bool on_top) {
  if (main_ == nullptr) return;
  SetWindowPos(main_, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Gui::AddTrayIcon(const std::string& tooltip) {
  if (main_ == nullptr) return;
  if (!tray_icon_.valid()) {
    tray_icon_.Reset(static_cast<HICON>(LoadImageW(
        instance_, MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON,
        MetricForDpi(SM_CXSMICON, dpi_), MetricForDpi(SM_CYSMICON, dpi_), 0)));
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = kTrayIconId;
  data.uFlags = NIF_ICON | NIF_MESSAGE;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = tray_icon_.valid() ? tray_icon_.get()
                                  : LoadIconW(nullptr, IDI_APPLICATION);
  if (!tooltip.empty()) {
    data.uFlags |= NIF_TIP;
    const std::wstring tip = Widen(tooltip);
    tip.copy(data.szTip, std::size(data.szTip) - 1);
  }
  tray_present_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void Win32Gui::SetTrayTooltip(const std::string& tooltip) {
  if (main_ == nullptr || !tray_present_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = kTrayIconId;
  data.uFlags = NIF_TIP;
  Widen(tooltip).copy(data.szTip, std::size(data.szTip) - 1);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void Win32Gui::ShowTrayNotification(const std::string& title,
                                    const std::string& text, NoticeIcon icon) {
  if (main_ == nullptr || !tray_present_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = kTrayIconId;
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = icon == NoticeIcon::kWarning ? NIIF_WARNING : NIIF_INFO;
  Widen(title).copy(data.szInfoTitle, std::size(data.szInfoTitle) - 1);
  Widen(text).copy(data.szInfo, std::size(data.szInfo) - 1);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void Win32Gui::RemoveTrayIcon() {
  if (main_ == nullptr) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  tray_present_ = false;
}

void Win32Gui::SetMenuItemEnabled(MenuItem item, bool enabled) {
  if (menu_ == nullptr) return;
  EnableMenuItem(menu_, static_cast<UINT>(MenuId(item)),
                 MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The menu closes properly only when our window is in front, and the posted
// message lets a second click on the icon open it again.
void Win32Gui::ShowPopUpMenu() {
  if (menu_ == nullptr || main_ == nullptr) return;
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(main_);
  TrackPopupMenu(menu_, TPM_RIGHTBUTTON, at.x, at.y, 0, main_, nullptr);
  PostMessageW(main_, WM_NULL, 0, 0);
}

// ---------------------------------------------------------------------------
// Messages and events.

void Win32Gui::Push(Event event) { events_.push_back(event); }

void Win32Gui::PushControl(Control control) {
  Event event;
  event.kind = EventKind::kControl;
  event.control = control;
  Push(event);
}

Event Win32Gui::WaitEvent(uint32_t timeout_ms, Program* program) {
  HANDLE process = program != nullptr
                       ? reinterpret_cast<HANDLE>(program->WaitHandle())
                       : nullptr;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (events_.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!Translate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (!events_.empty()) {
      const Event event = events_.front();
      events_.pop_front();
      return event;
    }
    if (process != nullptr &&
        WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
      Event ended;
      ended.kind = EventKind::kProgramEnded;
      return ended;
    }
    DWORD wait = INFINITE;
    if (timeout_ms != kWaitForever) {
      const ULONGLONG elapsed = GetTickCount64() - start;
      if (elapsed >= timeout_ms) return Event{};
      wait = static_cast<DWORD>(timeout_ms - elapsed);
    }
    MsgWaitForMultipleObjectsEx(process != nullptr ? 1 : 0,
                                process != nullptr ? &process : nullptr, wait,
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// Keyboard handling of the dialog manager, plus what it lacks for a plain
// window: Ctrl+Tab between the tabs and Enter on a focused push button.
bool Win32Gui::Translate(MSG& msg) {
  if (main_ == nullptr || (msg.hwnd != main_ && !IsChild(main_, msg.hwnd))) {
    return false;
  }
  if (msg.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 &&
      !pages_.empty() &&
      (msg.wParam == VK_TAB || msg.wParam == VK_NEXT ||
       msg.wParam == VK_PRIOR)) {
    const bool back = msg.wParam == VK_PRIOR ||
                      (msg.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
    const auto count = static_cast<int>(pages_.size());
    SelectTab((current_tab_ + (back ? count - 1 : 1)) % count);
    FocusFirstOnPage();
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    const int id = ControlIdFor(focus);
    if (id != 0 &&
        Find(static_cast<Control>(id - kFirstControlId))->desc.kind ==
            ControlKind::kButton) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
  }
  return IsDialogMessageW(main_, &msg) != FALSE;
}

// The control ID of one of our controls; 0 for anything else.
int Win32Gui::ControlIdFor(HWND hwnd) const {
  if (hwnd == nullptr) return 0;
  const int id = GetDlgCtrlID(hwnd);
  if (id < kFirstControlId || id >= kFirstControlId + kControlCount) return 0;
  return items_[static_cast<size_t>(id - kFirstControlId)].hwnd == hwnd ? id
                                                                        : 0;
}

void Win32Gui::SelectTab(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return;
  SendMessageW(tab_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  current_tab_ = index;
  for (size_t i = 0; i < pages_.size(); ++i) {
    ShowWindow(pages_[i], static_cast<int>(i) == index ? SW_SHOWNA : SW_HIDE);
  }
}

void Win32Gui::FocusFirstOnPage() {
  if (pages_.empty()) return;
  HWND page = pages_[static_cast<size_t>(current_tab_)];
  HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
  ::SetFocus(first != nullptr && IsChild(page, first) ? first : tab_);
}

void Win32Gui::OnCommand(int id, int code) {
  if (id >= kFirstMenuId && id < kFirstMenuId + kMenuItemCount) {
    Event event;
    event.kind = EventKind::kMenu;
    event.item = static_cast<MenuItem>(id - kFirstMenuId);
    Push(event);
    return;
  }
  if (id < kFirstControlId || id >= kFirstControlId + kControlCount) return;
  const auto control = static_cast<Control>(id - kFirstControlId);
  const Item* item = Find(control);
  if (item == nullptr) return;
  if (item->desc.kind == ControlKind::kCombo) {
    if (code == CBN_SELCHANGE) PushControl(control);
    return;
  }
  if (item->desc.kind == ControlKind::kSpin) {
    // Typing and the arrows both change the edit; the loop decides which
    // spin boxes matter.
    if (code == EN_CHANGE) PushControl(control);
    return;
  }
  // BN_CLICKED and STN_CLICKED are both 0. Check and option buttons do not
  // change by themselves; the handler of the click sets their state.
  if (!IsButtonKind(item->desc.kind) || code != BN_CLICKED) return;
  PushControl(control);
}

bool Win32Gui::OnControlMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                LRESULT* result) {
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      *result = 0;
      return true;
    case WM_HSCROLL: {
      // Every move of the track bar, by mouse or keyboard.
      const int id = ControlIdFor(reinterpret_cast<HWND>(lparam));
      if (id != 0) PushControl(static_cast<Control>(id - kFirstControlId));
      *result = 0;
      return true;
    }
    case WM_NOTIFY: {
      // The tip of a link has closed by itself: the link rests, once its
      // notification is over.
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom == tooltip_ && header->code == TTN_POP) {
        PostMessageW(main_, kRestLink, 0, 0);
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND control = reinterpret_cast<HWND>(lparam);
      wchar_t cls[16] = {};
      GetClassNameW(control, cls, 16);
      if (_wcsicmp(cls, L"Edit") == 0) return false;  // read-only fields
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, GetSysColor(page_colour_));
      const Item* link = Find(Control::BackupLocation);
      const bool hot = link_hot_ && link != nullptr && link->hwnd == control;
      SetTextColor(dc, hot ? kLinkHotColour : GetSysColor(COLOR_WINDOWTEXT));
      *result = reinterpret_cast<LRESULT>(page_brush_);
      return true;
    }
    default:
      return false;
  }
}

// The frame computed for a DPI can differ from the one the system draws (a
// theme, or a system that keeps its frame at another DPI); the inner size is
// what must be right.
void Win32Gui::FitInnerSize() {
  RECT inner{};
  RECT outer{};
  GetClientRect(main_, &inner);
  GetWindowRect(main_, &outer);
  const int dw = Scale(client_width_) - inner.right;
  const int dh = Scale(client_height_) - inner.bottom;
  if (dw == 0 && dh == 0) return;
  SetWindowPos(main_, nullptr, 0, 0, outer.right - outer.left + dw,
               outer.bottom - outer.top + dh,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void Win32Gui::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  // The controls keep using the old font until they are given the new one.
  const UniqueFont old_font = std::move(font_);
  font_ = MessageFont(dpi_);
  RECT frame{0, 0, Scale(client_width_), Scale(client_height_)};
  AdjustForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(main_, GWL_STYLE)),
               static_cast<DWORD>(GetWindowLongPtrW(main_, GWL_EXSTYLE)), dpi_);
  SetWindowPos(main_, nullptr, suggested.left, suggested.top,
               frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  FitInnerSize();
  for (const Item& item : items_) {
    if (item.hwnd == nullptr) continue;
    const auto font = reinterpret_cast<WPARAM>(font_.get());
    SendMessageW(item.hwnd, WM_SETFONT, font, TRUE);
    if (item.arrows != nullptr) SendMessageW(item.arrows, WM_SETFONT, font, TRUE);
    Place(item);
  }
}

LRESULT Win32Gui::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (taskbar_created_ != 0 && msg == taskbar_created_) {
    // Only noted here; the wait hands it out as a program event.
    PostMessageW(main_, kTaskbarEvent, 0, 0);
    return DefWindowProcW(main_, msg, wparam, lparam);
  }
  if (show_request_ != 0 && msg == show_request_) {
    Event event;
    event.kind = EventKind::kShowRequest;
    Push(event);
    return 0;
  }
  switch (msg) {
    case kRestLink:
      RestLink();
      return 0;
    case kTaskbarEvent: {
      Event event;
      event.kind = EventKind::kTaskbarCreated;
      Push(event);
      return 0;
    }
    case kTrayMessage:
      switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK: {
          Event event;
          event.kind = EventKind::kTray;
          Push(event);
          break;
        }
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONHIDE: {
          Event event;
          event.kind = EventKind::kNoticeEnded;
          Push(event);
          break;
        }
        case NIN_BALLOONUSERCLICK: {
          // A click on a notification opens the window it speaks for.
          Event event;
          event.kind = EventKind::kMenu;
          event.item = MenuItem::RestoreWin;
          Push(event);
          break;
        }
        default:
          break;
      }
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom == tab_ && header->code == TCN_SELCHANGE) {
        SelectTab(static_cast<int>(SendMessageW(tab_, TCM_GETCURSEL, 0, 0)));
      }
      return 0;
    }
    case WM_TIMER: {
      // Ticks that pile up while a modal loop runs count once.
      const bool queued = std::any_of(
          events_.begin(), events_.end(),
          [](const Event& e) { return e.kind == EventKind::kTimer; });
      if (!queued) {
        Event event;
        event.kind = EventKind::kTimer;
        Push(event);
      }
      return 0;
    }
    case WM_CLOSE: {
      Event event;
      event.kind = EventKind::kClose;
      Push(event);
      return 0;
    }
    case WM_SIZE:
      if (status_ != nullptr) SendMessageW(status_, WM_SIZE, 0, 0);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(main_, focus)) focus_ = focus;
        return 0;
      }
      if (focus_ != nullptr && IsWindow(focus_) && IsWindowVisible(focus_)) {
        ::SetFocus(focus_);
      } else {
        FocusFirstOnPage();
      }
      return 0;
    case kDpiChangedMessage:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(main_, msg, wparam, lparam);
}

LRESULT CALLBACK Win32Gui::MainProc(HWND hwnd, UINT msg, WPARAM wparam,
                                    LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Win32Gui*>(
        reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->main_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self =
      reinterpret_cast<Win32Gui*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || msg == WM_NCDESTROY) {
    return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
  return self->OnMessage(msg, wparam, lparam);
}

LRESULT CALLBACK Win32Gui::PageProc(HWND hwnd, UINT msg, WPARAM wparam,
                                    LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(
            reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* self =
      reinterpret_cast<Win32Gui*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (msg == WM_ERASEBKGND) {
      RECT area{};
      GetClientRect(hwnd, &area);
      FillRect(reinterpret_cast<HDC>(wparam), &area, self->page_brush_);
      return 1;
    }
    LRESULT result = 0;
    if (self->OnControlMessage(msg, wparam, lparam, &result)) return result;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// A read-only field takes no typing, so it shows no insertion point: its
// caret would blink, and wake the program and the window system twice a
// second, for as long as the field has the focus, which it has at start.
// Selecting and copying with the keyboard still work.
LRESULT CALLBACK Win32Gui::ReadOnlyProc(HWND hwnd, UINT msg, WPARAM wparam,
                                        LPARAM lparam, UINT_PTR id,
                                        DWORD_PTR) {
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, ReadOnlyProc, id);
  const LRESULT result = DefSubclassProc(hwnd, msg, wparam, lparam);
  if (msg == WM_SETFOCUS) HideCaret(hwnd);
  return result;
}

LRESULT CALLBACK Win32Gui::LinkProc(HWND hwnd, UINT msg, WPARAM wparam,
                                    LPARAM lparam, UINT_PTR id,
                                    DWORD_PTR self_ptr) {
  auto* self = reinterpret_cast<Win32Gui*>(self_ptr);
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE:
      self->WakeLink(hwnd, lparam);
      if (!self->link_hot_) {
        self->link_hot_ = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      break;
    case WM_MOUSELEAVE:
      self->link_hot_ = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, LinkProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wparam, lparam);
}

}  // namespace qv
