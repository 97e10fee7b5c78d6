/*
 * Parses the user_pref calls of a prefs.js text into a name-to-value map, derives the profile's
 * mail servers and .sqlite address books from that map, and writes the escaped lines that register
 * a new book. ReadPrefsJs finds each call at a line start, and ReadCall splits it into a name and
 * a value, with ReadString undoing escapes. MailServers and LocalFoldersServer then build each
 * server through ServerFrom and FolderOf, while AddressBooks and FreeAddressBookKey scan the
 * ldap_2.servers names.
 */
#include "jobs/prefs_js.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"

namespace qv {

namespace {

constexpr std::string_view kUserPref = "user_pref(";

// Reads a string literal starting at its opening quote; `at` ends after the
// closing one. False when it never closes.
bool ReadString(std::string_view text, size_t* at, std::string* out) {
  // Only the opening character, ' or ", closes the literal, so the other quote is kept as text. A
  // line break inside the literal fails the read, so a literal never spans lines.
  const char quote = text[*at];
  for (size_t i = *at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == quote) {
      *at = i + 1;
      return true;
    }
    if (c == '\n') return false;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= text.size()) return false;
    const char e = text[i];
    if (e == 'n') {
      out->push_back('\n');
    } else if (e == 'r') {
      out->push_back('\r');
    } else if (e == 't') {
      out->push_back('\t');
    } else if ((e == 'x' || e == 'u') && i + (e == 'x' ? 2 : 4) < text.size()) {
      const size_t digits = e == 'x' ? 2 : 4;
      const std::string hex(text.substr(i + 1, digits));
      char* end = nullptr;
      const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
      if (end != hex.c_str() + digits) return false;
      AppendUtf8(static_cast<char32_t>(cp), out);
      i += digits;
    } else {
      out->push_back(e);
    }
  }
  return false;
}

void SkipBlanks(std::string_view text, size_t* at) {
  // Newlines are not skipped, so a whole call must sit on one line.
  while (*at < text.size() &&
         (text[*at] == ' ' || text[*at] == '\t' || text[*at] == '\r')) {
    ++*at;
  }
}

// One user_pref call starting at `at` (just after "user_pref(").
bool ReadCall(std::string_view text, size_t at, std::string* name,
              std::string* value) {
  SkipBlanks(text, &at);
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
  if (!ReadString(text, &at, name)) return false;
  SkipBlanks(text, &at);
  if (at >= text.size() || text[at] != ',') return false;
  ++at;
  SkipBlanks(text, &at);
  if (at >= text.size()) return false;
  if (text[at] == '"' || text[at] == '\'') {
    if (!ReadString(text, &at, value)) return false;
  } else {
    // An unquoted number or boolean ends at ')' or at a blank, so for user_pref("a", 5); the value
    // is "5". A value that runs to the end of the text fails.
    const size_t end = text.find_first_of(") \t\r\n", at);
    if (end == std::string_view::npos) return false;
    *value = std::string(text.substr(at, end - at));
    at = end;
  }
  SkipBlanks(text, &at);
  return at < text.size() && text[at] == ')';
}

std::string Value(const PrefsJs& prefs, const std::string& name) {
  const auto it = prefs.find(name);
  return it == prefs.end() ? "" : it->second;
}

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string FolderOf(const PrefsJs& prefs, const std::string& base,
                     const MailServer& server, std::string_view profile_name) {
  constexpr std::string_view kProfD = "[ProfD]";
  const std::string rel = Value(prefs, base + "directory-rel");
  // A directory-rel such as "[ProfD]ImapMail/host" takes precedence and gives "ImapMail\host".
  if (rel.rfind(kProfD, 0) == 0) return Backslashed(rel.substr(kProfD.size()));
  // An absolute folder inside the profile: the part after its name.
  const std::string absolute = Backslashed(Value(prefs, base + "directory"));
  // The profile's name, set between two backslashes, is searched in upper case so that letter case
  // does not matter. The empty-name check keeps a bare "\\" marker from matching.
  const std::string marker = "\\" + AsciiUpper(profile_name) + "\\";
  const size_t found = AsciiUpper(absolute).find(marker);
  if (!profile_name.empty() && found != std::string::npos) {
    return absolute.substr(found + marker.size());
  }
  // When neither pref is usable, the server type decides: "none" means Local Folders, "imap" goes
  // under ImapMail, and any other type goes under Mail.
  if (server.type == "none") return "Mail\\Local Folders";
  return (server.type == "imap" ? "ImapMail\\" : "Mail\\") + server.hostname;
}

MailServer ServerFrom(const PrefsJs& prefs, const std::string& key,
                      std::string_view profile_name) {
  const std::string base = "mail.server." + key + ".";
  MailServer server;
  server.key = key;
  server.name = Value(prefs, base + "name");
  server.hostname = Value(prefs, base + "hostname");
  server.type = Value(prefs, base + "type");
  if (server.name.empty()) server.name = server.hostname;
  server.directory = FolderOf(prefs, base, server, profile_name);
  server.maildir =
      Value(prefs, base + "storeContractID").find("maildirstore") !=
      std::string::npos;
  return server;
}

// The number of "serverN", or -1.
long ServerNumber(std::string_view key) {
  constexpr std::string_view kServer = "server";
  // Accepts "server" plus one to nine digits, so "server12" gives 12 while "server" and "serverX"
  // give -1. A value of at most nine digits, 999999999, fits even a 32-bit long.
  if (key.rfind(kServer, 0) != 0 || !AllDigits(key.substr(kServer.size())) ||
      key.size() == kServer.size() || key.size() > kServer.size() + 9) {
    return -1;
  }
  return std::strtol(std::string(key.substr(kServer.size())).c_str(), nullptr,
                     10);
}

}  // namespace

PrefsJs ReadPrefsJs(std::string_view text) {
  PrefsJs prefs;
  size_t at = 0;
  // Each search resumes after the previous match, so a skipped occurrence cannot loop. A later
  // call with the same name overwrites the earlier value.
  while ((at = text.find(kUserPref, at)) != std::string_view::npos) {
    at += kUserPref.size();
    // Only a call that starts its line counts; one inside a comment or
    // string does not.
    const size_t call = at - kUserPref.size();
    const size_t line_end =
        call == 0 ? std::string_view::npos : text.rfind('\n', call - 1);
    // A call counts only when nothing but blanks stands between it and the previous newline or the
    // start of the text, so "// user_pref(" is ignored.
    size_t first = line_end == std::string_view::npos ? 0 : line_end + 1;
    SkipBlanks(text, &first);
    if (first != call) continue;
    std::string name;
    std::string value;
    if (ReadCall(text, at, &name, &value)) prefs[name] = value;
  }
  return prefs;
}

std::string PrefsJsString(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    // Only the backslash, the double quote and line breaks are escaped; a tab stays literal, and
    // ReadString reads it back as it is.
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::vector<MailServer> MailServers(const PrefsJs& prefs,
                                    std::string_view profile_name) {
  constexpr std::string_view kPrefix = "mail.server.";
  std::vector<std::pair<long, std::string>> keys;
  for (const auto& [name, value] : prefs) {
    if (name.rfind(kPrefix, 0) != 0) continue;
    const size_t dot = name.find('.', kPrefix.size());
    if (dot == std::string::npos) continue;
    // The key is the part between "mail.server." and the next dot. Every pref of a server yields
    // that key again, which is why unique runs after the sort.
    const std::string key = name.substr(kPrefix.size(), dot - kPrefix.size());
    const long number = ServerNumber(key);
    if (number >= 0) keys.emplace_back(number, key);
  }
  // Sorting by number puts server2 before server10, which string order would not do.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<MailServer> servers;
  servers.reserve(keys.size());
  for (const auto& key : keys) {
    servers.push_back(ServerFrom(prefs, key.second, profile_name));
  }
  return servers;
}

MailServer LocalFoldersServer(const PrefsJs& prefs,
                              std::string_view profile_name) {
  const std::string key =
      Value(prefs, "mail.accountmanager.localfoldersserver");
  if (ServerNumber(key) < 0) return {};
  return ServerFrom(prefs, key, profile_name);
}

std::vector<AddressBook> AddressBooks(const PrefsJs& prefs) {
  constexpr std::string_view kPrefix = "ldap_2.servers.";
  constexpr std::string_view kFilename = ".filename";
  std::vector<AddressBook> books;
  for (const auto& [name, value] : prefs) {
    if (name.rfind(kPrefix, 0) != 0 || name.size() <= kFilename.size() ||
        name.compare(name.size() - kFilename.size(), kFilename.size(),
                     kFilename) != 0) {
      continue;
    }
    AddressBook book;
    book.key = name.substr(kPrefix.size(),
                           name.size() - kPrefix.size() - kFilename.size());
    book.filename = value;
    // Only books in a file of the profile's own folder are kept there.
    if (book.key.find('.') != std::string::npos ||
        value.find_first_of("\\/:") != std::string::npos ||
        !EqualsIgnoreAsciiCase(std::string_view(value).substr(
                                   value.size() >= 7 ? value.size() - 7 : 0),
                               ".sqlite")) {
      continue;
    }
    book.description =
        Value(prefs, std::string(kPrefix) + book.key + ".description");
    // A book without a description falls back to its filename, unless its key is one of the two
    // built-in ones.
    if (book.description.empty() && book.key == "pab") {
      book.description = "Personal Address Book";
    } else if (book.description.empty() && book.key == "history") {
      book.description = "Collected Addresses";
    } else if (book.description.empty()) {
      book.description = value;
    }
    books.push_back(book);
  }
  return books;
}

std::string FreeAddressBookKey(const PrefsJs& prefs) {
  for (int n = 1;; ++n) {
    std::string key = "restored" + std::to_string(n);
    const std::string prefix = "ldap_2.servers." + key + ".";
    // lower_bound finds the first name at or after the prefix, and the key is free if that name
    // does not start with the prefix. The trailing dot means "restored10.filename" is not counted
    // as a use of "restored1".
    const auto it = prefs.lower_bound(prefix);
    if (it == prefs.end() || it->first.rfind(prefix, 0) != 0) return key;
  }
}

std::string AddressBookLines(const std::string& key,
                             const std::string& description,
                             const std::string& filename,
                             std::string_view line_end) {
  const std::string base = "user_pref(\"ldap_2.servers." + key + ".";
  std::string lines;
  lines += base + "description\", " + PrefsJsString(description) + ");";
  lines += line_end;
  lines += base + "dirType\", 101);";
  lines += line_end;
  lines += base + "filename\", " + PrefsJsString(filename) + ");";
  lines += line_end;
  return lines;
}

}  // namespace qv
