// The launcher's output-line decoder on any bytes, fed in any pieces: the
// lines never depend on how the output arrived, hold no line break and are
// valid UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/launch.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool ValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    char32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= text.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMin[n] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

std::vector<std::string> Drain(qv::OutputLines& lines) {
  std::vector<std::string> out;
  std::string line;
  while (lines.TakeLine(&line)) out.push_back(line);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<std::string> pieces;
  while (data.remaining_bytes() > 0) {
    pieces.push_back(data.ConsumeRandomLengthString(64));
  }

  qv::OutputLines whole;
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  whole.Feed(all);
  std::vector<std::string> expected = Drain(whole);
  std::string rest;
  const bool has_rest = whole.TakeRest(&rest);
  Check(!whole.HasPending());

  qv::OutputLines split;
  std::vector<std::string> got;
  for (const std::string& piece : pieces) {
    split.Feed(piece);
    for (std::string& line : Drain(split)) got.push_back(std::move(line));
  }
  std::string split_rest;
  Check(split.TakeRest(&split_rest) == has_rest);
  Check(got == expected);
  Check(split_rest == rest);

  size_t line_feeds = 0;
  for (char c : all) line_feeds += c == '\n';
  Check(expected.size() == line_feeds);
  if (has_rest) expected.push_back(rest);
  for (const std::string& line : expected) {
    Check(line.find_first_of("\r\n") == std::string::npos);
    Check(ValidUtf8(line));
  }
  return 0;
}
