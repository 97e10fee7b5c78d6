// The tree dialog of the window port: a modal dialog with a line of text, a
// tree view whose lines carry check boxes, and OK and Cancel.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32_dialog_template.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_util.h"

namespace qv {

namespace {

// IDs of the prompt text and the tree inside the dialog; IDOK and IDCANCEL name the two buttons.
constexpr WORD kPromptId = 100;
constexpr WORD kTreeId = 101;
// Ordinal class atoms that a dialog template uses for the predefined button and static classes.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
// Dialog units: 4 per average character across, 8 per line down.
constexpr short kWidth = 280;
constexpr short kPromptHeight = 32;
// With these values the tree starts 43 units down, the buttons start at 220 and the dialog is 241
// units tall.
constexpr short kTreeTop = 7 + kPromptHeight + 4;
constexpr short kTreeHeight = 170;
constexpr short kButtonsTop = kTreeTop + kTreeHeight + 7;
constexpr short kHeight = kButtonsTop + 21;

// Handed to TreeProc through WM_INITDIALOG's lparam and kept at DWLP_USER; it lives on the stack
// of ChooseTreeRows for the whole modal loop.
struct TreeState {
  const TreePrompt* prompt;
  HWND tree = nullptr;
  std::vector<size_t> ticked;
};

// Rows come in order, each with a depth, and each row's lParam keeps its index into `rows`; a
// negative depth counts as 0.
void FillTree(HWND tree, const std::vector<TreeRow>& rows) {
  // The last line inserted at each depth: the parent of a deeper one.
  std::vector<HTREEITEM> parents;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int depth = std::max(0, rows[i].depth);
    // Shrinking drops the parents of closed branches, so a later deeper row cannot attach under a
    // stale line.
    parents.resize(static_cast<size_t>(depth) + 1);
    std::wstring text = Widen(rows[i].text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = depth == 0 ? TVI_ROOT : parents[depth - 1];
    // A depth that jumps more than one level past its predecessor finds a null parent and goes to
    // the root instead.
    if (insert.hParent == nullptr) insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.lParam = static_cast<LPARAM>(i);
    parents[depth] = TreeView_InsertItem(tree, &insert);
  }
}

// Opens every branch, and collects the ticked lines when `ticked` is given.
void Walk(HWND tree, HTREEITEM item, std::vector<size_t>* ticked) {
  // Visits siblings in order and recurses into each one's children, a depth-first walk of the
  // whole tree.
  for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_STATE;
    data.stateMask = TVIS_STATEIMAGEMASK;
    data.hItem = item;
    if (ticked == nullptr) {
      TreeView_Expand(tree, item, TVE_EXPAND);
    } else if (TreeView_GetItem(tree, &data) &&
               (data.state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
      ticked->push_back(static_cast<size_t>(data.lParam));
    }
    Walk(tree, TreeView_GetChild(tree, item), ticked);
  }
}

HWND MakeTree(HWND dialog) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // The tree's place is given in dialog units; MapDialogRect turns it into pixels for this
  // dialog's font.
  RECT area{7, kTreeTop, kWidth - 7, kTreeTop + kTreeHeight};
  MapDialogRect(dialog, &area);
  HWND tree = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT |
          TVS_HASBUTTONS | TVS_SHOWSELALWAYS,
      area.left, area.top, area.right - area.left, area.bottom - area.top,
      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)),
      nullptr);
  if (tree == nullptr) return nullptr;
  // The check boxes appear only when the style is added after the tree
  // exists.
  SetWindowLongPtrW(tree, GWL_STYLE,
                    GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
  // Without this the tree would use the system font rather than the dialog's.
  SendMessageW(tree, WM_SETFONT,
               static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0)),
               TRUE);
  return tree;
}

INT_PTR CALLBACK TreeProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* state = reinterpret_cast<TreeState*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    const TreePrompt& p = *state->prompt;
    SetWindowTextW(dialog, Widen(p.title).c_str());
    SetDlgItemTextW(dialog, kPromptId, Widen(p.prompt).c_str());
    SetDlgItemTextW(dialog, IDOK, Widen(p.ok).c_str());
    SetDlgItemTextW(dialog, IDCANCEL, Widen(p.cancel).c_str());
    state->tree = MakeTree(dialog);
    // Without a tree there is nothing to choose, so the dialog ends as a cancel and the caller
    // gets no answer.
    if (state->tree == nullptr) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    FillTree(state->tree, p.rows);
    Walk(state->tree, TreeView_GetRoot(state->tree), nullptr);
    TreeView_SelectSetFirstVisible(state->tree, TreeView_GetRoot(state->tree));
    SetFocus(state->tree);
    // Returning TRUE would let the dialog manager move the focus to the first tab stop.
    return FALSE;  // the focus was set here
  }
  if (msg != WM_COMMAND) return FALSE;
  const WORD id = LOWORD(wparam);
  auto* state =
      reinterpret_cast<TreeState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (id == IDOK && state != nullptr && state->tree != nullptr) {
    Walk(state->tree, TreeView_GetRoot(state->tree), &state->ticked);
    // The row indexes come back ascending, whatever order the walk visited them in.
    std::sort(state->ticked.begin(), state->ticked.end());
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

std::optional<std::vector<size_t>> Win32Gui::ChooseTreeRows(
    const TreePrompt& prompt) {
  // The template holds only the prompt and the two buttons; the tree is made in WM_INITDIALOG.
  DialogTemplate form(kWidth, kHeight);
  form.Item(kPromptId, kStaticClass, SS_LEFT, 7, 7, kWidth - 14, kPromptHeight);
  form.Item(IDOK, kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 118,
            kButtonsTop, 54, 14);
  form.Item(IDCANCEL, kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, kWidth - 61,
            kButtonsTop, 54, 14);
  TreeState state{&prompt, nullptr, {}};
  const INT_PTR answer = DialogBoxIndirectParamW(
      instance_, form.get(), main_, TreeProc, reinterpret_cast<LPARAM>(&state));
  // Cancel, closing the dialog, and a dialog that fails to open all give no answer.
  if (answer != IDOK) return std::nullopt;
  return std::move(state.ticked);
}

}  // namespace qv
