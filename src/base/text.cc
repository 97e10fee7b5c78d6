/*
 * Holds the string helpers shared by the program. The UTF-8 pair converts between bytes and code
 * points and turns each bad lead byte, surrogate or out-of-range value into U+FFFD, so neither
 * direction fails. Case handling touches ASCII letters only, template filling knows only %1 and
 * %2, and the Base64 pair uses the standard alphabet with '=' padding. Decoding checks its input
 * strictly and returns nullopt when the input is malformed.
 */
#include "base/text.h"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence that starts with `lead`, 0 for a byte that cannot
// start one.
int SequenceLength(unsigned char lead) {
  // Continuation bytes 0x80 to 0xBF, 0xC0 and 0xC1 (which only start overlong pairs) and 0xF5 and
  // above (which would pass U+10FFFF) all give 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = SequenceLength(lead);
    if (length == 1) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // A bad lead byte, or a sequence cut short by the end, gives one replacement and advances by a
    // single byte.
    if (length == 0 || i + static_cast<size_t>(length) > utf8.size()) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The lead byte keeps its low 7 - length bits. For the three-byte lead 0xE2 this is 0xE2 &
    // 0x0F = 2.
    char32_t cp = lead & (0xFF >> (length + 1));
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto c =
          static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    const bool overlong =
        (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (!valid || overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      // Only the lead byte is consumed. Each continuation byte after it then fails SequenceLength
      // and becomes a replacement of its own.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(length);
  }
  return out;
}

void AppendUtf8(char32_t cp, std::string* out) {
  // Surrogates cannot be encoded, and values above U+10FFFF fall to the last branch, which writes
  // U+FFFD.
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    AppendUtf8(kReplacement, out);
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  // The reservation is a lower bound, because a non-ASCII code point takes two to four bytes.
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(cp, &out);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a to z change, so bytes of multibyte UTF-8 pass through untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool HasBlank(std::string_view text) {
  // Only the space character counts; tabs do not.
  return text.find(' ') != std::string_view::npos;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string QuotedIfBlank(const std::string& text) {
  return HasBlank(text) ? Quoted(text) : text;
}

// A % followed by anything other than 1 or 2 stays as it is, and substituted values are not
// scanned again. Filling "Copy %1 to %2" with "a" and "b" gives "Copy a to b".
std::string Fill(std::string_view text, const std::string& first,
                 const std::string& second) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() &&
        (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string_view> SplitAtTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // At npos, substr takes the rest of the line. A line without tabs gives one part, an empty
    // line gives one empty part, and a trailing tab adds an empty last part.
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

std::string ZeroPadded(int value, int width) {
  std::string digits = std::to_string(value);
  // Negative values and values already wide enough come back unchanged. ZeroPadded(7, 3) gives
  // "007", and ZeroPadded(-7, 3) gives "-7".
  if (value >= 0 && digits.size() < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return digits;
}

namespace {

constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters are produced for each started group of three bytes.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      const auto byte =
          k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u;
      group = (group << 8) | byte;
    }
    for (size_t k = 0; k < 4; ++k) {
      // A group holding n bytes yields n + 1 data characters, and the rest become '='. The single
      // byte 'M' (0x4D) encodes as "TQ==".
      out.push_back(k <= n ? kBase64[(group >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // The length must be a multiple of four. Empty text decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    size_t pad = 0;
    while (last && pad < 2 && text[i + 3 - pad] == '=') ++pad;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Padded positions count as zero bits.
      const int value = k < 4 - pad ? Base64Value(text[i + k]) : 0;
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    // Bits that the padding drops must be zero, as the encoder leaves them.
    if ((pad == 1 && (group & 0xFF) != 0) ||
        (pad == 2 && (group & 0xFFFF) != 0)) {
      return std::nullopt;
    }
    // Each group yields three bytes, less one per '=' of padding. For example, "TQ==" gives the
    // single byte 'M'.
    for (size_t k = 0; k < 3 - pad; ++k) {
      out.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFF));
    }
  }
  return out;
}

}  // namespace qv
