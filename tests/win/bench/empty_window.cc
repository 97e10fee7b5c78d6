// The yardstick of the window benchmark: a program that only opens an empty
// window of the main window's inner size, centred, and waits for messages.
// Built with the program's own flags, so the difference between the two is
// what the program's start-up, controls, tray menu and icons cost. With
// "/tray" on its command line it also puts an icon into the notification
// area, the yardstick of the program resting there.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include <cwchar>

namespace {

constexpr wchar_t kClassName[] = L"QvEmptyWindow";
constexpr wchar_t kTitle[] = L"Empty window";
constexpr int kInnerWidth = 500;
constexpr int kInnerHeight = 235;  // as the program's window

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam,
                            LPARAM lparam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND OpenWindow(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) return nullptr;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, kInnerWidth, kInnerHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;
  return CreateWindowExW(0, kClassName, kTitle, style,
                         (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
                         nullptr, nullptr, instance, nullptr);
}

// The shell is loaded only for the icon, so that the plain window's figures
// hold no library it does not use.
bool AddTrayIcon(HWND window) {
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (shell == nullptr) return false;
  using NotifyIcon = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
  const auto notify = reinterpret_cast<NotifyIcon>(
      reinterpret_cast<void (*)()>(GetProcAddress(shell, "Shell_NotifyIconW")));
  if (notify == nullptr) return false;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  data.uCallbackMessage = WM_APP + 1;
  data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wcscpy(data.szTip, kTitle);
  return notify(NIM_ADD, &data) != FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line,
                    int show) {
  HWND window = OpenWindow(instance);
  if (window == nullptr) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);
  if (std::wcsstr(command_line, L"/tray") != nullptr && !AddTrayIcon(window)) {
    return 2;
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
