// The password dialog of the window port: a small modal dialog built from a
// template in memory, with fields that show a dot for every character.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_dialog_template.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_util.h"

namespace qv {

namespace {

// These ids link the template items built in AskPassword to the texts PasswordProc sets and the
// fields it reads. The buttons use the standard IDOK and IDCANCEL instead.
constexpr WORD kPromptId = 100;
constexpr WORD kPasswordId = 101;
constexpr WORD kConfirmLabelId = 102;
constexpr WORD kConfirmId = 103;
constexpr WORD kWarningId = 104;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
// More than anyone types, few enough to stay one line for the archiver.
constexpr WPARAM kMaxPasswordUnits = 256;

// Lives on AskPassword's stack for the whole modal run. PasswordProc reaches it through DWLP_USER,
// and fills entry only when OK is pressed.
struct DialogState {
  const PasswordPrompt* prompt;
  bool confirm;
  PasswordEntry entry;
};

// Sizes the buffer one unit past the length for the terminator, then shrinks it to the count
// actually copied, so a failed read gives "". A missing control also gives "".
std::string TakeField(HWND dialog, int id) {
  HWND field = GetDlgItem(dialog, id);
  if (field == nullptr) return "";
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(field)) + 1,
                    L'\0');
  const int n = GetWindowTextW(field, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  std::string utf8 = Narrow(text);
  SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  // The field is emptied so that nothing of the password stays in it.
  SetWindowTextW(field, L"");
  return utf8;
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT msg, WPARAM wparam,
                              LPARAM lparam) {
  // Here lparam is the DialogState pointer handed to DialogBoxIndirectParamW. Storing it in
  // DWLP_USER lets later messages find it. Ids left out of the template, such as the confirm
  // field, find no control and get no text.
  if (msg == WM_INITDIALOG) {
    auto* state = reinterpret_cast<DialogState*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    const PasswordPrompt& p = *state->prompt;
    SetWindowTextW(dialog, Widen(p.title).c_str());
    SetDlgItemTextW(dialog, kPromptId, Widen(p.prompt).c_str());
    SetDlgItemTextW(dialog, kConfirmLabelId, Widen(p.confirm_label).c_str());
    SetDlgItemTextW(dialog, kWarningId, Widen(p.warning).c_str());
    SetDlgItemTextW(dialog, IDOK, Widen(p.ok).c_str());
    SetDlgItemTextW(dialog, IDCANCEL, Widen(p.cancel).c_str());
    SendDlgItemMessageW(dialog, kPasswordId, EM_LIMITTEXT, kMaxPasswordUnits,
                        0);
    SendDlgItemMessageW(dialog, kConfirmId, EM_LIMITTEXT, kMaxPasswordUnits,
                        0);
    SetFocus(GetDlgItem(dialog, kPasswordId));
    return FALSE;  // the focus was set here
  }
  if (msg != WM_COMMAND) return FALSE;
  const WORD id = LOWORD(wparam);
  // This is null if a command arrives before WM_INITDIALOG has stored the pointer; OK is then
  // ignored.
  auto* state =
      reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (id == IDOK && state != nullptr) {
    state->entry.password = TakeField(dialog, kPasswordId);
    if (state->confirm) {
      state->entry.confirmation = TakeField(dialog, kConfirmId);
    }
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  // Escape and the close box also arrive as IDCANCEL. Both fields are emptied even though nothing
  // is kept.
  if (id == IDCANCEL) {
    TakeField(dialog, kPasswordId);
    TakeField(dialog, kConfirmId);
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

std::optional<PasswordEntry> Win32Gui::AskPassword(
    const PasswordPrompt& prompt) {
  // Dialog units: 4 per average character across, 8 per line down.
  constexpr short kWidth = 240;
  constexpr short kInner = kWidth - 14;
  constexpr DWORD kField =
      ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
  const bool confirm = !prompt.confirm_label.empty();
  const bool warning = !prompt.warning.empty();
  // Items are stacked top-down and the running y becomes the dialog height. With neither option:
  // password at 41, buttons at 61, height 82. With both: confirm at 61, warning at 93, buttons at
  // 127, height 148.
  short y = 7;
  const short prompt_y = y;
  y += 34;
  const short password_y = y;
  y += 20;
  const short confirm_y = y;
  if (confirm) y += 32;
  const short warning_y = y;
  if (warning) y += 34;
  const short buttons_y = y;
  y += 21;

  DialogTemplate form(kWidth, y);
  form.Item(kPromptId, kStaticClass, SS_LEFT, 7, prompt_y, kInner, 32);
  form.Item(kPasswordId, kEditClass, kField, 7, password_y, kInner, 14);
  if (confirm) {
    form.Item(kConfirmLabelId, kStaticClass, SS_LEFT, 7, confirm_y, kInner,
              10);
    // The confirm field sits 12 units below its 10-unit label.
    form.Item(kConfirmId, kEditClass, kField, 7,
              static_cast<short>(confirm_y + 12), kInner, 14);
  }
  if (warning) {
    form.Item(kWarningId, kStaticClass, SS_LEFT, 7, warning_y, kInner, 30);
  }
  // The buttons are right-aligned: OK spans 122 to 176 and Cancel 179 to 233, leaving the same
  // 7-unit margin as on the left.
  form.Item(IDOK, kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 118,
            buttons_y, 54, 14);
  form.Item(IDCANCEL, kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, kWidth - 61,
            buttons_y, 54, 14);

  DialogState state{&prompt, confirm, {}};
  const INT_PTR answer =
      DialogBoxIndirectParamW(instance_, form.get(), main_, PasswordProc,
                              reinterpret_cast<LPARAM>(&state));
  // Any other result, including -1 when the dialog cannot be created, reads as cancelled.
  if (answer != IDOK) return std::nullopt;
  return std::move(state.entry);
}

}  // namespace qv
