// The command-line parameters and their cursor on any command line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const size_t jump = data.ConsumeIntegralInRange<size_t>(0, 40);
  const std::string line = data.ConsumeRemainingBytesAsString();
  const std::vector<std::string> words = qv::SplitParameters(line);

  size_t chars = 0;
  for (const std::string& word : words) {
    // Quotes group, they are never part of a parameter.
    Check(word.find('"') == std::string::npos);
    chars += word.size();
  }
  Check(chars <= line.size());

  qv::ParameterCursor cursor(words);
  for (size_t i = 0; i < words.size(); ++i) {
    Check(cursor.Next() == words[i]);
    Check(cursor.position() == i + 1);
  }
  Check(cursor.Next().empty());  // past the end: empty, and the cursor stays
  Check(cursor.position() == words.size());
  const std::string at = cursor.At(jump);
  Check(at == (jump < words.size() ? words[jump] : std::string()));
  Check(cursor.position() == (jump < words.size() ? jump + 1 : jump));
  Check(qv::IsUnattendedSwitch(at) == (at.rfind("/b", 0) == 0));
  return 0;
}
