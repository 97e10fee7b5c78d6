// Resource hygiene of the window port under Wine: the program stays idle for
// days in the tray, so opening and closing the pop-up menu, the two file
// dialogs and a message box a hundred times must leave the process with the
// kernel handles, window objects and GDI objects it had before.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "state/app_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_platform.h"
#include "ui/main_window.h"
#include "ui/window_layout.h"

namespace qv {
namespace {

constexpr int kCycles = 100;
// Wine takes about two seconds to take down each closed dialog, so dialogs
// and boxes run fewer cycles; a leak of one object a cycle still ends far
// beyond the slack.
constexpr int kDialogCycles = 20;
// Room for objects a cycle may keep on purpose (caches of the shell and of
// the common controls that a later cycle reuses); a leak of one object per
// cycle is far beyond it.
constexpr DWORD kSlack = 8;

struct Counts {
  DWORD handles = 0;  // as the system reports them
  DWORD open = 0;     // kernel handles found open by trying each value
  DWORD windows = 0;  // windows of this process, children included
  DWORD gdi = 0;
  DWORD user = 0;
};

// Wine reports no handle, GDI or USER counts (all zero), so the handles
// that answer and the windows that exist are counted too.
DWORD OpenHandles() {
  DWORD open = 0;
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

DWORD OwnWindows() {
  DWORD count = 0;
  EnumWindows(
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (process != GetCurrentProcessId()) return TRUE;
        auto* n = reinterpret_cast<DWORD*>(lparam);
        ++*n;
        EnumChildWindows(
            hwnd,
            [](HWND, LPARAM inner) -> BOOL {
              ++*reinterpret_cast<DWORD*>(inner);
              return TRUE;
            },
            lparam);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

Counts Measure() {
  Counts counts;
  GetProcessHandleCount(GetCurrentProcess(), &counts.handles);
  counts.open = OpenHandles();
  counts.windows = OwnWindows();
  counts.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  counts.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  return counts;
}

// A visible pop-up window of `thread` of the class `cls` (a menu or a
// dialog), or null.
HWND FindPopUp(DWORD thread, const wchar_t* cls) {
  struct Search {
    const wchar_t* cls;
    HWND found;
  } search{cls, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (_wcsicmp(name, s->cls) != 0 || !IsWindowVisible(hwnd)) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// From a second thread: waits for the pop-up of class `cls` on the test's
// thread and closes it with `close`, so that a modal loop can never hang the
// test. `closed` tells afterwards whether it was found.
class Closer {
 public:
  Closer(const wchar_t* cls, std::function<void(HWND)> close)
      : thread_([this, cls, close, owner = GetCurrentThreadId()] {
          const auto end =
              std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < end) {
            if (HWND popup = FindPopUp(owner, cls)) {
              close(popup);
              closed_ = true;
              return;
            }
            Sleep(5);
          }
        }) {}
  ~Closer() { Join(); }
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return closed_;
  }

 private:
  std::atomic<bool> closed_{false};
  std::thread thread_;
};

void Cancel(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void PressEscape(HWND menu) {
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(menu, WM_KEYUP, VK_ESCAPE, 0);
}

class HygieneWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.fs.AddFolder("C:\\app\\Lang");
    app_.strings.BuildDefaults();
    app_.run.profile_folder = "C:\\profile";
    gui_ = std::make_unique<Win32Gui>(GetModuleHandleW(nullptr), &dialogs_);
    ASSERT_TRUE(BuildMainWindow(app_, *gui_));
    main_ = FindWindowW(kMainWindowClass, nullptr);
    ASSERT_NE(main_, nullptr);
    Idle();
  }
  void TearDown() override { gui_.reset(); }

  // Lets the window handle what a cycle left, as the idle program would.
  void Idle() {
    while (gui_->WaitEvent(50, nullptr).kind != EventKind::kNone) {
    }
  }

  // One warm-up cycle, then the counts before and after `cycles` more; none
  // may grow by more than the slack.
  void ExpectNoGrowth(const char* what, const std::function<bool()>& cycle,
                      int cycles = kCycles) {
    ASSERT_TRUE(cycle()) << what << ": the warm-up was not closed";
    Idle();
    const Counts before = Measure();
    for (int i = 0; i < cycles; ++i) {
      ASSERT_TRUE(cycle()) << what << ": cycle " << i << " was not closed";
      Idle();
    }
    const Counts after = Measure();
    std::printf(
        "%-12s handles %lu -> %lu, open %lu -> %lu, windows %lu -> %lu, "
        "GDI %lu -> %lu, USER %lu -> %lu\n",
        what, before.handles, after.handles, before.open, after.open,
        before.windows, after.windows, before.gdi, after.gdi, before.user,
        after.user);
    EXPECT_GT(after.open, 0u) << "the handle scan finds nothing";
    EXPECT_LE(after.handles, before.handles + kSlack) << what;
    EXPECT_LE(after.open, before.open + kSlack) << what;
    EXPECT_LE(after.windows, before.windows) << what;
    EXPECT_LE(after.gdi, before.gdi + kSlack) << what;
    EXPECT_LE(after.user, before.user + kSlack) << what;
  }

  FakePlatform fake_;
  AppState app_{fake_.platform};
  Win32Dialogs dialogs_;
  std::unique_ptr<Win32Gui> gui_;
  HWND main_ = nullptr;
};

TEST_F(HygieneWinTest, TrayMenuLeavesNothingBehind) {
  ExpectNoGrowth("tray menu", [this] {
    Closer closer(L"#32768", PressEscape);
    gui_->ShowPopUpMenu();
    return closer.Join();
  });
}

TEST_F(HygieneWinTest, FolderDialogLeavesNothingBehind) {
  ExpectNoGrowth(
      "folder",
      [this] {
        Closer closer(L"#32770", Cancel);
        const std::string chosen = gui_->BrowseFolder("Pick", "C:\\windows");
        return closer.Join() && chosen.empty();
      },
      kDialogCycles);
}

TEST_F(HygieneWinTest, OpenFileDialogLeavesNothingBehind) {
  ExpectNoGrowth(
      "open file",
      [this] {
        Closer closer(L"#32770", Cancel);
        const std::string chosen =
            gui_->OpenFileDialog("Open", "C:\\windows", "Archives", "*.7z");
        return closer.Join() && chosen.empty();
      },
      kDialogCycles);
}

TEST_F(HygieneWinTest, MessageBoxLeavesNothingBehind) {
  ExpectNoGrowth(
      "message box",
      [this] {
        Closer closer(L"#32770", Cancel);
        dialogs_.ShowMessage("Quillvault", "Hygiene", BoxIcon::kWarning,
                             BoxButtons::kOk);
        return closer.Join();
      },
      kDialogCycles);
}

// The link turns hot under the mouse and back when it leaves; each time it
// is drawn again.
TEST_F(HygieneWinTest, HoveringTheLinkLeavesNothingBehind) {
  gui_->SetFocus(Control::BackupLocation);  // brings its tab forward
  HWND link = nullptr;
  EnumChildWindows(
      main_,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        if (GetDlgCtrlID(hwnd) != ControlId(Control::BackupLocation)) {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(lparam) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&link));
  ASSERT_NE(link, nullptr);
  ExpectNoGrowth("link hover", [link] {
    SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    UpdateWindow(link);
    SendMessageW(link, WM_MOUSELEAVE, 0, 0);
    UpdateWindow(link);
    return true;
  });
}

}  // namespace
}  // namespace qv
