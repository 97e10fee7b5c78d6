/*
 * Drives a separate GUI process from outside it. Start launches the program with retries, and
 * WaitForWindow finds its main window. Every later query finds controls by dialog ID under that
 * window and reads them with messages that time out. Messages whose pointer results the system
 * does not carry between processes use a RemoteBuffer allocated in the program's memory. Clicks
 * and keys are real input made by running xdotool, so callers wait for their visible effect and
 * then Sync. End closes the window, answers boxes that would hold it open, and falls back to a
 * quit command and then to termination.
 */
#include "ui_driver.h"

#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

namespace qv::ui {

using e2e::U;
using e2e::W;

namespace {

// Upper bound for each query message, so a hung program makes Send return -1 instead of blocking
// the test.
constexpr UINT kSendTimeoutMs = 10000;
// The host's xdotool, reached through Wine's Z: drive so that RunHidden can start it from inside
// this Windows process.
constexpr char kXdotool[] = "Z:\\usr\\bin\\xdotool";

// Returns -1 when the message fails or times out, and otherwise the control's answer. Callers
// treat -1 like any other answer, so a query on a missing control (null hwnd) or a hung program
// reads as -1.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, msg, wparam, lparam, SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &result)) {
    return -1;
  }
  return static_cast<LRESULT>(result);
}

// A buffer in the program's memory, for the control messages whose pointer
// arguments the system does not carry across processes.
class RemoteBuffer {
 public:
  // Opens the target with only the rights to allocate, read and write its memory, then commits
  // `size` bytes there. If either step fails, address_ stays null, address() yields 0 and Read
  // fails.
  RemoteBuffer(DWORD pid, size_t size) : size_(size) {
    process_ = OpenProcess(
        PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_ != nullptr) {
      address_ =
          VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
  }
  // The block is freed before the handle is closed because VirtualFreeEx needs that handle; size 0
  // with MEM_RELEASE frees the whole allocation.
  ~RemoteBuffer() {
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_ != nullptr) CloseHandle(process_);
  }
  // Not copyable, since a copy would free the same remote block a second time.
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  // An address valid only inside the other process, passed to it as the message's pointer
  // argument.
  LPARAM address() const { return reinterpret_cast<LPARAM>(address_); }
  // Copies back at most size_ bytes, so a request for more reads only the buffer. It succeeds only
  // when that whole clamped amount arrived.
  bool Read(void* out, size_t size) const {
    SIZE_T got = 0;
    return address_ != nullptr &&
           ReadProcessMemory(process_, address_, out, std::min(size, size_),
                             &got) &&
           got == std::min(size, size_);
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
};

// Carries the wanted ID into EnumChildWindows and brings the first match back out.
struct FindChild {
  int id;
  HWND found;
};

// Returning FALSE stops at the first child with the ID. EnumChildWindows also walks descendants,
// so controls nested in tab pages are found.
BOOL CALLBACK FindById(HWND hwnd, LPARAM lparam) {
  auto* find = reinterpret_cast<FindChild*>(lparam);
  if (GetDlgCtrlID(hwnd) == find->id) {
    find->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Looks up per-monitor v2 awareness at run time because user32 may lack the function. Falls back
// to system-wide awareness when the function is absent or refuses.
void BecomeDpiAware() {
  using Fn = BOOL(WINAPI*)(HANDLE);
  const auto set_context =
      reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(
          GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 is (HANDLE)-4.
  if (set_context == nullptr ||
      !set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) {
    SetProcessDPIAware();
  }
}

// Only a program still running is killed: a zero wait that times out means it is alive. It then
// gets up to five seconds to exit before both handles are closed.
AppUnderTest::~AppUnderTest() {
  if (process_.hProcess != nullptr) {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 999);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

// The environment changes are made in this process and inherited, because CreateProcessW gets a
// null environment. They remain set here after the call.
bool AppUnderTest::Start(const std::string& program, const std::string& folder,
                         const std::map<std::string, std::string>& set_env,
                         const std::string& desktop) {
  for (const auto& [name, value] : set_env) {
    SetEnvironmentVariableW(W(name).c_str(), W(value).c_str());
  }
  // The path is quoted so spaces do not split it. CreateProcessW may write into this buffer, which
  // is why it is a non-const string.
  std::wstring command = L"\"" + W(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring desktop_name = W(desktop);
  // desktop_name lives through the loop, so lpDesktop stays valid for every attempt.
  if (!desktop.empty()) startup.lpDesktop = desktop_name.data();
  const std::wstring dir = W(folder);
  // Under Wine with address-space randomisation a start fails now and then
  // (see wine-env.sh, which turns it off where the kernel allows); such a
  // failure is retried. Each one is printed, so a start that never works
  // still shows why.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                       nullptr, dir.c_str(), &startup, &process_) != FALSE) {
      return true;
    }
    std::fprintf(stderr, "start %d of the program failed: error %lu\n", attempt,
                 GetLastError());
    Sleep(500);
  }
  return false;
}

// Polls for a main window of the process, hidden ones included, until the deadline. A program that
// exits meanwhile ends the wait early, and the 50 ms process wait also paces the loop.
bool AppUnderTest::WaitForWindow(DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < deadline) {
    main_ = e2e::MainWindowOf(process_.dwProcessId, /*shown_only=*/false);
    if (main_ != nullptr) return true;
    if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  return false;
}

// WaitForInputIdle covers only start-up; Sync then waits for the main window itself, so main_ must
// already be set by WaitForWindow.
void AppUnderTest::WaitUntilIdle() {
  WaitForInputIdle(process_.hProcess, 30000);
  Sync();
}

// A message sent to the window is handled only once the program takes
// messages, which it does first in its event loop and then after every
// event it has handled.
void AppUnderTest::Sync() const {
  // The result is ignored, so a 60 s timeout returns as quietly as a reply.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
}

// Null when WaitForWindow has not found the main window or no descendant has the ID.
HWND AppUnderTest::Find(int id) const {
  if (main_ == nullptr) return nullptr;
  FindChild find{id, nullptr};
  EnumChildWindows(main_, FindById, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// Asks for the length, then allocates one more character for the terminator and cuts the string to
// what was copied. For example, length 5 gives a 6-slot buffer and a 5-character result. An empty
// control or a timeout gives an empty string.
std::string AppUnderTest::Text(HWND hwnd) const {
  const LRESULT length = Send(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return "";
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = Send(hwnd, WM_GETTEXT, text.size(),
                           reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
  return U(text);
}

// Fields are filled only when the control exists; otherwise found stays false and the rest keep
// their defaults.
ControlView AppUnderTest::View(int id) const {
  ControlView view;
  view.hwnd = Find(id);
  if (view.hwnd == nullptr) return view;
  view.found = true;
  view.cls = e2e::WindowClass(view.hwnd);
  GetWindowRect(view.hwnd, &view.rect);
  // Turns the screen rectangle into one relative to the parent's inner area by mapping its two
  // corners as two points.
  MapWindowPoints(HWND_DESKTOP, GetParent(view.hwnd),
                  reinterpret_cast<POINT*>(&view.rect), 2);
  view.text = Text(view.hwnd);
  view.enabled = IsWindowEnabled(view.hwnd) != FALSE;
  view.visible = (GetWindowLongW(view.hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  // Only BST_CHECKED counts, so an indeterminate check box reads as unchecked.
  view.checked = Send(view.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return view;
}

// Track bar queries go straight through Send, so a missing control or a timeout shows as -1.
int AppUnderTest::TrackPosition(int id) const {
  return static_cast<int>(Send(Find(id), TBM_GETPOS, 0, 0));
}
int AppUnderTest::TrackMin(int id) const {
  return static_cast<int>(Send(Find(id), TBM_GETRANGEMIN, 0, 0));
}
int AppUnderTest::TrackMax(int id) const {
  return static_cast<int>(Send(Find(id), TBM_GETRANGEMAX, 0, 0));
}
int AppUnderTest::TrackTicks(int id) const {
  return static_cast<int>(Send(Find(id), TBM_GETNUMTICS, 0, 0));
}

// A failed count (CB_ERR, or -1 from a timeout) skips the loop and gives an empty list. Each
// item's buffer holds its length plus the terminator and is then cut back to that length, so a
// failed length yields an empty item.
std::vector<std::string> AppUnderTest::ComboItems(int id) const {
  HWND combo = Find(id);
  std::vector<std::string> items;
  const LRESULT count = Send(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length =
        Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1,
                      L'\0');
    Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
         reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
    items.push_back(U(text));
  }
  return items;
}

// CB_ERR, which is -1, when nothing is selected.
int AppUnderTest::ComboSelection(int id) const {
  return static_cast<int>(Send(Find(id), CB_GETCURSEL, 0, 0));
}

// WM_GETTEXT of a status bar reads its first part.
std::string AppUnderTest::StatusText(int id, bool* centred) const {
  // A leading tab is how the status bar centres text. It is stripped and reported through the
  // optional `centred`: "\tReady" gives "Ready" and true.
  std::string text = Text(Find(id));
  const bool tab = !text.empty() && text.front() == '\t';
  if (centred != nullptr) *centred = tab;
  return tab ? text.substr(1) : text;
}

// With no main window GetClientRect fails and inner stays all zero, giving a size of 0 by 0.
SIZE AppUnderTest::ClientSize() const {
  RECT inner{};
  GetClientRect(main_, &inner);
  return {inner.right - inner.left, inner.bottom - inner.top};
}

bool AppUnderTest::WindowVisible() const {
  return IsWindowVisible(main_) != FALSE;
}

bool AppUnderTest::TopMost() const {
  return (GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// The notification area changes an icon only when it holds it, so an
// empty change tells whether the icon is there.
bool AppUnderTest::TrayIconPresent(UINT icon_id) const {
  // No flags are set, so even a successful NIM_MODIFY changes nothing. The icon is matched by hWnd
  // plus uID.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = icon_id;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Only the first tab control directly under the main window is used. A missing control, a failed
// message or a failed read returns without clicking.
void AppUnderTest::ShowTab(int index) const {
  HWND tab = FindWindowExW(main_, nullptr, WC_TABCONTROLW, nullptr);
  if (tab == nullptr) return;
  // TCM_GETITEMRECT writes through its pointer argument, so the rectangle is written in the
  // program's memory and copied back here.
  RemoteBuffer rect(process_.dwProcessId, sizeof(RECT));
  if (Send(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), rect.address()) <=
      0) {
    return;
  }
  RECT item{};
  if (!rect.Read(&item, sizeof item)) return;
  // The rectangle is in the tab control's client coordinates and must be in screen coordinates
  // before clicking its centre.
  MapWindowPoints(tab, HWND_DESKTOP, reinterpret_cast<POINT*>(&item), 2);
  ClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  // Input reaches the program after this returns; its effect is awaited.
  WaitFor([&] { return Send(tab, TCM_GETCURSEL, 0, 0) == index; });
  // Once the selection has changed, Sync lets the program finish handling the switch before the
  // caller reads controls.
  Sync();
}

// -1 when there is no tab control (the send fails) or no tab is selected.
int AppUnderTest::CurrentTab() const {
  HWND tab = FindWindowExW(main_, nullptr, WC_TABCONTROLW, nullptr);
  return static_cast<int>(Send(tab, TCM_GETCURSEL, 0, 0));
}

// Focus belongs to a thread, so it is read from the GUI thread that owns the main window. Null
// when that read fails or the thread has no focus window.
HWND AppUnderTest::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info)) {
    return nullptr;
  }
  return info.hwndFocus;
}

// Polls the process's dialogs until one appears or time runs out, taking the first in the list.
// texts is filled only when a dialog came.
HWND AppUnderTest::WaitForDialog(std::vector<std::string>* texts,
                                 DWORD timeout_ms) {
  HWND dialog = nullptr;
  WaitFor(
      [&] {
        const std::vector<HWND> dialogs = e2e::DialogsOf(process_.dwProcessId);
        if (!dialogs.empty()) dialog = dialogs.front();
        return dialog != nullptr;
      },
      timeout_ms);
  if (dialog != nullptr && texts != nullptr) *texts = e2e::StaticTexts(dialog);
  return dialog;
}

// Each box is read before its button is pressed, since the press may close it. The dialog list is
// taken once, so boxes appearing during the loop wait for the next call.
std::vector<e2e::SeenBox> AppUnderTest::AnswerBoxes(int button) {
  std::vector<e2e::SeenBox> seen;
  for (HWND box : e2e::DialogsOf(process_.dwProcessId)) {
    seen.push_back(e2e::ReadBox(box));
    e2e::PressButton(box, button);
  }
  return seen;
}

// Each poll both looks and answers, and WaitFor stops at the first poll that answered something.
// On timeout the last poll found none, so the result is empty.
std::vector<e2e::SeenBox> AppUnderTest::WaitAndAnswerBoxes(int button,
                                                           DWORD timeout_ms) {
  std::vector<e2e::SeenBox> boxes;
  WaitFor(
      [&] {
        boxes = AnswerBoxes(button);
        return !boxes.empty();
      },
      timeout_ms);
  return boxes;
}

e2e::SeenBox AppUnderTest::AnswerNextDialog(int button, DWORD timeout_ms) {
  const HWND dialog = WaitForDialog(nullptr, timeout_ms);
  if (dialog == nullptr) return {"<no box>", ""};
  const e2e::SeenBox seen = e2e::ReadBox(dialog);
  e2e::PressButton(dialog, button);
  // Waits until the dialog is destroyed or hidden, so a following call does not find the same one
  // again.
  WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); },
          timeout_ms);
  return seen;
}

// Takes a toolhelp snapshot of the other process's modules and lower-cases each name byte by byte
// in UTF-8, which folds ASCII letters only. If no snapshot can be taken, the list is empty.
std::vector<std::string> AppUnderTest::LoadedModules() const {
  std::vector<std::string> names;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE,
                                             process_.dwProcessId);
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32FirstW(snapshot, &entry); more;
       more = Module32NextW(snapshot, &entry)) {
    std::string name = e2e::U(entry.szModule);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
      return static_cast<char>(std::tolower(c));
    });
    names.push_back(name);
  }
  CloseHandle(snapshot);
  return names;
}

// Without a process the result is 999. WM_CLOSE is posted once; then every 100 ms any open message
// boxes are answered with OK, so a box shown while closing does not keep the program alive. After
// 3 s, quit_command is posted once as a menu choice if given. Past the deadline the process is
// terminated. If reading the exit code fails, 999 remains.
DWORD AppUnderTest::End(int quit_command, DWORD timeout_ms) {
  if (process_.hProcess == nullptr) return 999;
  if (main_ != nullptr) PostMessageW(main_, WM_CLOSE, 0, 0);
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG deadline = start + timeout_ms;
  bool quit_sent = false;
  while (WaitForSingleObject(process_.hProcess, 100) == WAIT_TIMEOUT) {
    AnswerBoxes();
    if (!quit_sent && quit_command != 0 && GetTickCount64() > start + 3000) {
      PostMessageW(main_, WM_COMMAND, static_cast<WPARAM>(quit_command), 0);
      quit_sent = true;
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(process_.hProcess, 999);
      WaitForSingleObject(process_.hProcess, 5000);
      break;
    }
  }
  DWORD code = 999;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

// The result is that of RunHidden, which is given a 10 s limit.
bool Xdotool(const std::string& arguments) {
  return e2e::RunHidden(std::string(kXdotool) + " " + arguments, 10000);
}

// Waits longer than the double-click time so this click cannot pair with an earlier one. Moves the
// pointer to a fixed point and back so Wine sees motion before the press, and holds the button for
// 0.1 s. x and y are screen pixels.
bool ClickAt(int x, int y, int button) {
  Sleep(GetDoubleClickTime() + 100);
  const std::string b = std::to_string(button);
  return Xdotool("mousemove --sync 1200 1000 sleep 0.1 mousemove --sync " +
                 std::to_string(x) + " " + std::to_string(y) +
                 " sleep 0.1 mousedown " + b + " sleep 0.1 mouseup " + b);
}

// Clicks the centre of the control's screen rectangle; false when the handle is not a window.
bool ClickControl(HWND control) {
  RECT rect{};
  if (!GetWindowRect(control, &rect)) return false;
  return ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

bool SendKeys(const std::string& keys) {
  return Xdotool("key " + keys);
}

namespace {
constexpr wchar_t kShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
    L"Folders";
}  // namespace

// Opens or creates the user's shell folders key and saves the old Desktop value and its type for
// the destructor. Then writes `folder` as an expandable string whose size includes the terminator.
// set_ records whether that write worked, and had_ whether an old value existed.
MovedDesktop::MovedDesktop(const std::string& folder) {
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                      nullptr) != ERROR_SUCCESS) {
    // A null key makes the destructor do nothing.
    key_ = nullptr;
    return;
  }
  // The old value must fit in old_. A larger one fails the query, so had_ is false and the
  // destructor deletes the value instead of restoring it.
  DWORD size = sizeof old_;
  had_ = RegQueryValueExW(key_, L"Desktop", nullptr, &old_type_,
                          reinterpret_cast<BYTE*>(old_), &size) ==
         ERROR_SUCCESS;
  old_size_ = size;
  const std::wstring wide = e2e::W(folder);
  set_ = RegSetValueExW(
             key_, L"Desktop", 0, REG_EXPAND_SZ,
             reinterpret_cast<const BYTE*>(wide.c_str()),
             static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

// Restores the saved value with its own type and size, or removes the one the constructor wrote.
MovedDesktop::~MovedDesktop() {
  if (key_ == nullptr) return;
  if (had_) {
    RegSetValueExW(key_, L"Desktop", 0, old_type_,
                   reinterpret_cast<const BYTE*>(old_), old_size_);
  } else {
    RegDeleteValueW(key_, L"Desktop");
  }
  RegCloseKey(key_);
}

}  // namespace qv::ui
