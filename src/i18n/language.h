// Language files and the choice of language: which file the `Language`
// setting or the user locale selects, and the LanguageCombo's contents and
// handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace qv {

class PrefStore;
class StringTable;

// The `Language` values; every other value means the built-in English texts.
inline constexpr int64_t kLanguageDutch = 0;
inline constexpr int64_t kLanguageEnglish = 1;
inline constexpr int64_t kLanguageGerman = 2;
inline constexpr int64_t kLanguageRussian = 3;

inline constexpr char kLanguageFolder[] = "Lang";

/// The Language file that `language` selects: `current_directory` followed by
/// "\Lang\<name>.lng"; empty for English and for every unknown value.
std::string LanguageFilePath(const std::string& current_directory,
                             int64_t language);

/// Replaces the texts of `table` with those the file at `path` gives for the
/// table's groups and keys; keys the file lacks keep their text. The file is
/// only read. Nothing happens when it cannot be opened.
void ApplyLanguageFile(const std::string& path, PrefStore& prefs,
                       StringTable& table);

/// Interactive start-up: loads the table for the `Language` setting, after a
/// fixed English warning when the folder "Lang" is missing.
void SelectStartupLanguage(Platform& platform, PrefStore& prefs,
                           StringTable& table, int64_t language);

/// Unattended start: loads the table for the user locale's language and
/// stores the matching `Language` value; unknown locales get English after a
/// fixed English warning and leave the setting alone.
void DetectLanguage(Platform& platform, PrefStore& prefs, StringTable& table);

/// One Language file of the folder, as the language list shows it.
struct LanguageChoice {
  std::string file;  // the name in the folder, e.g. "german.lng"
  std::string name;  // the language's own name, e.g. "Deutsch"
};

/// The Language files in the folder's listing order, each named by its key
/// LanguageName in group Names, or by its file name when it has none.
std::vector<LanguageChoice> ListLanguages(FileSystem& fs, TextServices& text);

/// The `Language` value a file selects. The list follows the folder listing,
/// whose order is not the order of the values, so the file name decides:
/// dutch, english, german and russian ".lng" in any letter case; -1 for any
/// other file.
int64_t LanguageOfFile(const std::string& file);

/// The `Language` value whose texts are in use: English for every value
/// without a file of its own.
int64_t LanguageInUse(int64_t setting);

/// Item 0 is the prompt, then one item per choice; the one whose value is
/// `in_use` is marked as the language in use.
std::vector<std::string> LanguageComboItems(
    const std::vector<LanguageChoice>& choices, StringTable& strings,
    int64_t in_use);

}  // namespace qv
