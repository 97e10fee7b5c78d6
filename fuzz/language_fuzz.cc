// A Language file of any content applied to the String table: it may change
// texts but never the keys, and every key of the table is still found.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "i18n/string_table.h"
#include "platform/fake/fake_platform.h"
#include "settings/pref_store.h"

namespace {

constexpr char kPath[] = "C:\\app\\Lang\\fuzz.lng";

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string group = data.ConsumeRandomLengthString(16);
  const std::string key = data.ConsumeRandomLengthString(16);
  const std::string content = data.ConsumeRemainingBytesAsString();

  qv::FakePlatform fake;
  fake.fs.AddFile(kPath, content);
  qv::PrefStore prefs(fake.fs, fake.text);
  qv::StringTable table;
  Check(table.LoadLanguage(kPath, prefs));
  Check(fake.fs.Content(kPath) == content);  // a Language file is only read

  qv::StringTable english;
  english.BuildDefaults();
  Check(table.group_count() == english.group_count());
  Check(table.entry_count() == english.entry_count());
  for (int g = 1; g <= table.group_count(); ++g) {
    Check(table.GroupName(g) == english.GroupName(g));
    for (int i = table.FirstEntry(g); i <= table.LastEntry(g); ++i) {
      Check(table.Key(i) == english.Key(i));
      Check(table.GetText(table.GroupName(g), table.Key(i)) == table.Text(i));
    }
  }
  // Any other lookup gives a text of the table or the fallback.
  const std::string text = table.GetText(group, key);
  bool known = text == qv::kTextNotFound;
  for (int i = 1; i <= table.entry_count() && !known; ++i) {
    known = table.Text(i) == text;
  }
  Check(known);
  return 0;
}
