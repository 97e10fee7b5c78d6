// Small platform-neutral text helpers over UTF-8 std::string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Code points of a UTF-8 text; each invalid byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(char32_t cp, std::string* out);

/// Space and tab, the blanks of command lines and preference files.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

/// Upper-cases the letters a-z only; every other byte stays as it is.
std::string AsciiUpper(std::string_view text);
/// Equality that ignores the case of the letters A-Z only.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

/// True when the text holds a blank (U+0020), the only character that makes
/// a path need quotes on a command line.
bool HasBlank(std::string_view text);
std::string Quoted(const std::string& text);
/// The text in double quotes when it holds a blank, else unchanged.
std::string QuotedIfBlank(const std::string& text);
/// Replaces every "%1" and "%2" of a text, so that translations can place
/// a path and a number where their grammar wants them.
std::string Fill(std::string_view text, const std::string& first,
                 const std::string& second);

/// Decimal, zero-padded to at least `width` digits.
/// The parts of `line` between tabs; one part for a line without a tab.
std::vector<std::string_view> SplitAtTabs(std::string_view line);

/// True when `text` is one or more of the digits 0-9 and nothing else.
bool AllDigits(std::string_view text);

std::string ZeroPadded(int value, int width);
inline std::string TwoDigits(int value) { return ZeroPadded(value, 2); }

/// Standard base64 with padding, on one line.
std::string Base64Encode(std::string_view bytes);
/// The bytes again; nothing for any text that Base64Encode cannot have made
/// (a character outside the alphabet, a wrong length or padding).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace qv
