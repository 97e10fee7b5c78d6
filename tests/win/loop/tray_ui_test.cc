// The tray icon with real clicks under Wine. Wine shows the notification
// area only on a virtual desktop with a taskbar (one named "shell"), so this
// test opens one, moves its own thread onto it to see the program's windows,
// starts the program there and clicks the icon on the X display.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "e2e_support.h"
#include "platform/gui.h"
#include "ui_driver.h"

namespace qv::ui {
namespace {

using e2e::BuildPath;

constexpr wchar_t kDesktop[] = L"shell";

// The visible tray menu of the program; null if none.
HWND VisibleMenu() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

class TrayUiTest : public ::testing::Test {
 protected:
  // One virtual desktop for the suite; this thread stays on it, so window
  // searches and the icon query see what the program shows there.
  static void SetUpTestSuite() {
    BecomeDpiAware();
    // Held open, the desktop outlives the programs on it.
    desktop_ =
        CreateDesktopW(kDesktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(desktop_, nullptr);
    ASSERT_TRUE(SetThreadDesktop(desktop_));
    // By its full path: the test's own folder holds a stand-in explorer.exe.
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(windows) +
                           L"\\explorer.exe\" /desktop=shell,1024x768";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                               0, nullptr, nullptr, &startup, &explorer_));
    ASSERT_TRUE(WaitFor([] { return FindWindowW(L"Shell_TrayWnd", nullptr); }));
  }
  static void TearDownTestSuite() {
    if (explorer_.hProcess != nullptr) {
      TerminateProcess(explorer_.hProcess, 0);
      CloseHandle(explorer_.hProcess);
      CloseHandle(explorer_.hThread);
    }
  }

  void SetUp() override {
    work_ = e2e::MakeTempFolder("tray ui");
    home_ = e2e::MakeTempFolder("tray-home");
    ASSERT_TRUE(e2e::MakeFolders(home_ + "\\AppData\\Roaming\\Thunderbird"));
    // A Language folder keeps the start free of a message box.
    ASSERT_TRUE(e2e::MakeFolders(work_ + "\\Lang"));
    std::string bytes;
    ASSERT_TRUE(
        e2e::ReadBytes(BuildPath(QV_SOURCE_DIR "/lang/german.lng"), &bytes));
    ASSERT_TRUE(e2e::WriteBytes(work_ + "\\Lang\\german.lng", bytes));
    ASSERT_TRUE(
        e2e::ReadBytes(BuildPath(QV_BIN_DIR "/quillvault.exe"), &bytes));
    ASSERT_TRUE(e2e::WriteBytes(work_ + "\\quillvault.exe", bytes));
  }
  void TearDown() override {
    // A pop-up menu still open holds the program in its menu loop, where the
    // quit command would wait; it is closed as a user would.
    if (VisibleMenu() != nullptr) {
      Xdotool("key Escape");
      WaitFor([] { return VisibleMenu() == nullptr; }, 5000);
    }
    if (app_ != nullptr && running()) {
      EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
    }
    app_.reset();
    if (process_ != nullptr) CloseHandle(process_);
    e2e::RemoveTree(work_);
    e2e::RemoveTree(home_);
  }

  void Launch(bool open_to_tray) {
    ASSERT_TRUE(e2e::WriteBytes(
        work_ + "\\quillvault.prefs",
        e2e::FullSettings(
            {{"CloseToTray", "1"}, {"OpenToTray", open_to_tray ? "1" : "0"}})));
    app_ = std::make_unique<AppUnderTest>();
    ASSERT_TRUE(app_->Start(work_ + "\\quillvault.exe", work_,
                            {{"USERPROFILE", home_}}, "shell"));
    ASSERT_TRUE(app_->WaitForWindow());
    app_->WaitUntilIdle();
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                           FALSE, app_->process_id());
    ASSERT_NE(process_, nullptr);
  }
  bool running() const {
    return process_ != nullptr &&
           WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  // Waits for the program to end on its own; its exit code, 999 if not.
  DWORD ExitCode(DWORD timeout_ms) {
    if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return 999;
    DWORD code = 999;
    GetExitCodeProcess(process_, &code);
    return code;
  }
  bool InTray() const {
    return !app_->WindowVisible() && app_->TrayIconPresent();
  }

  // A click on the close button of the caption, which Wine draws itself on
  // its desktop: the button is square, at the caption's right end.
  void CloseToTray() {
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(app_->main_window(), &frame));
    POINT inner{0, 0};
    ClientToScreen(app_->main_window(), &inner);
    const int border = inner.x - frame.left;
    const int caption = inner.y - frame.top - border;
    ASSERT_TRUE(ClickAt(frame.right - border - caption / 2,
                        frame.top + border + caption / 2));
    ASSERT_TRUE(WaitFor([&] { return InTray(); }, 5000));
  }

  // The only icon sits at the right end of the taskbar. Returns the menu it
  // opens.
  HWND ClickIcon(int button) {
    RECT bar{};
    GetWindowRect(FindWindowW(L"Shell_TrayWnd", nullptr), &bar);
    EXPECT_TRUE(ClickAt(bar.right - 10, (bar.top + bar.bottom) / 2, button));
    WaitFor([] { return VisibleMenu() != nullptr; }, 5000);
    return VisibleMenu();
  }

  // Items are clicked near the menu's edge: the first one at the top, the
  // last one at the bottom, whatever the height of the items between.
  void ChooseFirstItem(HWND menu) {
    RECT r{};
    GetWindowRect(menu, &r);
    ASSERT_TRUE(ClickAt((r.left + r.right) / 2, r.top + 10));
  }
  void ChooseLastItem(HWND menu) {
    RECT r{};
    GetWindowRect(menu, &r);
    ASSERT_TRUE(ClickAt((r.left + r.right) / 2, r.bottom - 10));
  }

  static PROCESS_INFORMATION explorer_;
  static HDESK desktop_;
  std::string work_;
  std::string home_;
  std::unique_ptr<AppUnderTest> app_;
  HANDLE process_ = nullptr;
};

PROCESS_INFORMATION TrayUiTest::explorer_{};
HDESK TrayUiTest::desktop_ = nullptr;

TEST_F(TrayUiTest, LeftClickRestoresAndRightClickQuits) {
  Launch(false);
  ASSERT_TRUE(WaitFor([&] { return app_->WindowVisible(); }));
  EXPECT_FALSE(app_->TrayIconPresent());
  CloseToTray();

  HWND menu = ClickIcon(1);
  ASSERT_NE(menu, nullptr) << "a left click opened no menu";
  ChooseFirstItem(menu);  // "Restore Window"
  EXPECT_TRUE(WaitFor([&] {
    return app_->WindowVisible() && !app_->TrayIconPresent() &&
           VisibleMenu() == nullptr;
  }));

  CloseToTray();
  menu = ClickIcon(3);
  ASSERT_NE(menu, nullptr) << "a right click opened no menu";
  ChooseLastItem(menu);  // "Quit"
  EXPECT_EQ(ExitCode(10000), 0u);
  EXPECT_FALSE(app_->TrayIconPresent());
}

// Started in the tray, a double click on the icon opens the menu, as any
// click does, and never the window.
TEST_F(TrayUiTest, DoubleClickOpensTheMenuNotTheWindow) {
  Launch(true);
  ASSERT_TRUE(WaitFor([&] { return InTray(); }, 5000));
  RECT bar{};
  GetWindowRect(FindWindowW(L"Shell_TrayWnd", nullptr), &bar);
  Sleep(GetDoubleClickTime() + 100);
  ASSERT_TRUE(Xdotool("mousemove --sync 1200 1000 sleep 0.1 mousemove --sync " +
                      std::to_string(bar.right - 10) + " " +
                      std::to_string((bar.top + bar.bottom) / 2) +
                      " sleep 0.1 click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(WaitFor([] { return VisibleMenu() != nullptr; }, 5000));
  // The second click may close the menu again (it lands outside it), but
  // given time to show itself, the window stays hidden in the tray.
  Sleep(500);
  EXPECT_FALSE(app_->WindowVisible());
  EXPECT_TRUE(app_->TrayIconPresent());
  EXPECT_TRUE(running());
}

// A second start brings the window out of the tray and ends by itself: a
// box would hold it until answered.
TEST_F(TrayUiTest, SecondStartShowsTheWindowAndEndsQuietly) {
  Launch(false);
  ASSERT_TRUE(WaitFor([&] { return app_->WindowVisible(); }));
  CloseToTray();

  AppUnderTest second;
  ASSERT_TRUE(second.Start(work_ + "\\quillvault.exe", work_,
                           {{"USERPROFILE", home_}}, "shell"));
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                               FALSE, second.process_id());
  ASSERT_NE(process, nullptr);
  const DWORD waited = WaitForSingleObject(process, 15000);
  DWORD code = 999;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_TRUE(second.AnswerBoxes().empty()) << "the second start showed a box";
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the second start did not end";
  EXPECT_EQ(code, 0u);

  EXPECT_TRUE(WaitFor([&] {
    return app_->WindowVisible() && !app_->TrayIconPresent();
  }, 5000));
  EXPECT_EQ(GetForegroundWindow(), app_->main_window());
  EXPECT_TRUE(running());
}

}  // namespace
}  // namespace qv::ui
