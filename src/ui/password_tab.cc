/*
 * Handles the two encryption controls. A click on the check box turns encryption off at once. To
 * turn it on, the code first needs a stored password that unseals or a new one from the prompt.
 * The set-password button only prompts.
 */
#include "ui/password_tab.h"

#include "jobs/encryption.h"
#include "settings/settings.h"
#include "ui/job_window.h"

namespace qv {

namespace {

// Sets the check box and the encrypt setting together, so the box never shows a state the settings
// lack.
void SetEncryption(AppState& app, Gui& gui, bool on) {
  gui.SetState(Control::CheckEncrypt, on ? 1 : 0);
  ChangeSetting(app.prefs, app.run.settings, &Settings::encrypt, on ? 1 : 0);
}

void OnEncryptClicked(AppState& app, Gui& gui) {
  if (app.run.settings.encrypt == 1) {
    SetEncryption(app, gui, false);
    return;
  }
  std::string password;
  WindowJobHost host(app, gui);
  // A stored password that unseals skips the prompt, and a cancelled prompt leaves encryption off.
  const bool ready =
      UnsealPassword(app.platform.secrets, app.run.settings.password_dpapi,
                     &password) == StoredPassword::kReady ||
      AskNewPassword(app, host, "PasswordPrompt");
  SetEncryption(app, gui, ready);
}

}  // namespace

bool IsPasswordControl(Control control) {
  return control == Control::CheckEncrypt ||
         control == Control::ButtonSetPassword;
}

void OnPasswordControl(AppState& app, Gui& gui, Control control) {
  if (control == Control::CheckEncrypt) {
    OnEncryptClicked(app, gui);
  } else if (control == Control::ButtonSetPassword) {
    WindowJobHost host(app, gui);
    AskNewPassword(app, host, "PasswordPrompt");
  }
}

}  // namespace qv
