// The Settings file: the user's choices, kept in a Preference file in the
// current directory. Only the top section is used; no group is selected.
#pragma once

#include <cstdint>
#include <string>

#include "settings/pref_store.h"

namespace qv {

inline constexpr char kSettingsFile[] = "quillvault.prefs";

inline constexpr char kKeyBkUpDir[] = "BkUpDir";
inline constexpr char kKeyCloseToTray[] = "CloseToTray";
inline constexpr char kKeyCompression[] = "Compression";
inline constexpr char kKeyOpenToTray[] = "OpenToTray";
inline constexpr char kKeyReopenTB[] = "ReopenTB";
inline constexpr char kKeyStayOnTop[] = "StayOnTop";
inline constexpr char kKeyLanguage[] = "Language";
/// How many daily archives to keep; 0 keeps them all. Never written into a
/// new file, which keeps its seven keys.
inline constexpr char kKeyKeepBackups[] = "KeepBackups";
inline constexpr int64_t kKeepBackupsMax = 999;
/// 1: backups are encrypted with the stored password. Never written into a
/// new file.
inline constexpr char kKeyEncrypt[] = "Encrypt";
/// The backup password as the platform protects it for the current user,
/// in base64; never the password itself.
inline constexpr char kKeyPasswordDpapi[] = "PasswordDpapi";
/// Days without a successful backup after which the window warns; 0 never
/// warns. Never written into a new file.
inline constexpr char kKeyWarnDays[] = "WarnDays";
inline constexpr int64_t kWarnDaysDefault = 7;
inline constexpr int64_t kWarnDaysMax = 365;
/// Days a full archive serves as the base of differential ones; 0 makes
/// every backup a full one. Never written into a new file.
inline constexpr char kKeyFullEvery[] = "FullEvery";
inline constexpr int64_t kFullEveryMax = 365;
/// The day (yyyymmdd) a warning last came as a notification: once a day.
inline constexpr char kKeyWarnedOn[] = "WarnedOn";

/// A new file starts in English; a file without the key reads as Dutch.
inline constexpr int64_t kLanguageAtCreation = 1;
inline constexpr int64_t kLanguageReadDefault = 0;

/// The user's choices as the run holds them, each with its read default.
struct Settings {
  std::string bkupdir;
  int64_t close_to_tray = 0;
  int64_t compression = 0;
  int64_t open_to_tray = 0;
  int64_t reopen_tb = 0;
  int64_t stay_on_top = 0;
  int64_t language = kLanguageReadDefault;
  int64_t keep_backups = 0;
  int64_t encrypt = 0;
  std::string password_dpapi{};
  int64_t warn_days = kWarnDaysDefault;
  int64_t full_every = 0;
};

/// A folder as Windows names it: blanks and dots at the end of its last
/// name are dropped (Windows drops them when it opens the folder; 7-Zip
/// would make a folder named by them), except in a last name that is "."
/// or "..".
std::string FolderAsWindowsNamesIt(std::string folder);

/// Start-up step: opens the file and leaves it current, unchanged; when it
/// cannot be opened, creates it holding the seven keys with their creation
/// values. An existing file is never completed.
void PrepareSettings(PrefStore& prefs);
/// Reads every choice in one open of the file; `read` (when given) tells
/// whether the file could be opened, else every choice has its default.
Settings LoadSettings(PrefStore& prefs, bool* read = nullptr);
/// Changes one choice in `settings` and writes it to the file, so that the
/// run's value and the file always change together. `field` must be one of
/// the members that a key stands for.
void ChangeSetting(PrefStore& prefs, Settings& settings,
                   int64_t Settings::*field, int64_t number);
void ChangeSetting(PrefStore& prefs, Settings& settings,
                   std::string Settings::*field, const std::string& text);
/// Opens the file, writes the one key and closes it, which writes it back.
/// Other keys and comments stay; a missing file is created with this key.
void SaveSetting(PrefStore& prefs, const std::string& key,
                 const std::string& text);
void SaveSetting(PrefStore& prefs, const std::string& key, int64_t number);
/// Open, read one key, close.
std::string ReadSettingText(PrefStore& prefs, const std::string& key,
                            const std::string& default_text);
int64_t ReadSettingNumber(PrefStore& prefs, const std::string& key,
                          int64_t default_number);

}  // namespace qv
