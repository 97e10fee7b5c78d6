// The window port's tree dialog in this process under Wine: every line of
// the tree with a check box and every branch open, and the ticked lines
// handed back for OK, nothing for Cancel.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <commctrl.h>
#include <gtest/gtest.h>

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

// Must match prompt.title in Ask, since the dialog is found by it.
constexpr wchar_t kTitle[] = L"Restore items";

struct Seen {
  bool found = false;
  bool check_boxes = false;
  UINT lines = 0;
  UINT open_branches = 0;
  std::wstring first_line;
};

// The first direct child whose class is the tree view, compared without regard to case.
HWND FindTree(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr;
       c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    if (_wcsicmp(name, WC_TREEVIEWW) == 0) return c;
  }
  return nullptr;
}

// Every line in display order.
void Lines(HWND tree, HTREEITEM item, std::vector<HTREEITEM>* out) {
  // Each line first, then its children, then its next sibling: this is display order when every
  // branch is open.
  for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    out->push_back(item);
    Lines(tree, TreeView_GetChild(tree, item), out);
  }
}

// Waits for the dialog, looks at its tree, ticks the lines `tick` (in
// display order) and presses `button`.
void Answer(Seen* seen, std::vector<size_t> tick, int button) {
  // Polls at most 200 times, 50 ms apart, and skips the dialog until it is visible.
  HWND dialog = nullptr;
  for (int i = 0; i < 200 && dialog == nullptr; ++i) {
    dialog = FindWindowW(L"#32770", kTitle);
    if (dialog != nullptr && !IsWindowVisible(dialog)) dialog = nullptr;
    if (dialog == nullptr) Sleep(50);
  }
  HWND tree = dialog == nullptr ? nullptr : FindTree(dialog);
  // Without a tree, the dialog is cancelled so that ChooseTreeRows returns and the test does not
  // hang; found stays false.
  if (tree == nullptr) {
    if (dialog != nullptr) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  seen->found = true;
  seen->check_boxes = (GetWindowLongW(tree, GWL_STYLE) & TVS_CHECKBOXES) != 0;
  // Counts every line, including those under closed branches.
  seen->lines = TreeView_GetCount(tree);
  std::vector<HTREEITEM> lines;
  Lines(tree, TreeView_GetRoot(tree), &lines);
  for (HTREEITEM line : lines) {
    // A line counts as an open branch only if it has a child and is expanded; an expanded leaf
    // does not count.
    if (TreeView_GetChild(tree, line) != nullptr &&
        (TreeView_GetItemState(tree, line, TVIS_EXPANDED) & TVIS_EXPANDED)) {
      ++seen->open_branches;
    }
  }
  if (!lines.empty()) {
    // Reads at most 127 characters of the first line's text.
    wchar_t text[128] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = lines[0];
    item.pszText = text;
    item.cchTextMax = 128;
    TreeView_GetItem(tree, &item);
    seen->first_line = text;
  }
  for (size_t index : tick) {
    // An index beyond the last line is skipped.
    if (index < lines.size()) TreeView_SetCheckState(tree, lines[index], TRUE);
  }
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

class TreeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.fs.AddFolder("C:\\app\\Lang");
    app_.strings.BuildDefaults();
    app_.run.profile_folder = "C:\\profile";
    gui_ = std::make_unique<Win32Gui>(GetModuleHandleW(nullptr), &dialogs_);
    ASSERT_TRUE(BuildMainWindow(app_, *gui_));
  }
  std::optional<std::vector<size_t>> Ask(Seen* seen,
                                         const std::vector<size_t>& tick,
                                         int button) {
    TreePrompt prompt;
    prompt.title = "Restore items";
    prompt.prompt = "Tick what comes back.";
    prompt.ok = "Restore";
    prompt.cancel = "Cancel";
    prompt.rows = {{"default-release", 0},     {"ann@example.com", 1},
                   {"Inbox (2 KB)", 2},        {"Projekte (1 KB)", 2},
                   {"R\xC3\xA4ume (3 KB)", 3}, {"Address books", 1},
                   {"Familie (4 KB)", 2}};
    std::thread user(Answer, seen, tick, button);
    std::optional<std::vector<size_t>> ticked = gui_->ChooseTreeRows(prompt);
    user.join();
    return ticked;
  }

  FakePlatform fake_;
  AppState app_{fake_.platform};
  Win32Dialogs dialogs_;
  std::unique_ptr<Win32Gui> gui_;
};

TEST_F(TreeDialogTest, TickedLinesComeBackInOrder) {
  Seen seen;
  // Lines are ticked out of order, and the result must list them in row order.
  const std::optional<std::vector<size_t>> ticked = Ask(&seen, {6, 4, 1}, IDOK);
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.check_boxes);
  EXPECT_EQ(seen.lines, 7u);
  // default-release, ann@example.com, Projekte and Address books.
  EXPECT_EQ(seen.open_branches, 4u);
  EXPECT_EQ(seen.first_line, L"default-release");
  ASSERT_TRUE(ticked);
  EXPECT_EQ(*ticked, (std::vector<size_t>{1, 4, 6}));
}

TEST_F(TreeDialogTest, CancelHandsBackNothing) {
  Seen seen;
  EXPECT_FALSE(Ask(&seen, {2}, IDCANCEL));
  EXPECT_TRUE(seen.found);
}

}  // namespace
}  // namespace qv
