// The encryption controls of the 7-Zip tab: the check box that turns
// encrypted backups on and off, and the button that sets the password.
#pragma once

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// True for the controls these handlers serve.
bool IsPasswordControl(Control control);

/// A click on CheckEncrypt or ButtonSetPassword. Turning encryption on
/// without a password that can be read back asks for one first, and stays
/// off when none is given. Turning it off keeps the password, which the
/// archives made so far still need.
void OnPasswordControl(AppState& app, Gui& gui, Control control);

}  // namespace qv
