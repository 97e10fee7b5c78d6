/*
 * Manages the backup password, which the Settings file keeps only as Base64 text of what the
 * platform's Secrets protected for the current user. StorePassword seals and writes that form, and
 * UnsealPassword reverses it, sorting the outcome into none, ready or unusable. PasswordProblem
 * checks a dialog entry, and AskNewPassword keeps asking until an entry passes, then stores it.
 * BackupPassword, for unattended runs, only reports why no password is available.
 * WindowBackupPassword instead asks for a new one and then reads it back through the same unseal
 * path.
 */
#include "jobs/encryption.h"

#include "base/text.h"
#include "jobs/activity_log.h"
#include "settings/settings.h"

namespace qv {

StoredPassword UnsealPassword(Secrets& secrets, const std::string& stored,
                              std::string* password) {
  // An empty setting means nothing was ever stored, which callers report differently from a
  // damaged value.
  if (stored.empty()) return StoredPassword::kNone;
  const std::optional<std::string> sealed = Base64Decode(stored);
  // Text that is not Base64, or that decodes to nothing, counts as unusable, just like a form this
  // user cannot unprotect.
  if (!sealed || sealed->empty()) return StoredPassword::kUnusable;
  std::optional<std::string> plain = secrets.Unprotect(*sealed);
  // An empty password is never stored; one read back empty is damaged.
  if (!plain || plain->empty()) return StoredPassword::kUnusable;
  *password = std::move(*plain);
  return StoredPassword::kReady;
}

bool StorePassword(AppState& app, const std::string& password,
                   std::string* stored) {
  const std::string sealed = app.platform.secrets.Protect(password);
  // A refused protection writes nothing, so the setting keeps whatever it held before.
  if (sealed.empty()) return false;
  const std::string kept = Base64Encode(sealed);
  ChangeSetting(app.prefs, app.run.settings, &Settings::password_dpapi, kept);
  if (stored != nullptr) *stored = kept;
  return true;
}

std::string PasswordProblem(const PasswordEntry& entry) {
  for (char c : entry.password) {
    // The archiver reads the password as one line of text.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "PasswordControl";
    }
  }
  // The checks run in order (control characters, then length, then match), so an entry that is
  // both short and mismatched reports PasswordTooShort. Length counts decoded characters: seven
  // two-byte characters are 14 bytes but only 7 characters, which is below 8.
  if (DecodeUtf8(entry.password).size() < kMinPasswordLength) {
    return "PasswordTooShort";
  }
  // This is a byte-for-byte comparison, so entries that differ only in case also fail.
  if (entry.password != entry.confirmation) return "PasswordMismatch";
  return "";
}

namespace {

void ErrorBox(AppState& app, JobHost& host, const std::string& key) {
  host.Ask(app.strings.GetText("Messages", "Error"),
           app.strings.GetText("Messages", key), BoxIcon::kError,
           BoxButtons::kOk);
}

PasswordPrompt PromptTexts(AppState& app) {
  PasswordPrompt prompt;
  prompt.title = app.strings.GetText("Messages", "PasswordTitle");
  prompt.ok = app.strings.GetText("Messages", "PasswordOk");
  prompt.cancel = app.strings.GetText("Messages", "PasswordCancel");
  return prompt;
}

}  // namespace

bool AskNewPassword(AppState& app, JobHost& host, const char* prompt_key,
                    std::string* stored) {
  PasswordPrompt prompt = PromptTexts(app);
  prompt.prompt = app.strings.GetText("Messages", prompt_key);
  prompt.confirm_label = app.strings.GetText("Messages", "PasswordConfirm");
  prompt.warning = app.strings.GetText("Messages", "PasswordWarning");
  // After each error box the dialog opens again; only a cancel or an attempt to store ends the
  // loop.
  for (;;) {
    const std::optional<PasswordEntry> entry = host.AskPassword(prompt);
    if (!entry) return false;
    const std::string problem = PasswordProblem(*entry);
    if (problem.empty()) {
      if (StorePassword(app, entry->password, stored)) return true;
      // A refused protection ends the loop with a box instead of asking again.
      ErrorBox(app, host, "PasswordNotSaved");
      return false;
    }
    ErrorBox(app, host, problem);
  }
}

namespace {

const char* ReasonKey(StoredPassword state) {
  // Every state other than kUnusable maps to the no-password line; callers pass only states that
  // are not ready.
  return state == StoredPassword::kUnusable ? "LogPasswordUnusable"
                                            : "LogNoPassword";
}

// With encryption off a backup is ready without a password.
StoredPassword PasswordForBackup(Secrets& secrets, bool encrypt,
                                 const std::string& stored,
                                 std::optional<std::string>* password) {
  // Resetting first leaves the optional empty both when encryption is off and on every failure.
  password->reset();
  if (!encrypt) return StoredPassword::kReady;
  std::string plain;
  const StoredPassword state = UnsealPassword(secrets, stored, &plain);
  if (state == StoredPassword::kReady) *password = std::move(plain);
  return state;
}

}  // namespace

bool BackupPassword(AppState& app, const BackupRequest& request,
                    std::optional<std::string>* password, std::string* reason) {
  const StoredPassword state = PasswordForBackup(
      app.platform.secrets, request.encrypt, request.sealed_password, password);
  if (state == StoredPassword::kReady) return true;
  *reason = app.strings.GetText("LogMessages", ReasonKey(state));
  return false;
}

bool WindowBackupPassword(AppState& app, JobHost& host,
                          const BackupRequest& request,
                          std::optional<std::string>* password) {
  Secrets& secrets = app.platform.secrets;
  const StoredPassword state = PasswordForBackup(
      secrets, request.encrypt, request.sealed_password, password);
  if (state == StoredPassword::kReady) return true;
  // The new password serves this backup and the ones that follow.
  std::string stored;
  // An unreadable stored password asks with "PasswordAgain", and a missing one with
  // "PasswordPrompt".
  if (AskNewPassword(app, host,
                     state == StoredPassword::kUnusable ? "PasswordAgain"
                                                        : "PasswordPrompt",
                     &stored) &&
      PasswordForBackup(secrets, true, stored, password) ==
          StoredPassword::kReady) {
    return true;
  }
  // This runs on a cancel or on either failure, and the log line comes from the original state,
  // not from what happened in the dialog.
  WriteLog(app.platform, kLogName,
           app.strings.GetText("LogMessages", ReasonKey(state)));
  return false;
}

std::optional<std::string> AskArchivePassword(AppState& app, JobHost& host) {
  PasswordPrompt prompt = PromptTexts(app);
  prompt.prompt = app.strings.GetText("RestoreMsgs", "PasswordAsk");
  std::optional<PasswordEntry> entry = host.AskPassword(prompt);
  if (!entry) return std::nullopt;
  // Unlike a new password, this is neither checked by PasswordProblem nor stored.
  return std::move(entry->password);
}

}  // namespace qv
