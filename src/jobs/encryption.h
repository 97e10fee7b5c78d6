// The backup password: how it is asked for and kept protected in the
// Settings file. The password itself lives only in memory and on the
// archiver's standard input; the file holds the form the platform protected
// for the current user, and no command line or log line holds it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "state/app_state.h"

namespace qv {

/// Exit code of an unattended run with encryption on whose stored password
/// cannot be read, or that has none (the code Windows uses for access
/// denied: only the user who stored it, on that computer, can read it).
inline constexpr int kExitPasswordUnusable = 5;
/// Characters, not bytes, so that every script counts alike.
inline constexpr size_t kMinPasswordLength = 8;

enum class StoredPassword {
  kNone,      // no password was ever stored
  kReady,     // read back
  kUnusable,  // stored, but this user on this computer cannot read it back
};

/// Recovers the password from the form the Settings file keeps
/// (PasswordDpapi).
StoredPassword UnsealPassword(Secrets& secrets, const std::string& stored,
                              std::string* password);

/// Protects the password for the current user and writes it to the
/// Settings; the form kept goes to `stored` when given. False when the
/// platform refuses to protect it.
bool StorePassword(AppState& app, const std::string& password,
                   std::string* stored = nullptr);

/// Why the dialog's entry cannot become the backup password: the key of
/// the message under Messages, or empty when it can.
std::string PasswordProblem(const PasswordEntry& entry);

/// Asks for a new backup password twice, with the warning that a lost
/// password means lost backups, until the entry is acceptable, and stores
/// it (its kept form to `stored` when given). `prompt_key` (under Messages)
/// is the dialog's first line. False when the user cancelled or it could not
/// be stored (a box says so).
bool AskNewPassword(AppState& app, JobHost& host, const char* prompt_key,
                    std::string* stored = nullptr);

/// The password a backup uses: none while encryption is off. With it on and
/// no password that can be read back, false with the log line in `reason`:
/// encryption on never gives an archive without it.
bool BackupPassword(AppState& app, const BackupRequest& request,
                    std::optional<std::string>* password, std::string* reason);

/// The window's form: with encryption on and no password that can be read
/// back, asks for a new one and stores it. False when none was given; the
/// log says why.
bool WindowBackupPassword(AppState& app, JobHost& host,
                          const BackupRequest& request,
                          std::optional<std::string>* password);

/// Asks once for the password of an archive; nothing when cancelled.
std::optional<std::string> AskArchivePassword(AppState& app, JobHost& host);

}  // namespace qv
