// What a Wine test program sees of other processes and their windows: the
// processes that run, ending them, the main window and the dialogs a process
// shows, pressing a dialog's button, and waiting for a state to come.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::e2e {

/// What a message box showed: its title and its longest static text.
struct SeenBox {
  std::string title;
  std::string text;
};

/// Polls `done` until it holds or the time is up.
bool WaitFor(const std::function<bool()>& done, DWORD timeout_ms = 10000);

/// The running processes whose program file is `name` (any case).
std::vector<DWORD> ProcessesNamed(const std::wstring& name);
/// The running processes that `parent` started.
std::vector<DWORD> ChildrenOf(DWORD parent);
/// Ends each process with `exit_code` and waits up to `wait_ms` for each to
/// go. True when at least one was ended.
bool EndProcesses(const std::vector<DWORD>& pids, UINT exit_code = 0,
                  DWORD wait_ms = 10000);

/// Starts `command_line` without a window and waits up to `timeout_ms` for
/// it; false when it could not be started. Wine starts a Unix program given
/// by its Unix path as a native process.
bool RunHidden(const std::string& command_line, DWORD timeout_ms,
               DWORD* exit_code = nullptr);

std::string WindowClass(HWND hwnd);
std::string TitleOf(HWND hwnd);
/// The program's main window in process `pid`; null if it has none (or none
/// shown, when `shown_only`).
HWND MainWindowOf(DWORD pid, bool shown_only);
/// The dialogs the process shows now: message boxes, file and folder
/// dialogs.
std::vector<HWND> DialogsOf(DWORD pid);
/// The texts of a window's child controls, in their order; only those of
/// class `only_class` (any case) when one is given.
std::vector<std::string> ChildTexts(HWND window,
                                    const wchar_t* only_class = nullptr);
/// The texts of a dialog's static controls, in their order.
inline std::vector<std::string> StaticTexts(HWND dialog) {
  return ChildTexts(dialog, L"Static");
}
SeenBox ReadBox(HWND box);
/// Presses a dialog's button (IDOK, IDYES, ...) as a click does.
void PressButton(HWND dialog, int button);

}  // namespace qv::e2e
