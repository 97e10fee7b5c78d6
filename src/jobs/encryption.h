// The backup password: how it is asked for, kept protected in the Settings
// file, and handed to the archiver. The password itself lives only in memory
// and on the archiver's standard input; the file holds the form the platform
// protected for the current user, and no command line or log line holds it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

/// Exit code of an unattended run with encryption on whose stored password
/// cannot be read, or that has none (the code Windows uses for access
/// denied: only the user who stored it, on that computer, can read it).
inline constexpr int kExitPasswordUnusable = 5;
/// Characters, not bytes, so that every script counts alike.
inline constexpr size_t kMinPasswordLength = 8;

/// The archiver's switches that make it ask for the password on its
/// standard input, encrypt the names as well, and read that input as UTF-8.
inline constexpr char kPasswordSwitches[] = "-p -mhe=on -sccUTF-8";
/// The switch that makes the archiver read a password it asks for as UTF-8.
inline constexpr char kPasswordInputSwitch[] = "-sccUTF-8";

/// What the archiver reads when it asks for the password: one line.
std::string PasswordInput(const std::string& password);

enum class StoredPassword {
  kNone,      // no password was ever stored
  kReady,     // read back
  kUnusable,  // stored, but this user on this computer cannot read it back
};

/// Reads the protected password from the Settings file and recovers it.
StoredPassword ReadStoredPassword(AppState& app, std::string* password);

/// Protects the password for the current user and writes it to the Settings
/// file. False when the platform refuses to protect it.
bool StorePassword(AppState& app, const std::string& password);

/// Why the dialog's entry cannot become the backup password: the key of
/// the message under Messages, or empty when it can.
std::string PasswordProblem(const PasswordEntry& entry);

/// Asks for a new backup password twice, with the warning that a lost
/// password means lost backups, until the entry is acceptable, and stores
/// it. `prompt_key` (under Messages) is the dialog's first line. False when
/// the user cancelled or it could not be stored (a box says so).
bool AskNewPassword(AppState& app, Gui& gui, const char* prompt_key);

/// The password a backup uses, read anew from the Settings file: none while
/// Encrypt is not 1. With it on and no password that can be read back, false
/// with the log line in `reason`: encryption on never gives an archive
/// without it.
bool BackupPassword(AppState& app, std::optional<std::string>* password,
                    std::string* reason);

/// The window's form: with encryption on and no password that can be read
/// back, asks for a new one and stores it. False when none was given; the
/// log says why.
bool WindowBackupPassword(AppState& app, Gui& gui,
                          std::optional<std::string>* password);

/// Asks once for the password of an archive; nothing when cancelled.
std::optional<std::string> AskArchivePassword(AppState& app, Gui& gui);

}  // namespace qv
