// Single items back from an archive the genuine 7-Zip wrote: a mail folder
// with its subfolder and an address book come back into a profile that has
// changed since, and nothing else of it changes.
#include "jobs_in_process.h"
// After the fixture, which brings <windows.h>.
#include "jobs/paths.h"
#include "jobs/restore_items.h"

namespace qv::e2e {
namespace {

constexpr char kProfileDir[] = "\\Profiles\\k3x9a1.default-release";

// The fixture adds a POP account with a folder that has a subfolder, and an address book besides
// the one InProcessJobs makes.
class RestoreItemsWin : public InProcessJobs {
 protected:
  void SetUp() override {
    InProcessJobs::SetUp();
    if (HasFatalFailure()) return;
    // live_ is the profile folder; pop_ is the POP account's mail folder. Both are set only after
    // the base SetUp has succeeded.
    live_ = profile_ + kProfileDir;
    pop_ = live_ + "\\Mail\\pop.example.com";
    // Two accounts and a second address book.
    ASSERT_TRUE(WriteBytes(
        live_ + "\\prefs.js",
        "// Mozilla User Preferences\n\n"
        "user_pref(\"ldap_2.servers.Familie.description\", \"Familie\");\n"
        "user_pref(\"ldap_2.servers.Familie.filename\", \"abook-1.sqlite\");\n"
        "user_pref(\"mail.accountmanager.localfoldersserver\", \"server2\");\n"
        "user_pref(\"mail.server.server1.directory-rel\", "
        "\"[ProfD]Mail/pop.example.com\");\n"
        "user_pref(\"mail.server.server1.hostname\", \"pop.example.com\");\n"
        "user_pref(\"mail.server.server1.name\", \"ann@example.com\");\n"
        "user_pref(\"mail.server.server1.type\", \"pop3\");\n"
        "user_pref(\"mail.server.server2.directory-rel\", "
        "\"[ProfD]Mail/Local Folders\");\n"
        "user_pref(\"mail.server.server2.name\", \"Local Folders\");\n"
        "user_pref(\"mail.server.server2.type\", \"none\");\n"));
    // Projekte.sbd holds Projekte's subfolders. Each mail file gets an .msf file beside it, so the
    // restore must bring back both of each pair.
    ASSERT_TRUE(MakeFolders(pop_ + "\\Projekte.sbd"));
    ASSERT_TRUE(WriteBytes(pop_ + "\\Inbox", "From - x\r\n\r\npop inbox\r\n"));
    ASSERT_TRUE(WriteBytes(pop_ + "\\Projekte",
                           "From - a\r\nSubject: plan\r\n\r\nthe plan\r\n"));
    ASSERT_TRUE(WriteBytes(pop_ + "\\Projekte.msf", "index of Projekte"));
    ASSERT_TRUE(WriteBytes(pop_ + "\\Projekte.sbd\\R\xC3\xA4ume",
                           "From - b\r\nSubject: rooms\r\n\r\nroom 4\r\n"));
    ASSERT_TRUE(WriteBytes(pop_ + "\\Projekte.sbd\\R\xC3\xA4ume.msf", "idx"));
    // The explicit length keeps the embedded NUL and the bytes after it. Without it the string
    // would stop at the NUL.
    ASSERT_TRUE(WriteBytes(live_ + "\\abook-1.sqlite",
                           std::string("SQLite format 3\0family", 23)));
  }

  // Gives the first item with that label, or nullptr. The pointer is into items, so it is valid
  // only while that vector lives.
  const ArchiveItem* Find(const std::vector<ArchiveItem>& items,
                          const std::string& label) {
    for (const ArchiveItem& item : items) {
      if (item.label == label) return &item;
    }
    return nullptr;
  }

  std::string live_, pop_;
};

TEST_F(RestoreItemsWin, FolderAndBookBackBesideNewMail) {
  // The profile as the archive holds it; the expected bytes of every restored file are taken from
  // here.
  const Tree archived = ReadTree(live_);
  Backup();
  if (HasFatalFailure()) return;

  ArchiveReading reading =
      ReadArchive(ports_.platform, Archive(), std::nullopt, work_);
  ASSERT_TRUE(reading.succeeded()) << reading.archiver.exit_code;
  ASSERT_EQ(reading.profiles.size(), 1u);
  const ArchiveProfile& profile = reading.profiles[0];
  EXPECT_EQ(profile.label, "default-release");
  const ArchiveItem* account = Find(profile.accounts, "ann@example.com");
  ASSERT_NE(account, nullptr);
  const ArchiveItem* folder = Find(account->children, "Projekte");
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->children.size(), 1u);
  EXPECT_EQ(folder->children[0].label, "R\xC3\xA4ume");
  const ArchiveItem* book = Find(profile.books, "Familie");
  ASSERT_NE(book, nullptr);

  // Since the backup: the folder and the book's file are deleted, and new
  // mail has come into Inbox.
  const std::string local = live_ + "\\Mail\\Local Folders";
  RemoveTree(pop_ + "\\Projekte.sbd");
  ASSERT_TRUE(DeleteFileW(W(pop_ + "\\Projekte").c_str()));
  ASSERT_TRUE(DeleteFileW(W(pop_ + "\\Projekte.msf").c_str()));
  ASSERT_TRUE(DeleteFileW(W(live_ + "\\abook-1.sqlite").c_str()));
  std::string inbox;
  ASSERT_TRUE(ReadBytes(local + "\\Inbox", &inbox));
  inbox += "From - new\r\nSubject: today\r\n\r\narrived today\r\n";
  ASSERT_TRUE(WriteBytes(local + "\\Inbox", inbox));
  // The profile after the day's changes. Any path found after the restore but not in here was
  // added by the restore.
  const Tree before = ReadTree(live_);

  ItemsChoice choice;
  choice.archive = Archive();
  choice.day = reading.day;
  choice.profile = LiveProfileOf(profile, profile_);
  choice.folders = {*folder};
  choice.books = {*book};
  const ItemsOutcome outcome =
      RestoreItems(ports_.platform, app_.strings, choice);
  ASSERT_TRUE(outcome.succeeded())
      << static_cast<int>(outcome.failure) << " " << outcome.path;
  // The restored mail goes into a new Local Folders folder named for the archive's day, never back
  // into the account.
  EXPECT_EQ(outcome.folder, "Restored " + reading.day);

  const Tree after = ReadTree(live_);
  const std::string restored = "\\Mail\\Local Folders\\Restored " + reading.day;
  const Tree expected_new = {
      {restored, ""},
      {restored + ".sbd", "<folder>"},
      {restored + ".sbd\\Projekte",
       archived.at("\\Mail\\pop.example.com\\Projekte")},
      {restored + ".sbd\\Projekte.msf",
       archived.at("\\Mail\\pop.example.com\\Projekte.msf")},
      {restored + ".sbd\\Projekte.sbd", "<folder>"},
      {restored + ".sbd\\Projekte.sbd\\R\xC3\xA4ume",
       archived.at("\\Mail\\pop.example.com\\Projekte.sbd\\R\xC3\xA4ume")},
      {restored + ".sbd\\Projekte.sbd\\R\xC3\xA4ume.msf",
       archived.at("\\Mail\\pop.example.com\\Projekte.sbd\\R\xC3\xA4ume.msf")},
      // prefs.js still names abook-1.sqlite for the lost book.
      {"\\abook-2.sqlite", archived.at("\\abook-1.sqlite")},
  };
  Tree added;
  // Every path present before the restore must keep its bytes, and only new paths are collected.
  // prefs.js is left out here because its appended lines are checked on their own below.
  for (const auto& [path, bytes] : after) {
    if (path == "\\prefs.js") continue;
    const auto was = before.find(path);
    if (was == before.end()) {
      added[path] = bytes;
    } else {
      EXPECT_EQ(was->second, bytes) << "changed: " << path;
    }
  }
  // The restore deletes nothing, so the new mail that came in since the backup survives.
  for (const auto& [path, bytes] : before) {
    EXPECT_TRUE(after.count(path)) << "gone: " << path;
  }
  EXPECT_EQ(Differences(added, expected_new), "");
  EXPECT_NE(after.at("\\Mail\\Local Folders\\Inbox").find("arrived today"),
            std::string::npos);
  const std::string& old_prefs = before.at("\\prefs.js");
  const std::string& prefs = after.at("\\prefs.js");
  // The old prefs.js text must stay as it was at the start of the file; the restore may only
  // append after it.
  ASSERT_EQ(prefs.compare(0, old_prefs.size(), old_prefs), 0);
  EXPECT_EQ(prefs.substr(old_prefs.size()),
            "user_pref(\"ldap_2.servers.restored1.description\", \"Familie "
            "(restored " +
                reading.day +
                ")\");\n"
                "user_pref(\"ldap_2.servers.restored1.dirType\", 101);\n"
                "user_pref(\"ldap_2.servers.restored1.filename\", "
                "\"abook-2.sqlite\");\n");
  // No folder of the restore or of the reading is left behind.
  for (const auto& [path, bytes] : ReadTree(profile_ + "\\Profiles")) {
    // Every entry under Profiles must lie in the profile's own folder. A staging or reading folder
    // left beside it would fail here.
    EXPECT_EQ(path.rfind(kProfileDir + 9, 0), 0u) << path;
  }
  for (const auto& [path, bytes] : ReadTree(work_)) {
    // No temporary folder of the restore may stay in the work folder.
    EXPECT_EQ(path.find("qv-items-"), std::string::npos) << path;
  }
}

// A differential archive holds only what changed since its full archive:
// its tree is read over the full one's, a folder unchanged since comes out
// of the full archive, one that changed out of the differential one, and a
// folder deleted before the differential backup is not offered.
TEST_F(RestoreItemsWin, ItemsOfADifferentialArchiveComeFromItsChain) {
  // The settings are written before the first backup, so both backups of this test run with them.
  ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs",
                         "\xEF\xBB\xBF\r\nCompression = 1\r\nReopenTB = "
                         "0\r\nFullEvery = 7\r\n"));
  Backup();
  if (HasFatalFailure()) return;
  // The full archive as if made yesterday, so that today's builds on it.
  const std::string yesterday = Yesterday();
  const std::string backups = work_ + "\\backups\\";
  // Renaming the archive to yesterday's name makes it the full archive that today's backup builds
  // on. The second archive's name then carries _diff_ and yesterday's day.
  ASSERT_TRUE(MoveFileW(W(Archive()).c_str(),
                        W(backups + ArchiveName("QV-PC", "tester", yesterday))
                            .c_str()));
  // The profile as the full archive holds it, taken before the day's changes.
  const Tree at_full = ReadTree(live_);
  // The day's change: new mail in the account's Inbox, the Local Folders'
  // Inbox gone.
  std::string inbox = at_full.at("\\Mail\\pop.example.com\\Inbox");
  inbox += "From - y\r\nSubject: new\r\n\r\nsince the full backup\r\n";
  ASSERT_TRUE(WriteBytes(pop_ + "\\Inbox", inbox));
  const std::string local = live_ + "\\Mail\\Local Folders";
  ASSERT_TRUE(DeleteFileW(W(local + "\\Inbox").c_str()));
  // Its result is not checked; the Local Folders' Inbox is what has to be gone.
  DeleteFileW(W(local + "\\Inbox.msf").c_str());
  Backup();
  if (HasFatalFailure()) return;
  const std::string differential = backups + "Quillvault_QV-PC_tester_" +
                                   Today() + "_diff_" + yesterday + ".7z";
  ASSERT_TRUE(Exists(differential));

  ArchiveReading reading =
      ReadArchive(ports_.platform, differential, std::nullopt, work_);
  ASSERT_TRUE(reading.succeeded()) << reading.archiver.exit_code;
  // base names the full archive the differential one builds on. It is passed on in the choice so
  // that unchanged items can be taken from it.
  EXPECT_EQ(reading.base, backups + ArchiveName("QV-PC", "tester", yesterday));
  EXPECT_EQ(reading.day.size(), 10u);
  EXPECT_EQ(reading.day.substr(8), Today().substr(6)) << reading.day;
  ASSERT_EQ(reading.profiles.size(), 1u);
  const ArchiveProfile& profile = reading.profiles[0];
  const ArchiveItem* account = Find(profile.accounts, "ann@example.com");
  ASSERT_NE(account, nullptr);
  const ArchiveItem* unchanged = Find(account->children, "Projekte");
  // Inbox changed after the full backup, so its copy must come from the differential archive.
  const ArchiveItem* changed = Find(account->children, "Inbox");
  ASSERT_NE(unchanged, nullptr) << "from the full archive";
  ASSERT_NE(changed, nullptr);
  const ArchiveItem* local_folders = Find(profile.accounts, "Local Folders");
  ASSERT_NE(local_folders, nullptr);
  EXPECT_EQ(Find(local_folders->children, "Inbox"), nullptr)
      << "deleted before the differential backup";

  ItemsChoice choice;
  choice.archive = differential;
  choice.base = reading.base;
  choice.day = reading.day;
  choice.profile = LiveProfileOf(profile, profile_);
  // One folder from each archive in the same restore, so both archives of the chain are read.
  choice.folders = {*unchanged, *changed};
  const ItemsOutcome outcome =
      RestoreItems(ports_.platform, app_.strings, choice);
  ASSERT_TRUE(outcome.succeeded())
      << static_cast<int>(outcome.failure) << " " << outcome.path;
  const std::string restored =
      live_ + "\\Mail\\Local Folders\\" + outcome.folder + ".sbd\\";
  std::string bytes;
  ASSERT_TRUE(ReadBytes(restored + "Inbox", &bytes));
  // The Inbox comes back with the mail added after the full backup, which only the differential
  // archive holds.
  EXPECT_EQ(bytes, inbox);
  ASSERT_TRUE(ReadBytes(restored + "Projekte.sbd\\R\xC3\xA4ume", &bytes));
  // Räume was unchanged since the full backup, so its bytes come from the full archive.
  EXPECT_EQ(bytes, at_full.at("\\Mail\\pop.example.com\\Projekte.sbd\\R\xC3\xA4ume"));
}

}  // namespace
}  // namespace qv::e2e
