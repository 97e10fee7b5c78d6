#include "jobs/prefs_js.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qv {
namespace {

std::string Recorded(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/src/jobs/testdata/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrefsJs, ReadsUserPrefLines) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;
    std::string expected;  // "<none>" when the name is not read
  } cases[] = {
      {"string", "user_pref(\"a.b\", \"x y\");\n", "a.b", "x y"},
      {"number", "user_pref(\"a.b\", 101);\n", "a.b", "101"},
      {"boolean, CR LF", "user_pref(\"a.b\", true);\r\n", "a.b", "true"},
      {"escapes", R"(user_pref("a", "C:\\x \"q\" \u00e9\n");)", "a",
       "C:\\x \"q\" \xC3\xA9\n"},
      {"single quotes", "user_pref('a', 'v');\n", "a", "v"},
      {"later line wins",
       "user_pref(\"a\", \"1\");\nuser_pref(\"a\", \"2\");\n", "a", "2"},
      {"blanks inside the call", "  user_pref( \"a\" ,  \"v\" ) ;\n", "a", "v"},
      {"commented out", "// user_pref(\"a\", \"v\");\n", "a", "<none>"},
      {"inside another value",
       "user_pref(\"b\", \"x\\nuser_pref(\\\"a\\\", 1);\");\n", "a", "<none>"},
      {"not closed", "user_pref(\"a\", \"v);\nuser_pref(\"c\", 1);\n", "a",
       "<none>"},
      {"no value", "user_pref(\"a\");\n", "a", "<none>"},
      {"non-ASCII as UTF-8", "user_pref(\"a\", \"B\xC3\xBCro\");", "a",
       "B\xC3\xBCro"},
  };
  for (const Case& c : cases) {
    const PrefsJs prefs = ReadPrefsJs(c.text);
    const auto it = prefs.find(c.name);
    EXPECT_EQ(it == prefs.end() ? "<none>" : it->second, c.expected) << c.what;
  }
}

TEST(PrefsJs, WrittenStringsReadBack) {
  for (const std::string value : {"plain", "Familie \"M\xC3\xBCller\"",
                                  "back\\slash", "two\nlines", "trailing\\"}) {
    const std::string line = "user_pref(\"k\", " + PrefsJsString(value) + ");";
    EXPECT_EQ(ReadPrefsJs(line)["k"], value) << line;
  }
}

TEST(PrefsJs, FindsTheAccountsFolders) {
  const PrefsJs prefs = ReadPrefsJs(Recorded("two_profiles_prefs.js"));
  std::string shape;
  for (const MailServer& s : MailServers(prefs, "ab12cd.default-release")) {
    shape += s.key + "|" + s.name + "|" + s.directory + "|" +
             (s.maildir ? "maildir" : "mbox") + "\n";
  }
  EXPECT_EQ(shape,
            "server1|anna@example.com|Mail\\pop.example.com|mbox\n"
            "server2|Local Folders|Mail\\Local Folders|mbox\n"
            "server3|B\xC3\xBCro IMAP|ImapMail\\imap.example.org|mbox\n"
            "server4|ben@example.net|Mail\\maildir.example.net|maildir\n"
            "server5|news.example.com|Mail\\news.example.com|mbox\n");
  EXPECT_EQ(LocalFoldersServer(prefs, "ab12cd.default-release").key, "server2");
}

TEST(PrefsJs, ServersWithoutRelativeFolder) {
  struct Case {
    const char* what;
    std::string lines;
    std::string expected;
  } cases[] = {
      {"absolute folder in the profile",
       "user_pref(\"mail.server.server7.directory\", "
       "\"D:\\\\TB\\\\Prof\\\\ImapMail\\\\h\");\n"
       "user_pref(\"mail.server.server7.type\", \"imap\");",
       "ImapMail\\h"},
      {"absolute folder elsewhere: where Thunderbird puts IMAP",
       "user_pref(\"mail.server.server7.directory\", \"E:\\\\mail\");\n"
       "user_pref(\"mail.server.server7.hostname\", \"h\");\n"
       "user_pref(\"mail.server.server7.type\", \"imap\");",
       "ImapMail\\h"},
      {"nothing: a POP account's default",
       "user_pref(\"mail.server.server7.hostname\", \"h\");\n"
       "user_pref(\"mail.server.server7.type\", \"pop3\");",
       "Mail\\h"},
      {"nothing: Local Folders' default",
       "user_pref(\"mail.server.server7.type\", \"none\");",
       "Mail\\Local Folders"},
  };
  for (const Case& c : cases) {
    const std::vector<MailServer> servers =
        MailServers(ReadPrefsJs(c.lines), "prof");
    ASSERT_EQ(servers.size(), 1u) << c.what;
    EXPECT_EQ(servers[0].directory, c.expected) << c.what;
  }
  // Servers come in number order, server10 after server9.
  const PrefsJs prefs = ReadPrefsJs(
      "user_pref(\"mail.server.server10.type\", \"none\");\n"
      "user_pref(\"mail.server.server9.type\", \"none\");\n"
      "user_pref(\"mail.server.serverX.type\", \"none\");\n");
  const std::vector<MailServer> servers = MailServers(prefs, "p");
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].key, "server9");
  EXPECT_EQ(servers[1].key, "server10");
}

TEST(PrefsJs, AddressBooksOfTheProfile) {
  PrefsJs prefs = ReadPrefsJs(Recorded("two_profiles_prefs.js"));
  prefs["ldap_2.servers.ldap.filename"] = "C:\\other\\x.sqlite";
  prefs["ldap_2.servers.old.filename"] = "abook.mab";
  std::string shape;
  for (const AddressBook& book : AddressBooks(prefs)) {
    shape += book.key + "|" + book.description + "|" + book.filename + "\n";
  }
  EXPECT_EQ(shape,
            "Familie|Familie \"M\xC3\xBCller\"|abook-1.sqlite\n"
            "history|Collected Addresses|history.sqlite\n"
            "pab|Personal Address Book|abook.sqlite\n");
}

TEST(PrefsJs, LinesOfANewAddressBook) {
  PrefsJs prefs = ReadPrefsJs(Recorded("two_profiles_prefs.js"));
  EXPECT_EQ(FreeAddressBookKey(prefs), "restored1");
  prefs["ldap_2.servers.restored1.filename"] = "abook-2.sqlite";
  EXPECT_EQ(FreeAddressBookKey(prefs), "restored2");
  const std::string lines = AddressBookLines(
      "restored2", "Familie \"M\xC3\xBCller\" (restored 2025-03-07)",
      "abook-3.sqlite", "\r\n");
  EXPECT_EQ(lines,
            "user_pref(\"ldap_2.servers.restored2.description\", \"Familie "
            "\\\"M\xC3\xBCller\\\" (restored 2025-03-07)\");\r\n"
            "user_pref(\"ldap_2.servers.restored2.dirType\", 101);\r\n"
            "user_pref(\"ldap_2.servers.restored2.filename\", "
            "\"abook-3.sqlite\");\r\n");
  // Read as Thunderbird reads them, they name one more book.
  const std::vector<AddressBook> books =
      AddressBooks(ReadPrefsJs(Recorded("two_profiles_prefs.js") + lines));
  ASSERT_EQ(books.size(), 4u);
  EXPECT_EQ(books[3].key, "restored2");
  EXPECT_EQ(books[3].description,
            "Familie \"M\xC3\xBCller\" (restored 2025-03-07)");
  EXPECT_EQ(books[3].filename, "abook-3.sqlite");
}

}  // namespace
}  // namespace qv
