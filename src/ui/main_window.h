// Building the main window from its description, with the settings read at
// start-up applied, and the Backup-folder rule that every pass of the event
// loop applies.
#pragma once

#include <string>

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// Opens the window, creates the tabs with their controls, the status bar,
/// the language list and the pop-up menu, and applies the settings read at
/// start-up. False when the window cannot be opened; nothing else is built
/// then.
bool BuildMainWindow(AppState& app, Gui& gui);

/// Shows exactly one of the two Backup-path buttons, enables Backup only
/// while the program holds a Backup folder and the Profile folder exists,
/// and Restore always. A Profile folder that came or went changes the
/// resting status text.
void ApplyBackupFolderRule(AppState& app, Gui& gui);

/// What the status bar says when nothing is going on: "Ready", or why
/// Backup cannot act while there is no Profile folder.
std::string RestingStatus(AppState& app);

/// A choice in the language list stores the chosen file's `Language` value
/// and says in the status bar that it takes effect at the next start. The
/// prompt and a file no value selects change nothing.
void OnLanguageChosen(AppState& app, Gui& gui);

/// The tray tooltip as shown: at most its first 63 characters (UTF-16 code
/// units, as the notification area counts them).
std::string TrayTooltip(StringTable& strings);

}  // namespace qv
