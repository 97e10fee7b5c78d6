// The window port's Win32 backend in this process under Wine, built from the
// window description by the program's own builder: the events the wait hands
// out, the states the program sets, tabs that keep hidden controls hidden,
// the status text, the tray icon and the stay-on-top switch.
#include "platform/win32/win32_gui.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <memory>

#include "state/app_state.h"
#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "ui/main_window.h"
#include "ui/window_layout.h"

namespace qv {
namespace {

using enum Control;

// Same search as the driver's Find, but in this process and by the Control's ID. The captureless
// lambda converts to the callback pointer that EnumChildWindows needs.
HWND Native(HWND main, Control c) {
  struct Find {
    int id;
    HWND found;
  } find{ControlId(c), nullptr};
  EnumChildWindows(
      main,
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lparam);
        if (GetDlgCtrlID(hwnd) != f->id) return TRUE;
        f->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// NIM_MODIFY with no flags succeeds only when an icon with this window and ID is registered, so it
// probes without changing anything.
bool TrayIconThere(HWND main) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main;
  data.uID = kTrayIconId;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

class Win32GuiTest : public ::testing::Test {
 protected:
  // Builds the real main window on a fake platform with default strings, then applies the backup
  // folder rule so states are settled before any test reads them.
  void SetUp() override {
    fake_.fs.AddFolder("C:\\app\\Lang");
    app_.strings.BuildDefaults();
    app_.run.profile_folder = "C:\\profile";
    gui_ = std::make_unique<Win32Gui>(GetModuleHandleW(nullptr), &dialogs_);
    ASSERT_TRUE(BuildMainWindow(app_, *gui_));
    ApplyBackupFolderRule(app_, *gui_);
    main_ = FindWindowW(kMainWindowClass, nullptr);
    ASSERT_NE(main_, nullptr);
    // What the start-up left for the window to do is done before a test.
    while (gui_->WaitEvent(0, nullptr).kind != EventKind::kNone) {
    }
  }
  void TearDown() override { gui_.reset(); }

  // A zero timeout only drains; the default 5 s keeps a missing event from hanging the test.
  Event Next(uint32_t timeout_ms = 5000) {
    return gui_->WaitEvent(timeout_ms, nullptr);
  }

  FakePlatform fake_;
  AppState app_{fake_.platform};
  Win32Dialogs dialogs_;
  std::unique_ptr<Win32Gui> gui_;
  HWND main_ = nullptr;
};

// WM_CLOSE must come out as an event while the window stays open and shown.
TEST_F(Win32GuiTest, CloseRequestIsAnEventAndTheWindowStays) {
  EXPECT_EQ(Next(0).kind, EventKind::kNone);
  PostMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(Next().kind, EventKind::kClose);
  EXPECT_TRUE(IsWindow(main_));
  EXPECT_TRUE(IsWindowVisible(main_));
}

// The timer is killed directly and its remaining ticks drained, so the next event checked is the
// TaskbarCreated message rather than a late tick.
TEST_F(Win32GuiTest, TimerTaskbarAndMenuBecomeEvents) {
  gui_->StartTimer(kProgressTimerId, 10);
  EXPECT_EQ(Next().kind, EventKind::kTimer);
  KillTimer(main_, kProgressTimerId);
  while (Next(100).kind == EventKind::kTimer) {
  }
  SendMessageW(main_, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(Next().kind, EventKind::kTaskbarCreated);
  PostMessageW(main_, WM_COMMAND, MenuId(MenuItem::QuitApp), 0);
  const Event menu = Next();
  EXPECT_EQ(menu.kind, EventKind::kMenu);
  EXPECT_EQ(menu.item, MenuItem::QuitApp);
}

TEST_F(Win32GuiTest, EndOfAWatchedProgramEndsTheWait) {
  Win32Launcher launcher;
  StartOptions options;
  options.hidden = true;
  options.keep_handle = true;
  StartResult started =
      launcher.StartProgram("cmd.exe", "/c exit 3", "", options);
  ASSERT_TRUE(started.started);
  ASSERT_NE(started.program->WaitHandle(), 0u);
  EXPECT_EQ(gui_->WaitEvent(60000, started.program.get()).kind,
            EventKind::kProgramEnded);
}

// Work started beside the window (the snapshot's copy) runs on a thread of
// its own: the window's clicks still come while it runs, and its end ends
// the wait, with the work's answer as the exit code.
TEST_F(Win32GuiTest, WorkBesideTheWindowLeavesItAnsweringAndEndsTheWait) {
  Win32Launcher launcher;
  // A manual-reset event that holds the work on its thread until the click has been seen.
  UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(go.valid());
  std::atomic<DWORD> worker{0};
  std::unique_ptr<Program> work = launcher.StartWork([&] {
    worker = GetCurrentThreadId();
    WaitForSingleObject(go.get(), 60000);
    return true;
  });
  ASSERT_NE(work->WaitHandle(), 0u);
  EXPECT_TRUE(work->StillRunning());
  int code = -5;
  // While the work runs, ExitCode reports that no code is available.
  EXPECT_FALSE(work->ExitCode(&code));
  // Posted rather than sent, so the click has to arrive through WaitEvent while WaitEvent is also
  // watching the work.
  PostMessageW(Native(main_, ButtonSetLocation), BM_CLICK, 0, 0);
  const Event click = gui_->WaitEvent(60000, work.get());
  EXPECT_EQ(click.kind, EventKind::kControl);
  EXPECT_EQ(click.control, ButtonSetLocation);
  SetEvent(go.get());
  EXPECT_EQ(gui_->WaitEvent(60000, work.get()).kind, EventKind::kProgramEnded);
  work->WaitForExit();
  // The work ran on a thread other than the test's, which also owns the window.
  EXPECT_NE(worker.load(), GetCurrentThreadId());
  EXPECT_FALSE(work->StillRunning());
  EXPECT_TRUE(work->ExitCode(&code));
  EXPECT_EQ(code, 0);

  // Work returning false ends with exit code 1, where the one above, returning true, ended with 0.
  std::unique_ptr<Program> failing = launcher.StartWork([] { return false; });
  EXPECT_EQ(gui_->WaitEvent(60000, failing.get()).kind,
            EventKind::kProgramEnded);
  failing->WaitForExit();
  EXPECT_TRUE(failing->ExitCode(&code));
  EXPECT_EQ(code, 1);
}

// BM_CLICK on a check box or option leaves its state at 0, so only the program sets it in answer
// to the event.
TEST_F(Win32GuiTest, ClicksAreEventsAndLeaveTheStateToTheProgram) {
  SendMessageW(Native(main_, ButtonSetLocation), BM_CLICK, 0, 0);
  Event click = Next();
  EXPECT_EQ(click.kind, EventKind::kControl);
  EXPECT_EQ(click.control, ButtonSetLocation);
  SendMessageW(Native(main_, CheckClose), BM_CLICK, 0, 0);
  click = Next();
  EXPECT_EQ(click.control, CheckClose);
  EXPECT_EQ(gui_->GetState(CheckClose), 0);
  SendMessageW(Native(main_, OptionDaily), BM_CLICK, 0, 0);
  EXPECT_EQ(Next().control, OptionDaily);
  EXPECT_EQ(gui_->GetState(OptionDaily), 0);
}

// Daily is cleared by Weekly and First by LastDay, while Sunday stays set through both. So each
// SetState clears only the options of its own group.
TEST_F(Win32GuiTest, SelectingAnOptionClearsOnlyItsOwnGroup) {
  gui_->SetState(OptionDaily, 1);
  gui_->SetState(OptionSunday, 1);
  gui_->SetState(OptionFirst, 1);
  gui_->SetState(OptionWeekly, 1);
  EXPECT_EQ(gui_->GetState(OptionDaily), 0);
  EXPECT_EQ(gui_->GetState(OptionWeekly), 1);
  EXPECT_EQ(gui_->GetState(OptionSunday), 1);
  EXPECT_EQ(gui_->GetState(OptionFirst), 1);
  gui_->SetState(OptionLastDay, 1);
  EXPECT_EQ(gui_->GetState(OptionFirst), 0);
  EXPECT_EQ(gui_->GetState(OptionSunday), 1);
}

// The frame and the month text start hidden. Bringing HourSpin's tab forward shows the frame but
// not the month text. After the month text is shown and hidden again, switching tabs away and back
// must leave it hidden.
TEST_F(Win32GuiTest, TabsShowTheirControlsButKeepHiddenOnesHidden) {
  HWND path = Native(main_, ProfilePathField);
  HWND frame = Native(main_, TaskFrame);
  HWND month = Native(main_, TextMonth);
  EXPECT_TRUE(IsWindowVisible(path));
  EXPECT_FALSE(IsWindowVisible(frame));
  gui_->SetFocus(HourSpin);  // brings its tab forward
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(IsWindowVisible(month));
  EXPECT_FALSE(IsWindowVisible(path));
  gui_->SetVisible(TextMonth, true);
  EXPECT_TRUE(IsWindowVisible(month));
  gui_->SetVisible(TextMonth, false);
  gui_->SetFocus(ProfilePathField);
  gui_->SetFocus(HourSpin);
  EXPECT_FALSE(IsWindowVisible(month));
}

TEST_F(Win32GuiTest, TextsAndPositionsReadBackAsSet) {
  gui_->SetStatusText("Backup in progress...");
  EXPECT_EQ(gui_->GetText(MainStatusBar), "Backup in progress...");
  // The raw status bar text is read to see the leading tab that GetText strips.
  wchar_t raw[64] = {};
  SendMessageW(Native(main_, MainStatusBar), SB_GETTEXTW, 0,
               reinterpret_cast<LPARAM>(raw));
  EXPECT_EQ(raw[0], L'\t');  // centred the standard way
  EXPECT_EQ(gui_->GetText(HourSpin), "0");
  gui_->SetText(MinuteSpin, "45");
  EXPECT_EQ(gui_->GetText(MinuteSpin), "45");
  gui_->SetState(CompressionTrackBar, 7);
  EXPECT_EQ(gui_->GetState(CompressionTrackBar), 7);
  EXPECT_EQ(gui_->GetState(LanguageCombo), 0);
  EXPECT_EQ(gui_->GetText(LanguageCombo), "Select Language:");
}

// The icon is absent until added and gone after removal, as checked by the flag-less NIM_MODIFY
// probe.
TEST_F(Win32GuiTest, TrayIconComesAndGoes) {
  EXPECT_FALSE(TrayIconThere(main_));
  gui_->AddTrayIcon("Quillvault - Click for Options");
  EXPECT_TRUE(TrayIconThere(main_));
  gui_->RemoveTrayIcon();
  EXPECT_FALSE(TrayIconThere(main_));
}

TEST_F(Win32GuiTest, StayOnTopSwitchesWithATooltipPresent) {
  HWND tip = nullptr;
  // Finds a tooltip on this thread and requires it to have no owner, then checks that stay-on-top
  // still sets and clears WS_EX_TOPMOST.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lparam) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(hwnd, cls, 64);
        if (_wcsicmp(cls, TOOLTIPS_CLASSW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(lparam) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(GetWindow(tip, GW_OWNER), nullptr);
  gui_->SetStayOnTop(true);
  EXPECT_NE(GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  gui_->SetStayOnTop(false);
  EXPECT_EQ(GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(Win32GuiTest, MovingToAScreenOfAnotherDpiScalesEverything) {
  RECT before{};
  GetWindowRect(main_, &before);
  RECT suggested = before;  // the system suggests a place; the size is ours
  // 144 dpi is 1.5 times 96, so client area and controls must scale by that factor from their
  // layout rows; for example, a row with x 100 must land at 150 in its parent.
  SendMessageW(main_, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  RECT inner{};
  GetClientRect(main_, &inner);
  EXPECT_EQ(inner.right, 750);
  EXPECT_EQ(inner.bottom, MulDiv(kWindowHeight, 144, 96));
  for (Control c : {ButtonRestore, OptionSaturday, ButtonOpenLog}) {
    const ControlRow* desc = nullptr;
    // The last row with the control is kept, so a later row overrides an earlier one.
    for (const ControlRow& row : MainWindowControls()) {
      if (row.control == c) desc = &row;
    }
    ASSERT_NE(desc, nullptr);
    HWND hwnd = Native(main_, c);
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r),
                    2);
    EXPECT_EQ(r.left, MulDiv(desc->x, 144, 96));
    EXPECT_EQ(r.top, MulDiv(desc->y, 144, 96));
    EXPECT_EQ(r.right - r.left, MulDiv(desc->w, 144, 96));
    EXPECT_EQ(r.bottom - r.top, MulDiv(desc->h, 144, 96));
  }
  HWND combo = Native(main_, LanguageCombo);
  RECT closed{};
  GetWindowRect(combo, &closed);
  // The closed combo box's height is checked against 23 scaled, not against its layout row.
  EXPECT_EQ(closed.bottom - closed.top, MulDiv(23, 144, 96));
  HWND status = Native(main_, MainStatusBar);
  RECT bar{};
  GetWindowRect(status, &bar);
  // The status bar must still reach the bottom and right edges of the scaled client area.
  MapWindowPoints(HWND_DESKTOP, main_, reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(bar.bottom, MulDiv(kWindowHeight, 144, 96));
  EXPECT_EQ(bar.right, 750);
}

}  // namespace
}  // namespace qv
