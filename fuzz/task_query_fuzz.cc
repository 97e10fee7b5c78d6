// The existence test of the scheduled task on any "schtasks /query" listing
// and any task name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "schedule/task.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A name in mixed case, as the String table or a translation could give it.
std::string AsciiName(const std::string& raw) {
  std::string name;
  for (char c : raw) {
    if (c >= ' ' && c <= '~') name.push_back(c);
  }
  return name;
}

std::string SwapAsciiCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string raw_name = data.ConsumeRandomLengthString(20);
  const bool listed = data.ConsumeBool();
  const size_t at = data.ConsumeIntegral<uint8_t>();
  std::vector<std::string> lines;
  while (data.remaining_bytes() > 0 && lines.size() < 64) {
    lines.push_back(data.ConsumeRandomLengthString(80));
  }

  qv::FakePlatform fake;
  // Any bytes for a name: no crash, and an empty name is never found.
  fake.launcher.scripts["schtasks"].output = lines;
  const bool found = qv::TaskExists(fake.launcher, fake.text, raw_name);
  if (raw_name.empty()) Check(!found);

  // A task that the listing names, in any letter case, is found.
  const std::string name = AsciiName(raw_name);
  if (listed && !name.empty()) {
    const std::string row = "\\" + SwapAsciiCase(name) + "   Ready";
    lines.insert(
        lines.begin() + static_cast<std::ptrdiff_t>(at % (lines.size() + 1)),
        row);
    fake.launcher.scripts["schtasks"].output = lines;
    Check(qv::TaskExists(fake.launcher, fake.text, name));
  }
  return 0;
}
