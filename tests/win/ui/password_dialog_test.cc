// The window port's password dialog in this process under Wine: fields that
// hide what is typed, the texts it is given, what it hands back for OK and
// for Cancel, and a layout in which nothing overlaps.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "state/app_state.h"
#include "ui/main_window.h"

namespace qv {
namespace {

// The dialog is found by this title, so it must match the title that Prompt gives the prompt.
constexpr wchar_t kTitle[] = L"Backup password";
// Ids of the password and confirmation edit fields; Answer writes the typed text into the dialog
// through them.
constexpr int kPasswordId = 101;
constexpr int kConfirmId = 103;

// Filled by the helper thread in Answer and read by the test only after that thread is joined, so
// no locking is needed.
struct Seen {
  bool found = false;
  bool hidden_input = false;
  int fields = 0;
  std::wstring texts;  // every static text, one after another
  // Set when the screen rectangles of any two visible children intersect.
  bool overlap = false;
};

// Direct children only, in z-order from the first child on; grandchildren are not visited.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr;
       c = GetWindow(c, GW_HWNDNEXT)) {
    out.push_back(c);
  }
  return out;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Waits for the dialog, looks at it, types into its fields and presses
// `button`.
void Answer(Seen* seen, const std::wstring& first, const std::wstring& second,
            int button) {
  // Shown only once its fields are made and its texts are set.
  HWND dialog = nullptr;
  // Polls at most 200 times, 50 ms apart, so the dialog gets about 10 seconds to appear.
  for (int i = 0; i < 200 && dialog == nullptr; ++i) {
    dialog = FindWindowW(L"#32770", kTitle);
    if (dialog != nullptr && !IsWindowVisible(dialog)) dialog = nullptr;
    if (dialog == nullptr) Sleep(50);
  }
  // The dialog never appeared: found stays false, which the tests assert, and no button is
  // pressed.
  if (dialog == nullptr) return;
  seen->found = true;
  // Starts true, and any visible edit field without ES_PASSWORD clears it; with no edit fields at
  // all it stays true, which is why the tests also check the field count.
  seen->hidden_input = true;
  std::vector<RECT> rects;
  for (HWND c : Children(dialog)) {
    // A hidden control counts neither as a field nor as an overlap.
    if (!IsWindowVisible(c)) continue;
    RECT r;
    GetWindowRect(c, &r);
    // Each rectangle is checked against every earlier one, so every pair is compared once.
    for (const RECT& other : rects) {
      RECT both;
      if (IntersectRect(&both, &r, &other)) seen->overlap = true;
    }
    rects.push_back(r);
    const std::wstring cls = ClassOf(c);
    if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
      ++seen->fields;
      if ((GetWindowLongW(c, GWL_STYLE) & ES_PASSWORD) == 0) {
        seen->hidden_input = false;
      }
    } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      wchar_t text[512] = {};
      GetWindowTextW(c, text, 512);
      // The separator keeps one static text from running into the next, so the tests can search
      // for each text whole.
      seen->texts += std::wstring(text) + L"|";
    }
  }
  SetDlgItemTextW(dialog, kPasswordId, first.c_str());
  SetDlgItemTextW(dialog, kConfirmId, second.c_str());
  // Posted rather than sent, so this thread does not wait for the click to be handled.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

class PasswordDialogTest : public ::testing::Test {
 protected:
  // The app state gets its language folder, default strings and profile folder before the main
  // window is built from it.
  void SetUp() override {
    fake_.fs.AddFolder("C:\\app\\Lang");
    app_.strings.BuildDefaults();
    app_.run.profile_folder = "C:\\profile";
    gui_ = std::make_unique<Win32Gui>(GetModuleHandleW(nullptr), &dialogs_);
    ASSERT_TRUE(BuildMainWindow(app_, *gui_));
  }
  // AskPassword blocks until the dialog closes, so the answering runs on a second thread; joining
  // it before returning means Seen is complete.
  std::optional<PasswordEntry> Ask(const PasswordPrompt& prompt, Seen* seen,
                                   const std::wstring& first,
                                   const std::wstring& second, int button) {
    std::thread user(Answer, seen, first, second, button);
    std::optional<PasswordEntry> entry = gui_->AskPassword(prompt);
    user.join();
    return entry;
  }
  // Only a confirming prompt gets the second label and the warning; otherwise the warning is
  // empty.
  static PasswordPrompt Prompt(bool confirm) {
    PasswordPrompt p;
    p.title = "Backup password";
    p.prompt = "Password for the backups:";
    if (confirm) p.confirm_label = "Enter the password again:";
    p.warning = confirm ? "A lost password means a lost backup." : "";
    p.ok = "OK";
    p.cancel = "Cancel";
    return p;
  }

  // Declared before app_, which is built from fake_.platform, because members are constructed in
  // declaration order.
  FakePlatform fake_;
  AppState app_{fake_.platform};
  // Declared before gui_, which keeps its address, so it is constructed first and destroyed after
  // gui_.
  Win32Dialogs dialogs_;
  std::unique_ptr<Win32Gui> gui_;
};

TEST_F(PasswordDialogTest, TwoHiddenFieldsHandBackWhatWasTypedInUtf8) {
  Seen seen;
  // "pä€Жпароль" and a second entry that differs.
  const std::wstring typed = L"p\u00E4\u20AC\u0416\u043F\u0430\u0440\u043E\u043B\u044C";
  const std::optional<PasswordEntry> entry =
      Ask(Prompt(true), &seen, typed, L"other one", IDOK);
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.hidden_input);
  EXPECT_EQ(seen.fields, 2);
  EXPECT_FALSE(seen.overlap);
  EXPECT_NE(seen.texts.find(L"Password for the backups:"), std::wstring::npos);
  EXPECT_NE(seen.texts.find(L"Enter the password again:"), std::wstring::npos);
  EXPECT_NE(seen.texts.find(L"A lost password means a lost backup."),
            std::wstring::npos);
  ASSERT_TRUE(entry);
  // The wide text comes back as UTF-8.
  EXPECT_EQ(entry->password, Narrow(typed));
  EXPECT_EQ(entry->confirmation, "other one");
}

TEST_F(PasswordDialogTest, OneFieldWithoutAConfirmationAndCancelGivesNothing) {
  Seen seen;
  std::optional<PasswordEntry> entry =
      Ask(Prompt(false), &seen, L"archive password", L"", IDOK);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.fields, 1);
  EXPECT_TRUE(seen.hidden_input);
  EXPECT_FALSE(seen.overlap);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->password, "archive password");
  EXPECT_EQ(entry->confirmation, "");

  // A fresh Seen, so nothing from the first dialog carries over.
  Seen cancelled;
  entry = Ask(Prompt(true), &cancelled, L"typed", L"typed", IDCANCEL);
  EXPECT_TRUE(cancelled.found);
  // Cancel hands back nothing even though both fields were filled in.
  EXPECT_FALSE(entry);
}

}  // namespace
}  // namespace qv
