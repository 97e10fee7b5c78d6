#include "i18n/language.h"

#include "base/text.h"
#include "i18n/string_table.h"
#include "settings/pref_store.h"
#include "settings/settings.h"

namespace qv {
namespace {

// Shown before the String table exists, so they cannot come from it.
constexpr char kFolderMissingTitle[] = "Error";
constexpr char kFolderMissingText[] =
    "Language folder missing, defaulting to English.";
constexpr char kLocaleUnknownTitle[] = "Warning";
constexpr char kLocaleUnknownText[] =
    "Language not found, defaulting to English.";

void WarnInEnglish(Dialogs& dialogs, const char* title, const char* text) {
  dialogs.ShowMessage(title, text, BoxIcon::kWarning, BoxButtons::kOk);
}

}  // namespace

std::string LanguageFilePath(const std::string& current_directory,
                             int64_t language) {
  const char* file = nullptr;
  switch (language) {
    case kLanguageDutch:
      file = "dutch.lng";
      break;
    case kLanguageGerman:
      file = "german.lng";
      break;
    case kLanguageRussian:
      file = "russian.lng";
      break;
    default:
      return "";
  }
  // The current directory ends with a backslash already; Windows reads the
  // doubled separator as one.
  return current_directory + "\\" + kLanguageFolder + "\\" + file;
}

void ApplyLanguageFile(const std::string& path, PrefStore& prefs,
                       StringTable& table) {
  if (path.empty()) return;
  if (prefs.Open(path)) {
    for (int g = 1; g <= table.group_count(); ++g) {
      if (table.FirstEntry(g) > table.LastEntry(g)) continue;
      if (!prefs.SelectGroup(table.GroupName(g))) continue;
      for (int i = table.FirstEntry(g); i <= table.LastEntry(g); ++i) {
        table.SetText(i, prefs.ReadText(table.Key(i), table.Text(i)));
      }
    }
  }
  prefs.Close();  // nothing was written, so the file stays as it is
}

void SelectStartupLanguage(Platform& platform, PrefStore& prefs,
                           StringTable& table, int64_t language) {
  const std::string directory = platform.env.CurrentDirectory();
  if (platform.fs.Stat(directory + kLanguageFolder) == PathKind::kNone) {
    WarnInEnglish(platform.dialogs, kFolderMissingTitle, kFolderMissingText);
  }
  table.LoadLanguage(LanguageFilePath(directory, language), prefs);
}

void DetectLanguage(Platform& platform, PrefStore& prefs, StringTable& table) {
  const std::string name = platform.system.UserLanguageName();
  const std::string directory = platform.env.CurrentDirectory();
  if (name == "Deutsch (Deutschland)" || name == "German (Germany)") {
    table.LoadLanguage(LanguageFilePath(directory, kLanguageGerman), prefs);
    SaveSetting(prefs, kKeyLanguage, kLanguageGerman);
  } else if (name == "Dutch (Netherlands)" ||
             name == "Nederlands (Nederland)") {
    table.LoadLanguage(LanguageFilePath(directory, kLanguageDutch), prefs);
    SaveSetting(prefs, kKeyLanguage, kLanguageDutch);
  } else if (name == "English (United States)") {
    SaveSetting(prefs, kKeyLanguage, kLanguageEnglish);
    table.LoadLanguage("", prefs);
  } else {
    WarnInEnglish(platform.dialogs, kLocaleUnknownTitle, kLocaleUnknownText);
    table.LoadLanguage("", prefs);
  }
}

std::vector<LanguageChoice> ListLanguages(FileSystem& fs, TextServices& text) {
  std::string folder = ".\\";
  folder += kLanguageFolder;
  // A store of its own: the Settings file stays current in the program's.
  PrefStore file_store(fs, text);
  std::vector<LanguageChoice> choices;
  for (std::string& file : fs.ListFiles(folder, "*.lng")) {
    std::string name;
    std::string path = folder;
    path += '\\';
    path += file;
    if (file_store.Open(path) &&
        file_store.SelectGroup("Names")) {
      name = file_store.ReadText("LanguageName", "");
    }
    file_store.Close();
    if (name.empty()) name = file;
    choices.push_back({std::move(file), std::move(name)});
  }
  return choices;
}

int64_t LanguageOfFile(const std::string& file) {
  struct Named {
    const char* file;
    int64_t language;
  };
  static constexpr Named kFiles[] = {{"dutch.lng", kLanguageDutch},
                                     {"english.lng", kLanguageEnglish},
                                     {"german.lng", kLanguageGerman},
                                     {"russian.lng", kLanguageRussian}};
  for (const Named& named : kFiles) {
    if (EqualsIgnoreAsciiCase(file, named.file)) return named.language;
  }
  return -1;
}

int64_t LanguageInUse(int64_t setting) {
  return LanguageFilePath("", setting).empty() ? kLanguageEnglish : setting;
}

std::vector<std::string> LanguageComboItems(
    const std::vector<LanguageChoice>& choices, StringTable& strings,
    int64_t in_use) {
  std::vector<std::string> items = {
      strings.GetText("Names", "LanguagePrompt")};
  for (const LanguageChoice& choice : choices) {
    items.push_back(LanguageOfFile(choice.file) == in_use
                        ? strings.Format("Names", "LanguageInUse", choice.name)
                        : choice.name);
  }
  return items;
}

}  // namespace qv
