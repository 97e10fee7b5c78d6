#include "probe.h"
// After <windows.h>, which it builds on.
#include <tlhelp32.h>

#include "e2e_support.h"

namespace qv::e2e {

namespace {

// The main window's class name in the program.
constexpr wchar_t kMainClass[] = L"QuillvaultWindow";
constexpr wchar_t kDialogClass[] = L"#32770";

// Every running process for which `take` holds.
std::vector<DWORD> Processes(
    const std::function<bool(const PROCESSENTRY32W&)>& take) {
  std::vector<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (take(entry)) pids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return pids;
}

// The top-level windows of process `pid` for which `take` holds.
std::vector<HWND> WindowsOf(DWORD pid,
                            const std::function<bool(HWND)>& take) {
  struct Search {
    DWORD pid;
    const std::function<bool(HWND)>* take;
    std::vector<HWND> found;
  } search{pid, &take, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid && (*s->take)(hwnd)) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool HasClass(HWND hwnd, const wchar_t* name) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  return wcscmp(cls, name) == 0;
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
}

std::vector<DWORD> ProcessesNamed(const std::wstring& name) {
  return Processes([&](const PROCESSENTRY32W& entry) {
    return _wcsicmp(entry.szExeFile, name.c_str()) == 0;
  });
}

std::vector<DWORD> ChildrenOf(DWORD parent) {
  return Processes([&](const PROCESSENTRY32W& entry) {
    return entry.th32ParentProcessID == parent;
  });
}

bool EndProcesses(const std::vector<DWORD>& pids, UINT exit_code,
                  DWORD wait_ms) {
  bool ended = false;
  for (DWORD pid : pids) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) continue;
    if (TerminateProcess(process, exit_code)) {
      WaitForSingleObject(process, wait_ms);
      ended = true;
    }
    CloseHandle(process);
  }
  return ended;
}

bool RunHidden(const std::string& command_line, DWORD timeout_ms,
               DWORD* exit_code) {
  std::wstring command = W(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  WaitForSingleObject(info.hProcess, timeout_ms);
  if (exit_code != nullptr) GetExitCodeProcess(info.hProcess, exit_code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

std::string WindowClass(HWND hwnd) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  return U(cls);
}

std::string TitleOf(HWND hwnd) {
  wchar_t title[512] = {};
  GetWindowTextW(hwnd, title, 512);
  return U(title);
}

HWND MainWindowOf(DWORD pid, bool shown_only) {
  const std::vector<HWND> found = WindowsOf(pid, [&](HWND hwnd) {
    return HasClass(hwnd, kMainClass) && (!shown_only || IsWindowVisible(hwnd));
  });
  return found.empty() ? nullptr : found.front();
}

std::vector<HWND> DialogsOf(DWORD pid) {
  return WindowsOf(pid, [](HWND hwnd) {
    return HasClass(hwnd, kDialogClass) && IsWindowVisible(hwnd);
  });
}

std::vector<std::string> ChildTexts(HWND window, const wchar_t* only_class) {
  struct Search {
    const wchar_t* only_class;
    std::vector<std::string> texts;
  } search{only_class, {}};
  EnumChildWindows(
      window,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        wchar_t cls[64] = {};
        GetClassNameW(hwnd, cls, 64);
        if (s->only_class == nullptr || _wcsicmp(cls, s->only_class) == 0) {
          wchar_t text[2048] = {};
          GetWindowTextW(hwnd, text, 2048);
          s->texts.push_back(U(text));
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.texts;
}

SeenBox ReadBox(HWND box) {
  SeenBox seen{TitleOf(box), ""};
  for (std::string& text : StaticTexts(box)) {
    if (text.size() > seen.text.size()) seen.text = std::move(text);
  }
  return seen;
}

void PressButton(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

}  // namespace qv::e2e
