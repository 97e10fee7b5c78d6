// The Preference file store on any file content: a write-back must be read
// back as the same entries, and a session that only reads must leave the
// file as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "settings/pref_store.h"

namespace {

constexpr char kPath[] = "C:\\app\\fuzz.prefs";

void Check(bool condition) {
  if (!condition) std::abort();
}

// Keys and group names the program could use: the format has no quoting, so
// a name holding "=", "]" or a leading ";" or blank means something else.
std::string Name(FuzzedDataProvider& data) {
  std::string name;
  for (char c : data.ConsumeRandomLengthString(12)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= '0' && c <= '9') || c == '_') {
      name.push_back(c);
    }
  }
  return name.empty() ? "Key" : name;
}

// A value keeps everything but a leading blank and line breaks.
std::string Value(FuzzedDataProvider& data) {
  std::string value = data.ConsumeRandomLengthString(24);
  const size_t cut = value.find_first_of("\r\n");
  if (cut != std::string::npos) value.resize(cut);
  while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) {
    value.erase(0, 1);
  }
  return value;
}

void ReadOnlySessionLeavesTheFile(const std::string& content,
                                  const std::string& group,
                                  const std::string& key) {
  qv::FakePlatform fake;
  fake.fs.AddFile(kPath, content);
  qv::PrefStore store(fake.fs, fake.text);
  store.Open(kPath);
  store.SelectGroup(group);
  store.ReadText(key, "default");
  store.ReadNumber(key, 7);
  store.SelectGroup("");
  store.ReadText(key, "default");
  store.Close();
  Check(fake.fs.Content(kPath) == content);
  Check(!fake.fs.HasFile(qv::PrefTempPath(kPath)));
}

// Writes one key and returns the file the write-back left.
std::string WriteSession(qv::FakePlatform& fake, const std::string& group,
                         const std::string& key, const std::string& value) {
  qv::PrefStore store(fake.fs, fake.text);
  store.Open(kPath);
  store.SelectGroup(group);
  store.WriteText(key, value);
  Check(store.ReadText(key, value + "x") == value);
  store.Close();
  return fake.fs.Content(kPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const bool group_write = data.ConsumeBool();
  const std::string group = group_write ? Name(data) : "";
  const std::string key = Name(data);
  const std::string value = Value(data);
  const std::string content = data.ConsumeRemainingBytesAsString();

  ReadOnlySessionLeavesTheFile(content, group, key);

  // Parse, write back, parse again: the second write-back of the same key
  // and value finds everything as the first one left it.
  qv::FakePlatform fake;
  fake.fs.AddFile(kPath, content);
  const std::string first = WriteSession(fake, group, key, value);
  Check(first.rfind("\xEF\xBB\xBF\r\n", 0) == 0);
  {
    qv::PrefStore store(fake.fs, fake.text);
    store.Open(kPath);
    Check(store.SelectGroup(group));
    Check(store.ReadText(key, value + "x") == value);
  }
  Check(fake.fs.Content(kPath) == first);
  Check(WriteSession(fake, group, key, value) == first);
  return 0;
}
