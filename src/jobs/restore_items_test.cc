/*
 * Tests how restore_items reads a recorded archive listing into profiles, accounts, mail folders
 * and address books, and how it brings chosen items back into a live profile. The free tests check
 * the tree drawing, `TextsToRead`, `FolderParts`, `ArchiveDay`, `FreeFolderName` and
 * `LiveProfileOf` on recorded test data and small fakes. The fixture builds a changed live profile
 * in a fake file system and swaps 7-Zip for a hook that copies parts of the recorded listing into
 * the staging folder named by `-o`. Each restore test then compares the whole fake file system
 * before and after. A failed restore must leave every file exactly as it was.
 */
#include "jobs/restore_items.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "base/text.h"
#include "jobs/job_world_test.h"
#include "jobs/paths.h"

namespace qv {
namespace {

// Reads a file from `src/jobs/testdata` under `QV_SOURCE_DIR` in binary mode, so CR bytes and
// UTF-8 bytes reach the parsers unchanged.
std::string Recorded(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/src/jobs/testdata/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Folder of the default-release profile inside the archive. Its `prefs.js` and its mail paths are
// built from this prefix.
constexpr char kTop[] = "Thunderbird\\Profiles\\ab12cd.default-release";
// Archive path whose name ends in `_20250307`, which `ArchiveDay` turns into "2025-03-07".
constexpr char kDated[] = "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z";

// Parses the recorded `7z l -slt` style listing into entries. Every tree built here starts from
// it.
std::vector<ArchiveEntry> SampleListing() {
  return ReadArchiveListing(Recorded("two_profiles_listing.txt"));
}

// Texts that would be read out of the archive: `profiles.ini`, the index of profiles kept
// elsewhere, and one `prefs.js` per profile, keyed by that profile's folder inside the archive.
ArchiveTexts SampleTexts() {
  ArchiveTexts texts;
  texts.profiles_ini = Recorded("two_profiles_profiles.ini");
  texts.elsewhere_index = Recorded("two_profiles_index.txt");
  texts.prefs[kTop] = Recorded("two_profiles_prefs.js");
  texts.prefs["Profiles-elsewhere\\1"] =
      Recorded("two_profiles_elsewhere_prefs.js");
  return texts;
}

// One line per item, indented by depth: label, size, and what it is made of
// (d data, m maildir, i index, s subfolders).
void Draw(const std::vector<ArchiveItem>& items, int depth, std::string* out) {
  // Each level of depth adds two blanks, and children are drawn right after their parent, so the
  // text shows the nesting.
  for (const ArchiveItem& item : items) {
    *out += std::string(2 * depth, ' ') + item.label + " " +
            std::to_string(item.size);
    // Only mail folders get the part letters, so accounts and books show just label and size.
    if (item.kind == ItemKind::kMailFolder) {
      *out += std::string(" ") + (item.has_data ? "d" : "") +
              (item.maildir ? "m" : "") + (item.has_index ? "i" : "") +
              (item.has_subfolders ? "s" : "");
    }
    *out += "\n";
    // Recurses into children one level deeper. A leaf has no children, so the loop there does
    // nothing.
    Draw(item.children, depth + 1, out);
  }
}

// Profile header is the label and its place in angle brackets. Accounts sit at depth 1, and books
// sit at depth 2 under a `[books]` line at depth 1.
std::string Draw(const ArchiveProfile& profile) {
  std::string out = profile.label + " <" + profile.place + ">\n";
  Draw(profile.accounts, 1, &out);
  out += "  [books]\n";
  Draw(profile.books, 2, &out);
  return out;
}

// Reading both texts and listing gives two profiles: the one kept elsewhere at `D:\Mail\work`
// comes first, the default-release one second. Accounts and books take their labels from
// `prefs.js`. The maildir account (ben) shows "m", and only folders with a `.sbd` show "s".
TEST(ArchiveItems, TreeOfARecordedArchive) {
  const std::vector<ArchiveEntry> listing = SampleListing();
  const std::vector<ArchiveProfile> profiles =
      ArchiveItems(listing, SampleTexts());
  // `ASSERT` rather than `EXPECT`, because the indexing into `profiles` below needs two entries.
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(Draw(profiles[0]),
            "work <D:\\Mail\\work>\n"
            "  Local Folders 0\n"
            "    Saved 68 di\n"
            "  [books]\n");
  EXPECT_EQ(Draw(profiles[1]),
            "default-release <Profiles\\ab12cd.default-release>\n"
            "  anna@example.com 0\n"
            "    Inbox 68 di\n"
            "    Projekte 74 dis\n"
            "      Alpha 68 dis\n"
            "        Notes 68 di\n"
            "    Sent 66 di\n"
            "  Local Folders 0\n"
            "    Archives 74 dis\n"
            "      2024 66 di\n"
            "    Inbox 68 di\n"
            "    Reisekosten K\xC3\xB6ln 92 di\n"
            "    Trash 68 di\n"
            "  B\xC3\xBCro IMAP 0\n"
            "    INBOX 68 di\n"
            "    Work 66 dis\n"
            "      Clients 72 di\n"
            "  ben@example.net 0\n"
            "    Inbox 128 dmis\n"
            "      Lists 68 dmi\n"
            "  news.example.com 0\n"
            "    Inbox 68 di\n"
            "  [books]\n"
            "    Familie \"M\xC3\xBC"
            "ller\" 4000\n"
            "    Collected Addresses 2000\n"
            "    Personal Address Book 3000\n");
}

// Only `profiles.ini`, the elsewhere index and the two `prefs.js` files are asked for, so reading
// the tree never extracts mail or books.
TEST(ArchiveItems, ReadsOnlyTheSmallFiles) {
  EXPECT_EQ(TextsToRead(SampleListing()),
            (std::vector<std::string>{"Thunderbird\\profiles.ini",
                                      "Profiles-elsewhere\\index.txt",
                                      "Profiles-elsewhere\\1\\prefs.js",
                                      std::string(kTop) + "\\prefs.js"}));
}

// With empty texts there are no account names, so no account is drawn. The profile label falls
// back to its folder name, and books to their file names, e.g. `abook-1.sqlite` instead of
// `Familie "Müller"`.
TEST(ArchiveItems, WithoutProfilesIniOrPrefs) {
  // A profile is still shown by its folder; its unnamed book files too.
  ArchiveTexts texts;
  const std::vector<ArchiveProfile> profiles =
      ArchiveItems(SampleListing(), texts);
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(Draw(profiles[1]),
            "ab12cd.default-release <Profiles\\ab12cd.default-release>\n"
            "  [books]\n"
            "    abook-1.sqlite 4000\n"
            "    abook.sqlite 3000\n"
            "    history.sqlite 2000\n");
}

// `FolderParts` lists the mbox file, its `.msf` index and its `.sbd` subfolder folder, each only
// when its flag is set.
TEST(ArchiveItems, FolderPartsAndDay) {
  ArchiveItem folder;
  folder.path = "T\\Mail\\a\\X";
  folder.has_data = folder.has_index = folder.has_subfolders = true;
  EXPECT_EQ(FolderParts(folder),
            (std::vector<std::string>{"T\\Mail\\a\\X", "T\\Mail\\a\\X.msf",
                                      "T\\Mail\\a\\X.sbd"}));
  // With only `has_subfolders` left, only the `.sbd` folder remains to extract.
  folder.has_data = false;
  folder.has_index = false;
  EXPECT_EQ(FolderParts(folder), std::vector<std::string>{"T\\Mail\\a\\X.sbd"});

  // Entries are path, folder flag, size and time. The newest time, 2024-06-02, is used only when
  // the name carries no valid date.
  const std::vector<ArchiveEntry> listing = {
      {"a", false, 1, "2024-05-01 10:00:00"},
      {"b", false, 1, "2024-06-02 09:00:00"}};
  EXPECT_EQ(ArchiveDay(kDated, listing), "2025-03-07");
  // A suffix after the date, such as `.new-2`, still leaves the date readable, and the empty
  // listing is then never consulted.
  EXPECT_EQ(ArchiveDay("D:\\x\\Quillvault_PC_u_20250307.new-2.7z", {}),
            "2025-03-07");
  // No date of the calendar in the name: the newest time listed.
  EXPECT_EQ(ArchiveDay("D:\\x\\Quillvault_PC_u_20251399.7z", listing),
            "2024-06-02");
  // No date in the name and nothing listed gives an empty day.
  EXPECT_EQ(ArchiveDay("D:\\x\\mail.7z", {}), "");
}

// A name is free only if the bare name, its `.msf` and its `.sbd` are all absent. Letter case does
// not matter, since a lowercase `.msf` still takes "(2)".
TEST(FreeFolderName, NoPartOfAnotherFolderIsTaken) {
  struct Case {
    std::vector<std::string> there;
    std::string expected;
  } cases[] = {
      {{}, "Restored 2025-03-07"},
      {{"Restored 2025-03-07"}, "Restored 2025-03-07 (2)"},
      {{"restored 2025-03-07.msf"}, "Restored 2025-03-07 (2)"},
      {{"Restored 2025-03-07.sbd\\"}, "Restored 2025-03-07 (2)"},
      {{"Restored 2025-03-07\\", "Restored 2025-03-07 (2).msf"},
       "Restored 2025-03-07 (3)"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.fs.AddFolder("C:\\LF");
    for (const std::string& name : c.there) {
      // A trailing backslash in a case marks a folder to create rather than a file.
      if (name.back() == '\\') {
        fake.fs.AddFolder("C:\\LF\\" + name.substr(0, name.size() - 1));
      } else {
        fake.fs.AddFile("C:\\LF\\" + name, "x");
      }
    }
    // The first name in `there` is streamed to tell the failing case apart.
    EXPECT_EQ(FreeFolderName(fake.fs, "C:\\LF", "Restored 2025-03-07"),
              c.expected)
        << (c.there.empty() ? "" : c.there[0]);
  }
}

// A live profile, changed since the archive, and a stand-in 7-Zip that
// extracts from the recorded archive: each file holds its own path.
class RestoreItemsTest : public ::testing::Test {
 protected:
  // `USERPROFILE` is set for code that builds paths from the environment. `BuildDefaults` fills
  // the string table that restores format names and log lines with.
  RestoreItemsTest() : app_(fake_.platform) {
    fake_.env.vars = {{"USERPROFILE", "C:\\Users\\user1"}};
    app_.strings.BuildDefaults();
    for (const ArchiveEntry& entry : SampleListing()) {
      archive_[entry.path] = entry;
    }
    // The live profile is the archive's profile folder placed under `kRoaming`.
    profile_ = std::string(kRoaming) + "\\" + kTop;
    const std::string local = profile_ + "\\Mail\\Local Folders";
    AddTree(fake_.fs, profile_ + "\\prefs.js",
            Recorded("two_profiles_prefs.js"));
    AddTree(fake_.fs, local + "\\Inbox", "today's mail");
    fake_.fs.AddFile(local + "\\Inbox.msf", "today's index");
    // This index makes the plain "Restored 2025-03-07" name taken, so restores here land in
    // "Restored 2025-03-07 (2)".
    fake_.fs.AddFile(local + "\\Restored 2025-03-07.msf", "an older one");
    fake_.fs.AddFile(profile_ + "\\abook.sqlite", "today's book");
    // `abook-1.sqlite` exists today, so a restored `abook-1.sqlite` has to take the next free
    // number, `abook-2.sqlite`.
    fake_.fs.AddFile(profile_ + "\\abook-1.sqlite", "today's family");
    // Stands in for 7-Zip. Only starts of `7z.exe` extract; the staging folder comes from the word
    // starting with `-o`.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      std::string staging;
      for (const std::string& word : CommandWords(start.parameters)) {
        // `rfind(x, 0) == 0` is a starts-with test. With several `-o` words, the last one wins.
        if (word.rfind("-o", 0) == 0) staging = word.substr(2);
      }
      const std::vector<std::string> operands =
          CommandOperands(start.parameters);
      // Operands 0 and 1 are the command and the archive path, e.g. "x" and `kDated`, so the parts
      // start at index 2.
      for (size_t i = 2; i < operands.size(); ++i)
        Extract(staging, operands[i]);
    };
    const std::vector<ArchiveProfile> profiles =
        ArchiveItems(SampleListing(), SampleTexts());
    tree_ = profiles.at(1);
  }

  // A part equal to `missing_` yields nothing, which is how a part that never comes out of the
  // archive is simulated.
  void Extract(const std::string& staging, const std::string& part) {
    if (missing_ == part) return;
    for (const auto& [path, entry] : archive_) {
      // A part matches itself and every path under it. The added backslash keeps `...\Projekte`
      // from matching `...\Projekte.sbd`, which is extracted only when named as its own part.
      if (path != part && path.rfind(part + "\\", 0) != 0) continue;
      if (entry.folder) {
        // For a folder entry, a dummy child is created so `AddTree` makes the whole folder chain.
        // The child is then removed, leaving an empty folder.
        AddTree(fake_.fs, staging + "\\" + path + "\\.", "");
        fake_.fs.Remove(staging + "\\" + path + "\\.");
      } else {
        // Each extracted file holds "archived " plus its archive path, so any later file shows
        // which archived part it came from.
        AddTree(fake_.fs, staging + "\\" + path, "archived " + path);
      }
    }
  }

  const ArchiveItem& Item(const std::vector<ArchiveItem>& items,
                          const std::string& label) {
    for (const ArchiveItem& item : items) {
      if (item.label == label) return item;
    }
    // A missing label records a test failure but still returns an item, so the caller can go on.
    ADD_FAILURE() << label;
    return items.front();
  }
  const ArchiveItem& Account(const std::string& label) {
    return Item(tree_.accounts, label);
  }

  // Every file and folder with its content.
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> all;
    for (const auto& [key, node] : fake_.fs.nodes_) {
      all[key] = node.folder ? "<folder>" : node.content;
    }
    return all;
  }

  // The standard restore: anna's Projekte with its nested subfolders, Local Folders' "Reisekosten
  // Köln" without subfolders, and the book `Familie "Müller"`, from the dated archive into the
  // live profile.
  ItemsChoice Choice() {
    ItemsChoice choice;
    choice.archive = kDated;
    choice.day = "2025-03-07";
    choice.profile = profile_;
    choice.folders = {
        Item(Account("anna@example.com").children, "Projekte"),
        Item(Account("Local Folders").children, "Reisekosten K\xC3\xB6ln")};
    choice.books = {Item(tree_.books, "Familie \"M\xC3\xBCller\"")};
    return choice;
  }

  FakePlatform fake_;
  AppState app_;
  std::map<std::string, ArchiveEntry> archive_;
  std::string profile_;
  ArchiveProfile tree_;
  std::string missing_;
};

// Nothing present before may change or vanish, apart from `prefs.js`. Everything new must be
// exactly the restored items.
TEST_F(RestoreItemsTest, BringsBackBesideTodaysData) {
  const std::map<std::string, std::string> before = Everything();
  const ItemsOutcome outcome =
      RestoreItems(fake_.platform, app_.strings, Choice());
  ASSERT_TRUE(outcome.succeeded()) << static_cast<int>(outcome.failure);
  // "(2)" because the fixture's `Restored 2025-03-07.msf` takes the bare name.
  EXPECT_EQ(outcome.folder, "Restored 2025-03-07 (2)");
  EXPECT_EQ(outcome.books,
            std::vector<std::string>{
                "Familie \"M\xC3\xBCller\" (restored 2025-03-07)"});
  // One extraction of exactly the chosen parts.
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  // anna's account keeps its mail under `Mail\pop.example.com` in the archive, as the operands
  // show.
  const std::string pop = std::string(kTop) + "\\Mail\\pop.example.com\\";
  const std::vector<std::string> operands =
      CommandOperands(fake_.launcher.starts[0].parameters);
  // Projekte brings three parts, data, `.msf` and `.sbd`. Reisekosten has no subfolders, so it
  // brings two, and the book brings one file.
  EXPECT_EQ(
      operands,
      (std::vector<std::string>{
          "x", kDated, pop + "Projekte", pop + "Projekte.msf",
          pop + "Projekte.sbd",
          std::string(kTop) + "\\Mail\\Local Folders\\Reisekosten K\xC3\xB6ln",
          std::string(kTop) +
              "\\Mail\\Local Folders\\Reisekosten K\xC3\xB6ln.msf",
          std::string(kTop) + "\\abook-1.sqlite"}));

  const std::string restored =
      profile_ + "\\Mail\\Local Folders\\Restored 2025-03-07 (2)";
  std::map<std::string, std::string> added;
  const std::map<std::string, std::string> after = Everything();
  // Snapshot keys are upper-cased paths, so each comparison key is passed through `AsciiUpper`.
  for (const auto& [key, content] : after) {
    const auto was = before.find(key);
    // `prefs.js` is skipped here because restoring a book appends to it. Its content is checked at
    // the end instead.
    if (key == AsciiUpper(profile_ + "\\prefs.js")) continue;
    if (was == before.end()) {
      added[key] = content;
    } else {
      EXPECT_EQ(was->second, content) << key;
    }
  }
  for (const auto& [key, content] : before) {
    EXPECT_TRUE(after.count(key)) << "gone: " << key;
  }
  const std::string sbd = AsciiUpper(restored + ".sbd\\");
  // The container is an empty mbox file plus a `.sbd` folder that holds both restored folders. The
  // nested Alpha and Notes come in through Projekte's `.sbd` part, and the book lands as
  // `abook-2.sqlite`.
  std::map<std::string, std::string> expected = {
      {AsciiUpper(restored), ""},
      {AsciiUpper(restored + ".sbd"), "<folder>"},
      {sbd + "PROJEKTE", "archived " + pop + "Projekte"},
      {sbd + "PROJEKTE.MSF", "archived " + pop + "Projekte.msf"},
      {sbd + "PROJEKTE.SBD", "<folder>"},
      {sbd + "PROJEKTE.SBD\\ALPHA", "archived " + pop + "Projekte.sbd\\Alpha"},
      {sbd + "PROJEKTE.SBD\\ALPHA.MSF",
       "archived " + pop + "Projekte.sbd\\Alpha.msf"},
      {sbd + "PROJEKTE.SBD\\ALPHA.SBD", "<folder>"},
      {sbd + "PROJEKTE.SBD\\ALPHA.SBD\\NOTES",
       "archived " + pop + "Projekte.sbd\\Alpha.sbd\\Notes"},
      {sbd + "PROJEKTE.SBD\\ALPHA.SBD\\NOTES.MSF",
       "archived " + pop + "Projekte.sbd\\Alpha.sbd\\Notes.msf"},
      {sbd + "REISEKOSTEN K\xC3\xB6LN",
       "archived " + std::string(kTop) +
           "\\Mail\\Local Folders\\Reisekosten K\xC3\xB6ln"},
      {sbd + "REISEKOSTEN K\xC3\xB6LN.MSF",
       "archived " + std::string(kTop) +
           "\\Mail\\Local Folders\\Reisekosten K\xC3\xB6ln.msf"},
      {AsciiUpper(profile_ + "\\abook-2.sqlite"),
       "archived " + std::string(kTop) + "\\abook-1.sqlite"},
  };
  EXPECT_EQ(added, expected);
  const std::string prefs = fake_.fs.Content(profile_ + "\\prefs.js");
  const std::string old = Recorded("two_profiles_prefs.js");
  // Today's `prefs.js` stays as a prefix, and only new lines follow it.
  EXPECT_EQ(prefs.substr(0, old.size()), old);
  // The book is registered under a new server key, restored1, with its restored name, type 101 and
  // its new file name. The quotes inside the name are escaped.
  EXPECT_EQ(prefs.substr(old.size()),
            "user_pref(\"ldap_2.servers.restored1.description\", \"Familie "
            "\\\"M\xC3\xBCller\\\" (restored 2025-03-07)\");\n"
            "user_pref(\"ldap_2.servers.restored1.dirType\", 101);\n"
            "user_pref(\"ldap_2.servers.restored1.filename\", "
            "\"abook-2.sqlite\");\n");
}

// anna's Inbox and the IMAP INBOX differ only in case, so the second one placed becomes "INBOX
// (2)".
TEST_F(RestoreItemsTest, SameNamesFromTwoAccountsAndNested) {
  ItemsChoice choice = Choice();
  // Two Inboxes, Alpha inside the chosen Projekte (it comes with it), and
  // Projekte twice (ticked, and under its ticked account).
  choice.folders = {
      Item(Account("anna@example.com").children, "Inbox"),
      Item(Account("B\xC3\xBCro IMAP").children, "INBOX"),
      Item(Account("anna@example.com").children, "Projekte"),
      Item(Item(Account("anna@example.com").children, "Projekte").children,
           "Alpha"),
      Item(Account("anna@example.com").children, "Projekte")};
  choice.books.clear();
  const ItemsOutcome outcome =
      RestoreItems(fake_.platform, app_.strings, choice);
  ASSERT_TRUE(outcome.succeeded());
  const std::string sbd =
      profile_ + "\\Mail\\Local Folders\\Restored 2025-03-07 (2).sbd\\";
  EXPECT_EQ(fake_.fs.Content(sbd + "Inbox"),
            "archived " + std::string(kTop) + "\\Mail\\pop.example.com\\Inbox");
  EXPECT_EQ(
      fake_.fs.Content(sbd + "INBOX (2)"),
      "archived " + std::string(kTop) + "\\ImapMail\\imap.example.org\\INBOX");
  // Alpha came inside Projekte's `.sbd`, so it is not placed a second time at the top of the
  // container.
  EXPECT_EQ(fake_.fs.Stat(sbd + "Alpha"), PathKind::kNone);
  EXPECT_EQ(fake_.fs.Stat(sbd + "Projekte.sbd\\Alpha"), PathKind::kFile);
  // Projekte chosen twice is placed once, so no "(2)" copy appears.
  EXPECT_EQ(fake_.fs.Stat(sbd + "Projekte (2)"), PathKind::kNone);
  // No book: prefs.js is not even opened for writing.
  for (const std::string& opened : fake_.fs.writes_opened) {
    EXPECT_NE(NameOf(opened), "prefs.js");
  }
}

// The number is taken from `prefs.js` as well as from the disk: with `abook-1.sqlite` gone, the
// book still goes to `abook-2.sqlite`.
TEST_F(RestoreItemsTest, ABookFileLostTodayKeepsItsName) {
  // prefs.js still names abook-1.sqlite: the restored book must not take it.
  fake_.fs.Remove(profile_ + "\\abook-1.sqlite");
  ItemsChoice choice = Choice();
  choice.folders.clear();
  ASSERT_TRUE(RestoreItems(fake_.platform, app_.strings, choice).succeeded());
  EXPECT_EQ(fake_.fs.Stat(profile_ + "\\abook-1.sqlite"), PathKind::kNone);
  EXPECT_EQ(fake_.fs.Content(profile_ + "\\abook-2.sqlite"),
            "archived " + std::string(kTop) + "\\abook-1.sqlite");
}

// An empty day gives the bare label "Restored" rather than one with a trailing blank.
TEST_F(RestoreItemsTest, ANameNeverEndsInABlankOrDot) {
  // Without a day the label would be "Restored ", which Windows cuts.
  ItemsChoice choice = Choice();
  choice.day = "";
  choice.books.clear();
  const ItemsOutcome outcome =
      RestoreItems(fake_.platform, app_.strings, choice);
  ASSERT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.folder, "Restored");
  EXPECT_EQ(fake_.fs.Stat(profile_ + "\\Mail\\Local Folders\\Restored.sbd"),
            PathKind::kFolder);
}

// ben's Inbox is maildir while Local Folders is mbox. The mismatch is found before 7-Zip runs, so
// nothing is started and nothing changes.
TEST_F(RestoreItemsTest, OtherFormatChangesNothing) {
  ItemsChoice choice = Choice();
  choice.folders = {Item(Account("ben@example.net").children, "Inbox")};
  const std::map<std::string, std::string> before = Everything();
  const ItemsOutcome outcome =
      RestoreItems(fake_.platform, app_.strings, choice);
  EXPECT_EQ(outcome.failure, ItemsFailure::kOtherFormat);
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_EQ(Everything(), before);
}

// This line makes server2's store maildir. The code under test evidently reads it as the Local
// Folders account, since the container then gets `cur`, `new` and `tmp` folders.
TEST_F(RestoreItemsTest, MaildirLocalFoldersTakeMaildirFolders) {
  const std::string prefs =
      Recorded("two_profiles_prefs.js") +
      "user_pref(\"mail.server.server2.storeContractID\", "
      "\"@mozilla.org/msgstore/maildirstore;1\");\n";
  // `prefs.js` is rewritten with the extra line before the restore reads it.
  fake_.fs.AddFile(profile_ + "\\prefs.js", prefs);
  ItemsChoice choice = Choice();
  choice.folders = {Item(Account("ben@example.net").children, "Inbox")};
  choice.books.clear();
  const ItemsOutcome outcome =
      RestoreItems(fake_.platform, app_.strings, choice);
  ASSERT_TRUE(outcome.succeeded()) << static_cast<int>(outcome.failure);
  const std::string made =
      profile_ + "\\Mail\\Local Folders\\Restored 2025-03-07 (2)";
  for (const char* part : {"\\cur", "\\new", "\\tmp", ".sbd"}) {
    EXPECT_EQ(fake_.fs.Stat(made + part), PathKind::kFolder) << part;
  }
  // A file from the archived maildir `cur` folder comes through under the container's `.sbd`.
  EXPECT_EQ(fake_.fs.Stat(made + ".sbd\\Inbox\\cur\\1700000000.M1P1.host"),
            PathKind::kFile);
  EXPECT_EQ(fake_.fs.Stat(made + ".sbd\\Inbox.sbd\\Lists\\cur"),
            PathKind::kFolder);
  // No book was chosen, so the extended `prefs.js` is only checked as the unchanged prefix.
  EXPECT_EQ(fake_.fs.Content(profile_ + "\\prefs.js").substr(0, prefs.size()),
            prefs);
}

// Each case arranges one failure in the fakes, and the run must report it and leave every file as
// it was.
TEST_F(RestoreItemsTest, EveryFailureLeavesTheProfileAsItWas) {
  struct Case {
    std::string what;
    std::function<void()> arrange;
    ItemsFailure expected;
  };
  std::vector<Case> cases = {
      {"7-Zip not started",
       [&] { fake_.launcher.scripts["7z.exe"].start_fails = true; },
       ItemsFailure::kArchiverNotStarted},
      {"7-Zip fails", [&] { fake_.launcher.scripts["7z.exe"].exit_code = 2; },
       ItemsFailure::kArchiverFailed},
      {"7-Zip wants a password",
       [&] { fake_.launcher.scripts["7z.exe"].exit_code = kArchiverStopped; },
       ItemsFailure::kPasswordProtected},
      {"a part does not come out",
       [&] { missing_ = std::string(kTop) + "\\abook-1.sqlite"; },
       ItemsFailure::kNotInArchive},
      {"Local Folders refuses new files",
       [&] {
         // The trailing backslash matches how the fake keys folders it refuses writes to.
         fake_.fs.unwritable_folders.insert(profile_ +
                                            "\\Mail\\Local Folders\\");
       },
       ItemsFailure::kNotPlaced},
      {"prefs.js cannot be written",
       [&] { fake_.fs.read_only.insert(profile_ + "\\prefs.js"); },
       ItemsFailure::kPrefsNotWritten},
  };
  // Each of the moves refused in turn: folders, indexes, subfolders, book.
  for (int n = 1; n <= 6; ++n) {
    // The six moves are the two folders, their two indexes, Projekte's `.sbd` and the book file.
    // Each run refuses exactly one, by its number.
    cases.push_back({"move " + std::to_string(n) + " refused",
                     [this, n] { fake_.fs.refused_renames.insert(n); },
                     ItemsFailure::kNotPlaced});
  }
  // All fake settings, `missing_` and recorded starts and renames are reset, so no case inherits
  // the previous case's failure.
  for (const Case& c : cases) {
    fake_.launcher.scripts.clear();
    fake_.launcher.starts.clear();
    fake_.fs.unwritable_folders.clear();
    fake_.fs.read_only.clear();
    fake_.fs.refused_renames.clear();
    fake_.fs.renames.clear();
    missing_.clear();
    const std::map<std::string, std::string> before = Everything();
    c.arrange();
    const ItemsOutcome outcome =
        RestoreItems(fake_.platform, app_.strings, Choice());
    EXPECT_EQ(outcome.failure, c.expected) << c.what;
    EXPECT_EQ(Everything(), before) << c.what;
  }
}

// The password must not appear in the 7-Zip parameters. It is passed as process input, with the
// console charset set to UTF-8.
TEST_F(RestoreItemsTest, PasswordOnInputOnly) {
  ItemsChoice choice = Choice();
  choice.password = "s3cret word";
  ASSERT_TRUE(RestoreItems(fake_.platform, app_.strings, choice).succeeded());
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  const RecordedStart& start = fake_.launcher.starts[0];
  EXPECT_EQ(start.parameters.find("s3cret"), std::string::npos);
  EXPECT_NE(start.parameters.find(" -sccUTF-8 "), std::string::npos);
  EXPECT_EQ(start.options.input, PasswordInput("s3cret word"));
}

// Restoring folders needs Local Folders in the live profile.
TEST_F(RestoreItemsTest, NoLocalFoldersOrProfile) {
  ItemsChoice choice = Choice();
  fake_.fs.RemoveTree(profile_ + "\\Mail\\Local Folders");
  EXPECT_EQ(RestoreItems(fake_.platform, app_.strings, choice).failure,
            ItemsFailure::kNoLocalFolders);
  // Books alone need no Local Folders.
  choice.folders.clear();
  // With only a book chosen, a missing Local Folders no longer matters.
  EXPECT_TRUE(RestoreItems(fake_.platform, app_.strings, choice).succeeded());
  // A profile folder that does not exist fails before anything else is checked.
  choice.profile = profile_ + "-gone";
  EXPECT_EQ(RestoreItems(fake_.platform, app_.strings, choice).failure,
            ItemsFailure::kNoProfile);
}

// The recorded listing is replayed as 7-Zip's output, line by line with CR stripped. An "x" start
// then writes the four small texts into its `-o` folder.
TEST_F(RestoreItemsTest, ReadsTheTreeWithoutExtractingTheArchive) {
  const std::string listing = Recorded("two_profiles_listing.txt");
  FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
  // `find` may return `npos` for the last line. `substr` then takes the rest, and `at` jumps to
  // the end to stop the loop.
  for (size_t at = 0; at < listing.size();) {
    const size_t end = listing.find('\n', at);
    std::string line = listing.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    script.output.push_back(line);
    at = end == std::string::npos ? listing.size() : end + 1;
  }
  std::map<std::string, std::string> texts = {
      {"Thunderbird\\profiles.ini", Recorded("two_profiles_profiles.ini")},
      {"Profiles-elsewhere\\index.txt", Recorded("two_profiles_index.txt")},
      {"Profiles-elsewhere\\1\\prefs.js",
       Recorded("two_profiles_elsewhere_prefs.js")},
      {std::string(kTop) + "\\prefs.js", Recorded("two_profiles_prefs.js")}};
  fake_.launcher.on_start = [&](const RecordedStart& start) {
    const std::vector<std::string> operands = CommandOperands(start.parameters);
    if (operands.at(0) != "x") return;
    for (const std::string& word : CommandWords(start.parameters)) {
      if (word.rfind("-o", 0) != 0) continue;
      for (size_t i = 2; i < operands.size(); ++i) {
        AddTree(fake_.fs, word.substr(2) + "\\" + operands[i],
                texts.at(operands[i]));
      }
    }
  };
  fake_.fs.AddFolder("C:\\Temp");
  const ArchiveReading reading =
      ReadArchive(fake_.platform, kDated, std::nullopt, "C:\\Temp\\");
  ASSERT_TRUE(reading.succeeded());
  EXPECT_EQ(reading.day, "2025-03-07");
  ASSERT_EQ(reading.profiles.size(), 2u);
  EXPECT_EQ(reading.profiles[1].label, "default-release");
  EXPECT_EQ(reading.profiles[1].accounts.size(), 5u);
  EXPECT_EQ(reading.profiles[0].label, "work");
  // Two starts: the listing with `-slt` and the UTF-8 charset, then one extraction of the four
  // texts, which makes six operands with "x" and the archive path.
  ASSERT_EQ(fake_.launcher.starts.size(), 2u);
  EXPECT_EQ(fake_.launcher.starts[0].parameters,
            std::string("l -slt -sccUTF-8 ") + kDated);
  EXPECT_EQ(CommandOperands(fake_.launcher.starts[1].parameters).size(), 6u);
  // The temporary folder is gone again.
  EXPECT_TRUE(fake_.fs.ListFolders("C:\\Temp", "*").empty());
}

// A listing stopped by the password question ends reading at once, with no extraction and no
// profiles.
TEST_F(RestoreItemsTest, ReadingStopsAtThePasswordQuestion) {
  fake_.launcher.scripts["7z.exe"].exit_code = kArchiverStopped;
  const ArchiveReading reading =
      ReadArchive(fake_.platform, kDated, std::nullopt, "C:\\Temp\\");
  EXPECT_FALSE(reading.succeeded());
  EXPECT_TRUE(reading.password_wanted);
  EXPECT_EQ(fake_.launcher.starts.size(), 1u);
  EXPECT_TRUE(reading.profiles.empty());
}

// An inside place is joined to `kProfile`, and an absolute elsewhere place is taken as is.
TEST(LiveProfileOf, InsideAndElsewhere) {
  ArchiveProfile inside;
  inside.place = "Profiles\\x.default";
  EXPECT_EQ(LiveProfileOf(inside, kProfile),
            std::string(kProfile) + "\\Profiles\\x.default");
  ArchiveProfile elsewhere;
  elsewhere.elsewhere = true;
  elsewhere.place = "D:\\Mail\\work";
  EXPECT_EQ(LiveProfileOf(elsewhere, kProfile), "D:\\Mail\\work");
  elsewhere.place = "..\\..\\Mail\\work";
  EXPECT_EQ(LiveProfileOf(elsewhere, kProfile),
            "C:\\Users\\user1\\AppData\\Mail\\work");
}

}  // namespace
}  // namespace qv
