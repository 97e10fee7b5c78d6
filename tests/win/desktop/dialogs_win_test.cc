// Message boxes of the real dialog port: the automatic time-out of unattended
// runs presses the default button by itself; without it a box waits for an
// answer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/win32_platform.h"
#include "tests/win/desktop/desktop_support.h"

namespace qv {
namespace {

constexpr wchar_t kTitle[] = L"Quillvault box test";

HWND FindBox() { return FindWindowW(L"#32770", kTitle); }

// Watches the box from a second thread while the test thread shows it: waits
// for it to appear, gives it `hold_ms` to go away by itself and otherwise
// presses `button`, so that a box that stays can never hang the test.
class BoxWatcher {
 public:
  BoxWatcher(int button, int hold_ms)
      : thread_([this, button, hold_ms] { Watch(button, hold_ms); }) {}
  ~BoxWatcher() { Join(); }
  /// Waits until the watch is over; the findings hold from then on.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool appeared() const { return appeared_; }
  bool closed_by_itself() const { return closed_by_itself_; }

 private:
  void Watch(int button, int hold_ms) {
    appeared_ = WaitUntil([] { return FindBox() != nullptr; });
    if (!appeared_) return;
    closed_by_itself_ = WaitUntil([] { return FindBox() == nullptr; }, hold_ms);
    if (HWND box = FindBox()) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
  }

  std::atomic<bool> appeared_{false};
  std::atomic<bool> closed_by_itself_{false};
  std::thread thread_;
};

BoxAnswer Show(Win32Dialogs& dialogs, BoxButtons buttons) {
  return dialogs.ShowMessage("Quillvault box test", "Closes by itself?",
                             BoxIcon::kError, buttons);
}

TEST(DialogsWinTest, TimedOutBoxAnswersWithItsDefaultButton) {
  struct Case {
    BoxButtons buttons;
    BoxAnswer answer;
  };
  for (const Case& c : {Case{BoxButtons::kOk, BoxAnswer::kOk},
                        Case{BoxButtons::kYesNo, BoxAnswer::kYes}}) {
    Win32Dialogs dialogs;
    dialogs.SetAutoCloseMs(2000);
    BoxWatcher watcher(IDNO, 30000);
    EXPECT_EQ(Show(dialogs, c.buttons), c.answer);
    watcher.Join();
    EXPECT_TRUE(watcher.appeared());
    EXPECT_TRUE(watcher.closed_by_itself());
  }
}

TEST(DialogsWinTest, WithoutTimeOutTheBoxWaitsForTheUser) {
  Win32Dialogs dialogs;
  dialogs.SetAutoCloseMs(2000);
  dialogs.SetAutoCloseMs(0);
  // Still up well past the time-out that was switched off, then answered No.
  BoxWatcher watcher(IDNO, 4000);
  EXPECT_EQ(Show(dialogs, BoxButtons::kYesNo), BoxAnswer::kNo);
  watcher.Join();
  EXPECT_TRUE(watcher.appeared());
  EXPECT_FALSE(watcher.closed_by_itself());
}

TEST(DialogsWinTest, TimeOutServesEveryLaterBox) {
  Win32Dialogs dialogs;
  dialogs.SetAutoCloseMs(1000);
  for (int i = 0; i < 3; ++i) {
    BoxWatcher watcher(IDOK, 30000);
    EXPECT_EQ(Show(dialogs, BoxButtons::kOk), BoxAnswer::kOk) << i;
    watcher.Join();
    EXPECT_TRUE(watcher.closed_by_itself()) << i;
  }
}

}  // namespace
}  // namespace qv
