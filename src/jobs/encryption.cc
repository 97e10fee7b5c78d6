#include "jobs/encryption.h"

#include "base/text.h"
#include "jobs/activity_log.h"
#include "settings/settings.h"

namespace qv {

std::string PasswordInput(const std::string& password) {
  return password + "\n";
}

StoredPassword ReadStoredPassword(AppState& app, std::string* password) {
  const std::string stored =
      ReadSettingText(app.prefs, kKeyPasswordDpapi, "");
  if (stored.empty()) return StoredPassword::kNone;
  const std::optional<std::string> sealed = Base64Decode(stored);
  if (!sealed || sealed->empty()) return StoredPassword::kUnusable;
  std::optional<std::string> plain = app.platform.secrets.Unprotect(*sealed);
  // An empty password is never stored; one read back empty is damaged.
  if (!plain || plain->empty()) return StoredPassword::kUnusable;
  *password = std::move(*plain);
  return StoredPassword::kReady;
}

bool StorePassword(AppState& app, const std::string& password) {
  const std::string sealed = app.platform.secrets.Protect(password);
  if (sealed.empty()) return false;
  ChangeSetting(app.prefs, app.run.settings, &Settings::password_dpapi,
                Base64Encode(sealed));
  return true;
}

std::string PasswordProblem(const PasswordEntry& entry) {
  for (char c : entry.password) {
    // The archiver reads the password as one line of text.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "PasswordControl";
    }
  }
  if (DecodeUtf8(entry.password).size() < kMinPasswordLength) {
    return "PasswordTooShort";
  }
  if (entry.password != entry.confirmation) return "PasswordMismatch";
  return "";
}

namespace {

void ErrorBox(AppState& app, const std::string& key) {
  app.platform.dialogs.ShowMessage(
      app.strings.GetText("Messages", "Error"),
      app.strings.GetText("Messages", key), BoxIcon::kError, BoxButtons::kOk);
}

PasswordPrompt PromptTexts(AppState& app) {
  PasswordPrompt prompt;
  prompt.title = app.strings.GetText("Messages", "PasswordTitle");
  prompt.ok = app.strings.GetText("Messages", "PasswordOk");
  prompt.cancel = app.strings.GetText("Messages", "PasswordCancel");
  return prompt;
}

}  // namespace

bool AskNewPassword(AppState& app, Gui& gui, const char* prompt_key) {
  PasswordPrompt prompt = PromptTexts(app);
  prompt.prompt = app.strings.GetText("Messages", prompt_key);
  prompt.confirm_label = app.strings.GetText("Messages", "PasswordConfirm");
  prompt.warning = app.strings.GetText("Messages", "PasswordWarning");
  for (;;) {
    const std::optional<PasswordEntry> entry = gui.AskPassword(prompt);
    if (!entry) return false;
    const std::string problem = PasswordProblem(*entry);
    if (problem.empty()) {
      if (StorePassword(app, entry->password)) return true;
      ErrorBox(app, "PasswordNotSaved");
      return false;
    }
    ErrorBox(app, problem);
  }
}

namespace {

const char* ReasonKey(StoredPassword state) {
  return state == StoredPassword::kUnusable ? "LogPasswordUnusable"
                                            : "LogNoPassword";
}

// With encryption off a backup is ready without a password.
StoredPassword PasswordForBackup(AppState& app,
                                 std::optional<std::string>* password) {
  password->reset();
  if (ReadSettingNumber(app.prefs, kKeyEncrypt, 0) != 1) {
    return StoredPassword::kReady;
  }
  std::string plain;
  const StoredPassword state = ReadStoredPassword(app, &plain);
  if (state == StoredPassword::kReady) *password = std::move(plain);
  return state;
}

}  // namespace

bool BackupPassword(AppState& app, std::optional<std::string>* password,
                    std::string* reason) {
  const StoredPassword state = PasswordForBackup(app, password);
  if (state == StoredPassword::kReady) return true;
  *reason = app.strings.GetText("LogMessages", ReasonKey(state));
  return false;
}

bool WindowBackupPassword(AppState& app, Gui& gui,
                          std::optional<std::string>* password) {
  const StoredPassword state = PasswordForBackup(app, password);
  if (state == StoredPassword::kReady) return true;
  // The new password serves this backup and the ones that follow.
  if (AskNewPassword(app, gui,
                     state == StoredPassword::kUnusable ? "PasswordAgain"
                                                        : "PasswordPrompt") &&
      PasswordForBackup(app, password) == StoredPassword::kReady) {
    return true;
  }
  WriteLog(app.platform, kLogName,
           app.strings.GetText("LogMessages", ReasonKey(state)));
  return false;
}

std::optional<std::string> AskArchivePassword(AppState& app, Gui& gui) {
  PasswordPrompt prompt = PromptTexts(app);
  prompt.prompt = app.strings.GetText("RestoreMsgs", "PasswordAsk");
  std::optional<PasswordEntry> entry = gui.AskPassword(prompt);
  if (!entry) return std::nullopt;
  return std::move(entry->password);
}

}  // namespace qv
