#include "settings/settings.h"

#include <string_view>

namespace qv {

namespace {

struct NumberKey {
  int64_t Settings::*field;
  const char* key;
};

constexpr NumberKey kNumberKeys[] = {
    {&Settings::close_to_tray, kKeyCloseToTray},
    {&Settings::compression, kKeyCompression},
    {&Settings::open_to_tray, kKeyOpenToTray},
    {&Settings::reopen_tb, kKeyReopenTB},
    {&Settings::stay_on_top, kKeyStayOnTop},
    {&Settings::language, kKeyLanguage},
    {&Settings::keep_backups, kKeyKeepBackups},
    {&Settings::encrypt, kKeyEncrypt},
    {&Settings::warn_days, kKeyWarnDays},
    {&Settings::full_every, kKeyFullEvery},
};

const char* KeyOf(int64_t Settings::*field) {
  for (const NumberKey& row : kNumberKeys) {
    if (row.field == field) return row.key;
  }
  return nullptr;
}

}  // namespace

std::string FolderAsWindowsNamesIt(std::string folder) {
  while (!folder.empty() && (folder.back() == ' ' || folder.back() == '.')) {
    const size_t cut = folder.find_last_of("\\/");
    const std::string_view last =
        std::string_view(folder).substr(cut == std::string::npos ? 0 : cut + 1);
    if (last == "." || last == "..") break;
    folder.pop_back();
  }
  return folder;
}

void PrepareSettings(PrefStore& prefs) {
  // The open file stays current until the next open, which closes it
  // without a write-back since nothing changed.
  if (prefs.Open(kSettingsFile)) return;
  prefs.Create(kSettingsFile);
  prefs.Open(kSettingsFile);
  prefs.WriteText(kKeyBkUpDir, "");
  prefs.WriteNumber(kKeyCloseToTray, 0);
  prefs.WriteNumber(kKeyCompression, 0);
  prefs.WriteNumber(kKeyOpenToTray, 0);
  prefs.WriteNumber(kKeyReopenTB, 0);
  prefs.WriteNumber(kKeyStayOnTop, 0);
  prefs.WriteNumber(kKeyLanguage, kLanguageAtCreation);
  prefs.Close();
}

Settings LoadSettings(PrefStore& prefs, bool* read) {
  // On failure every read gives its default.
  const bool opened = prefs.Open(kSettingsFile);
  if (read != nullptr) *read = opened;
  Settings s;
  // A hand-edited value may end in blanks, which would send every archive
  // into a folder named by them.
  s.bkupdir = FolderAsWindowsNamesIt(prefs.ReadText(kKeyBkUpDir, ""));
  s.close_to_tray = prefs.ReadNumber(kKeyCloseToTray, 0);
  s.compression = prefs.ReadNumber(kKeyCompression, 0);
  s.open_to_tray = prefs.ReadNumber(kKeyOpenToTray, 0);
  s.reopen_tb = prefs.ReadNumber(kKeyReopenTB, 0);
  s.stay_on_top = prefs.ReadNumber(kKeyStayOnTop, 0);
  s.language = prefs.ReadNumber(kKeyLanguage, kLanguageReadDefault);
  s.keep_backups = prefs.ReadNumber(kKeyKeepBackups, 0);
  s.encrypt = prefs.ReadNumber(kKeyEncrypt, 0);
  s.password_dpapi = prefs.ReadText(kKeyPasswordDpapi, "");
  s.warn_days = prefs.ReadNumber(kKeyWarnDays, kWarnDaysDefault);
  s.full_every = prefs.ReadNumber(kKeyFullEvery, 0);
  prefs.Close();
  return s;
}

void SaveSetting(PrefStore& prefs, const std::string& key,
                 const std::string& text) {
  prefs.Open(kSettingsFile);  // a missing file is created by the write-back
  prefs.WriteText(key, text);
  prefs.Close();
}

void SaveSetting(PrefStore& prefs, const std::string& key, int64_t number) {
  SaveSetting(prefs, key, std::to_string(number));
}

std::string ReadSettingText(PrefStore& prefs, const std::string& key,
                            const std::string& default_text) {
  prefs.Open(kSettingsFile);
  std::string text = prefs.ReadText(key, default_text);
  prefs.Close();
  return text;
}

int64_t ReadSettingNumber(PrefStore& prefs, const std::string& key,
                          int64_t default_number) {
  prefs.Open(kSettingsFile);
  const int64_t number = prefs.ReadNumber(key, default_number);
  prefs.Close();
  return number;
}

void ChangeSetting(PrefStore& prefs, Settings& settings,
                   int64_t Settings::*field, int64_t number) {
  settings.*field = number;
  if (const char* key = KeyOf(field)) SaveSetting(prefs, key, number);
}

void ChangeSetting(PrefStore& prefs, Settings& settings,
                   std::string Settings::*field, const std::string& text) {
  settings.*field = text;
  if (field == &Settings::bkupdir) SaveSetting(prefs, kKeyBkUpDir, text);
  if (field == &Settings::password_dpapi) {
    SaveSetting(prefs, kKeyPasswordDpapi, text);
  }
}

}  // namespace qv
