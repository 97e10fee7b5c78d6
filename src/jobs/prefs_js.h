// Thunderbird's preference file of a profile (prefs.js): reading the
// user_pref lines, the mail accounts and address books they describe, and
// writing lines that add an address book. Plain text work.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The values of a prefs.js text by preference name: a string without its
/// quotes and escapes, a number or boolean as written. A name set twice
/// keeps its last value, as Thunderbird reads it. Lines that are not a
/// complete user_pref call are skipped.
using PrefsJs = std::map<std::string, std::string>;
PrefsJs ReadPrefsJs(std::string_view text);

/// A string as a prefs.js value: in double quotes, with '\\', '"' and line
/// breaks escaped.
std::string PrefsJsString(std::string_view value);

/// One incoming mail server of a profile (mail.server.serverN).
struct MailServer {
  std::string key;   // "server3"
  std::string name;  // as Thunderbird shows the account
  std::string hostname;
  std::string type;  // "pop3", "imap", "none", ...
  /// The server's folder relative to the profile, backslash separators.
  std::string directory;
  bool maildir = false;  // one file per message instead of mbox files
};

/// The servers in number order. A server without directory-rel takes its
/// folder from its absolute directory when that lies in a folder named
/// `profile_name`, else from where Thunderbird makes it by default
/// (ImapMail\host, Mail\host, Mail\Local Folders).
std::vector<MailServer> MailServers(const PrefsJs& prefs,
                                    std::string_view profile_name);

/// The server of Local Folders; its key is empty when there is none.
MailServer LocalFoldersServer(const PrefsJs& prefs,
                              std::string_view profile_name);

/// One address book stored in the profile (ldap_2.servers.<key>).
struct AddressBook {
  std::string key;          // "pab", "history", "Familie"
  std::string description;  // the name Thunderbird shows
  std::string filename;     // "abook-1.sqlite", in the profile's folder
};

/// The address books kept in .sqlite files of the profile, in key order.
/// The two Thunderbird always has are named as it names them when prefs.js
/// does not.
std::vector<AddressBook> AddressBooks(const PrefsJs& prefs);

/// A key for a new address book that no ldap_2.servers line of `prefs`
/// uses: "restored1", "restored2", ...
std::string FreeAddressBookKey(const PrefsJs& prefs);

/// The lines that make Thunderbird open `filename` as the address book
/// `description`, each ended by `line_end`.
std::string AddressBookLines(const std::string& key,
                             const std::string& description,
                             const std::string& filename,
                             std::string_view line_end);

}  // namespace qv
