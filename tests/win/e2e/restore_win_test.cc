// The backup and the restore jobs in this process under Wine, through the
// real Win32 ports with the genuine 7-Zip and the real file system; only the
// window and the message boxes are recording stand-ins. A restore must bring
// back the backed-up profile byte for byte; a restore that cannot succeed
// must leave the profile byte for byte as it was.
#include "jobs_in_process.h"

#include <algorithm>
#include <cstdlib>

#include "jobs/archiver.h"
#include "jobs/restore_journal.h"
#include "platform/win32/win32_util.h"

namespace qv::e2e {
namespace {

using RestoreWin = InProcessJobs;

// What the system says of a file another program holds open, as the
// restore's box quotes it.
std::string SharingViolationWords() {
  return Win32ErrorText(ERROR_SHARING_VIOLATION);
}

TEST_F(RestoreWin, RoundTripGivesBackTheProfileByteForByte) {
  const Tree backed_up = ReadTree(profile_);
  ASSERT_GT(backed_up.size(), 15u);
  Backup();
  const std::string prefs = profile_ + "\\Profiles\\k3x9a1.default-release";
  ASSERT_TRUE(WriteBytes(prefs + "\\prefs.js", "user_pref(\"x\", 1);\n"));
  ASSERT_TRUE(WriteBytes(profile_ + "\\new.txt", "new"));
  ASSERT_TRUE(
      DeleteFileW(W(prefs + "\\Mail\\Local Folders\\Inbox.msf").c_str()));
  ASSERT_TRUE(MakeFolders(profile_ + "\\New Folder"));
  // A read-only file refuses deletion through the check's handle; the old
  // profile must go all the same.
  ASSERT_TRUE(SetFileAttributesW(W(profile_ + "\\new.txt").c_str(),
                                 FILE_ATTRIBUTE_READONLY));

  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree restored = ReadTree(profile_);
  EXPECT_TRUE(restored == backed_up) << Differences(restored, backed_up);
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  EXPECT_EQ(LastLogLine().rfind("Restore Successful. ", 0), 0u);
}

TEST_F(RestoreWin, RestoreThatCannotSucceedLeavesTheProfileAsItWas) {
  Backup();
  std::string good;
  ASSERT_TRUE(ReadBytes(Archive(), &good));
  ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini", "current"));
  const Tree current = ReadTree(profile_);

  std::string corrupt = good;
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 4096; ++i)
    corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  ASSERT_TRUE(WriteBytes(work_ + "\\corrupt.7z", corrupt));
  ASSERT_TRUE(
      WriteBytes(work_ + "\\truncated.7z", good.substr(0, good.size() / 2)));
  ASSERT_TRUE(MakeFolders(work_ + "\\Documents\\letters"));
  ASSERT_TRUE(WriteBytes(work_ + "\\Documents\\letters\\a.txt", "a"));
  RunRequest zip;
  zip.program = work_ + "\\7z.exe";
  zip.parameters = "a -y other.7z Documents";
  zip.folder = work_;
  ASSERT_EQ(RunProgram(zip).exit_code, 0u);
  // Encrypted archives of the profile, names hidden or not: 7-Zip asks for
  // the password, and the empty input it gets ends the question at once.
  for (const char* options : {"-mhe=on", "-mhe=off"}) {
    zip.parameters = std::string("a -y -pSecret123 ") + options +
                     " locked" + options + ".7z \"" + profile_ + "\"";
    ASSERT_EQ(RunProgram(zip).exit_code, 0u);
  }
  const std::string inbox =
      profile_ +
      "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders\\Inbox";

  struct Case {
    std::string archive;
    std::string reason;
    bool hold_inbox;
  } cases[] = {
      {work_ + "\\corrupt.7z", "7-Zip ended with exit code 2", false},
      {work_ + "\\truncated.7z", "7-Zip ended with exit code 2", false},
      {work_ + "\\other.7z", "does not hold a Thunderbird folder", false},
      {work_ + "\\locked-mhe=on.7z", "is protected by a password", false},
      {work_ + "\\locked-mhe=off.7z", "is protected by a password", false},
      {Archive(),
       "\"" + inbox + "\" cannot be replaced: " + SharingViolationWords(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.hold_inbox) {
      held = CreateFileW(W(inbox).c_str(), GENERIC_READ, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    Restore(c.archive);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(LastBox().rfind("Error: ", 0), 0u) << LastBox();
    EXPECT_NE(LastBox().find(c.reason), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("Your Thunderbird data has not been changed."),
              std::string::npos);
    const Tree after = ReadTree(profile_);
    EXPECT_TRUE(after == current) << Differences(after, current);
    EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
    EXPECT_EQ(LastLogLine().rfind(
                  "Restore failed, Thunderbird data not changed: ", 0),
              0u)
        << LastLogLine();
  }
}

// A user folder so deep that the profile's own path is longer than 260
// characters, with the Backup folder beside it just as deep.
class LongPathJobs : public InProcessJobs {
 protected:
  void SetUp() override {
    InProcessJobs::SetUp();
    std::string deep = home_;
    // Each folder name ends in Cyrillic and CJK letters, which the log must
    // keep; the length counts UTF-16 units, as the file functions do.
    for (char c = 'a'; W(deep).size() < 270; ++c) {
      deep += "\\" + std::string(45, c) + "\xD0\x96\xE6\x97\xA5";
    }
    roaming_ = deep + "\\AppData\\Roaming";
    profile_ = roaming_ + "\\Thunderbird";
    ASSERT_GT(W(profile_).size(), 260u);
    ASSERT_TRUE(MakeFolders(profile_));
    ASSERT_TRUE(MakeFolders(deep + "\\Backups"));
    ASSERT_TRUE(MakeSampleProfile(profile_, profile_size_));
    SetEnvironmentVariableW(L"USERPROFILE", W(deep).c_str());
    app_.run.profile_folder = profile_;
    app_.run.settings.bkupdir = deep + "\\Backups\\";
  }
  std::string LongArchive() const {
    const std::vector<std::string> names =
        ListFolder(app_.run.settings.bkupdir);
    return names.size() == 1 ? app_.run.settings.bkupdir + names[0] : "";
  }
};

TEST_F(LongPathJobs, BackupAndRestoreOfAProfilePastMaxPath) {
  const Tree backed_up = ReadTree(profile_);
  ASSERT_GT(backed_up.size(), 15u);
  Backup();
  EXPECT_NE(LogText(work_ + "\\Backup.log")
                .find("\"" + app_.run.settings.bkupdir + "\""),
            std::string::npos);
  const std::string archive = LongArchive();
  ASSERT_GT(W(archive).size(), 260u);
  const std::string mail =
      profile_ + "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders";
  ASSERT_TRUE(DeleteFileW(W(mail + "\\Inbox.msf").c_str()));
  ASSERT_TRUE(WriteBytes(mail + "\\Inbox", "changed"));
  ASSERT_TRUE(MakeFolders(profile_ + "\\New Folder"));

  Restore(archive);
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree restored = ReadTree(profile_);
  EXPECT_TRUE(restored == backed_up) << Differences(restored, backed_up);
  // Neither the replaced profile nor the staging folder stays behind.
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  EXPECT_EQ(LastLogLine().rfind("Restore Successful. ", 0), 0u);

  // A file held open deep in the profile stops the restore, named whole.
  const std::string inbox = mail + "\\Inbox";
  HANDLE held = CreateFileW(W(inbox).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Restore(archive);
  CloseHandle(held);
  EXPECT_NE(LastBox().find("\"" + inbox + "\" cannot be replaced: " +
                           SharingViolationWords()),
            std::string::npos)
      << LastBox();
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  const Tree after = ReadTree(profile_);
  EXPECT_TRUE(after == backed_up) << Differences(after, backed_up);
}

// A maildir profile holds a file per message: far more files than a process
// can keep open at once.
class ManyFilesJobs : public InProcessJobs {
 protected:
  static constexpr int kFolders = 60;
  static constexpr int kPerFolder = 500;

  void SetUp() override {
    InProcessJobs::SetUp();
    maildir_ = profile_ + "\\Profiles\\k3x9a1.default-release\\Mail\\Maildir";
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = maildir_ + "\\cur" + std::to_string(f);
      ASSERT_TRUE(MakeFolders(folder));
      for (int n = 0; n < kPerFolder; ++n) {
        const std::string name = std::to_string(f * kPerFolder + n);
        ASSERT_TRUE(WriteBytes(folder + "\\" + name + ".eml", name));
      }
    }
  }

  std::string maildir_;
};

// The entry of `folder` the system lists last, which a walk of the folder
// reaches after all the others.
std::string LastListed(const std::string& folder) {
  std::string last;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(W(folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return last;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") last = folder + "\\" + U(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return last;
}

TEST_F(ManyFilesJobs, RestoreOfThirtyThousandFilesOrTheOneHeldNamed) {
  const Tree backed_up = ReadTree(profile_);
  ASSERT_GT(backed_up.size(), size_t{kFolders * kPerFolder});
  Backup();
  // Changes the restore must undo, in the first folder and the last.
  const std::string first = maildir_ + "\\cur0\\0.eml";
  const std::string last = LastListed(LastListed(maildir_));
  ASSERT_NE(last, "");
  ASSERT_TRUE(DeleteFileW(W(first).c_str()));
  ASSERT_TRUE(WriteBytes(last, "changed"));
  Tree current = backed_up;
  current.erase(first.substr(profile_.size()));
  current[last.substr(profile_.size())] = "changed";

  // The old profile's files are opened only once the new one is unpacked;
  // a small one keeps the refused restore quick.
  const std::string small = work_ + "\\small";
  ASSERT_TRUE(MakeFolders(small + "\\Thunderbird"));
  ASSERT_TRUE(WriteBytes(small + "\\Thunderbird\\profiles.ini", "[General]"));
  RunRequest zip;
  zip.program = work_ + "\\7z.exe";
  zip.parameters = "a -y small.7z Thunderbird";
  zip.folder = small;
  ASSERT_EQ(RunProgram(zip).exit_code, 0u);
  // Held by another program and met only after all other messages: still
  // found, and named with the system's words.
  HANDLE held = CreateFileW(W(last).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Restore(small + "\\small.7z");
  CloseHandle(held);
  EXPECT_NE(LastBox().find("\"" + last +
                           "\" cannot be replaced: " + SharingViolationWords()),
            std::string::npos)
      << LastBox();
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  const Tree after = ReadTree(profile_);
  EXPECT_TRUE(after == current) << Differences(after, current).substr(0, 2000);

  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree restored = ReadTree(profile_);
  EXPECT_TRUE(restored == backed_up)
      << Differences(restored, backed_up).substr(0, 2000);
  // The old profile is gone whole, the files not held with the others.
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  EXPECT_EQ(LastLogLine().rfind("Restore Successful. ", 0), 0u)
      << LastLogLine();
}

// Profiles that profiles.ini lists outside the Thunderbird folder: one by a
// relative path that climbs out into the user's Local folder, one on another
// drive letter (Z:, where the test run's own folder is) in a path with
// blanks and Cyrillic letters, and one whose folder is gone. Each outside
// profile holds a cache2 folder, which the backup leaves out.
class ElsewhereJobs : public InProcessJobs {
 protected:
  void SetUp() override {
    InProcessJobs::SetUp();
    wchar_t root[1024] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"QV_WINE_ROOT", root, 1024), 0u);
    other_ = BuildPath(U(root)) + "\\elsewhere-" +
             std::to_string(GetCurrentProcessId());
    near_ = home_ + "\\AppData\\Local\\\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0 "
            "home\\main";
    far_ = other_ + "\\\xD0\x94\xD1\x80\xD1\x83\xD0\xB3\xD0\xBE\xD0\xB9 "
           "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA\\work profile";
    for (const std::string& place : {near_, far_}) {
      ASSERT_TRUE(MakeFolders(place));
      ASSERT_TRUE(MakeSampleProfile(place, {64u << 10, 64u << 10}));
      ASSERT_TRUE(MakeFolders(place + "\\cache2\\entries"));
      ASSERT_TRUE(WriteBytes(place + "\\cache2\\entries\\A1", "cached"));
    }
    ASSERT_TRUE(WriteBytes(
        profile_ + "\\profiles.ini",
        "\xEF\xBB\xBF[Install2656FF1E876E9973]\r\nDefault=Profiles/"
        "k3x9a1.default-release\r\nLocked=1\r\n\r\n[Profile2]\r\nName=gone\r\n"
        "IsRelative=0\r\nPath=" + other_ + "\\gone\r\n\r\n[Profile1]\r\n"
        "Name=work\r\nIsRelative=0\r\nPath=" + far_ + "\r\n\r\n[Profile0]\r\n"
        "Name=default-release\r\nIsRelative=1\r\nPath=Profiles/"
        "k3x9a1.default-release\r\nDefault=1\r\n\r\n[Profile3]\r\nName=near\r\n"
        "IsRelative=1\r\nPath=../../Local/\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82"
        "\xD0\xB0 home/main\r\n\r\n[General]\r\nStartWithLastProfile=1\r\n"
        "Version=2\r\n"));
  }
  void TearDown() override {
    RemoveTree(other_);
    InProcessJobs::TearDown();
  }
  // The profile as the archive should hold it: without its cache2.
  static Tree WithoutCache(Tree tree) {
    for (auto it = tree.begin(); it != tree.end();) {
      it = it->first.rfind("\\cache2", 0) == 0 ? tree.erase(it) : std::next(it);
    }
    return tree;
  }
  // Changes a profile the way a day of mail does.
  void Change(const std::string& place) {
    const std::string mail =
        place + "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders";
    ASSERT_TRUE(WriteBytes(mail + "\\Inbox", "changed"));
    ASSERT_TRUE(DeleteFileW(W(mail + "\\Inbox.msf").c_str()));
    ASSERT_TRUE(WriteBytes(place + "\\new.txt", "new"));
  }
  // The names beside a place: only the place itself may stay there.
  std::vector<std::string> Beside(const std::string& place) const {
    return ListFolder(place.substr(0, place.rfind('\\')));
  }
  // The three profiles hold these trees, and nothing of a restore is left
  // beside any of them.
  void ExpectThreeProfiles(const Tree& main, const Tree& near_tree,
                           const Tree& far_tree) {
    const Tree main_after = ReadTree(profile_);
    const Tree near_after = ReadTree(near_);
    const Tree far_after = ReadTree(far_);
    EXPECT_TRUE(main_after == main) << Differences(main_after, main);
    EXPECT_TRUE(near_after == near_tree) << Differences(near_after, near_tree);
    EXPECT_TRUE(far_after == far_tree) << Differences(far_after, far_tree);
    EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
    EXPECT_EQ(Beside(near_), std::vector<std::string>{"main"});
    EXPECT_EQ(Beside(far_), std::vector<std::string>{"work profile"});
  }

  std::string other_, near_, far_;
};

TEST_F(ElsewhereJobs, RoundTripOfThreeProfilesByteForByte) {
  const Tree main = ReadTree(profile_);
  const Tree near_before = WithoutCache(ReadTree(near_));
  const Tree far_before = WithoutCache(ReadTree(far_));
  Backup();
  // The missing folder was a warning line before the success line.
  const std::string log = LogText(work_ + "\\Backup.log");
  EXPECT_NE(log.find("The profile folder \"" + other_ +
                     "\\gone\" listed in profiles.ini does not exist; it is "
                     "not in the backup."),
            std::string::npos)
      << log;
  EXPECT_EQ(ListFolder(work_ + "\\backups"),
            std::vector<std::string>{
                Archive().substr(Archive().rfind('\\') + 1)});

  // The archive's index, read back with the genuine 7-Zip.
  RunRequest x;
  x.program = work_ + "\\7z.exe";
  x.parameters = "x -y -o\"" + work_ + "\\listing\" \"" + Archive() +
                 "\" Profiles-elsewhere\\index.txt";
  x.folder = work_;
  ASSERT_EQ(RunProgram(x).exit_code, 0u);
  std::string index;
  ASSERT_TRUE(ReadBytes(work_ + "\\listing\\Profiles-elsewhere\\index.txt",
                        &index));
  EXPECT_NE(index.find("\r\n1\t" + far_ + "\r\n2\t..\\..\\Local\\"
                       "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0 home\\main\r\n"),
            std::string::npos)
      << index;

  Change(profile_);
  Change(near_);
  // The far profile is gone with the folder above it, as on a new computer.
  RemoveTree(far_.substr(0, far_.rfind('\\')));
  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  ExpectThreeProfiles(main, near_before, far_before);
}

TEST_F(ElsewhereJobs, RestoreFailingHalfWayLeavesAllThreeAsTheyWere) {
  Backup();
  Change(profile_);
  Change(near_);
  Change(far_);
  const Tree main = ReadTree(profile_);
  const Tree near_before = ReadTree(near_);
  const Tree far_before = ReadTree(far_);
  // Another program holds the near profile's folder itself, without sharing
  // its deletion: no file in it is held, so the Thunderbird folder and the
  // far profile (first in the index) have taken their new folders when its
  // rename is refused.
  HANDLE held = CreateFileW(W(near_).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Restore(Archive());
  CloseHandle(held);
  EXPECT_EQ(LastBox(), "Error: The folder \"" + near_ +
                           "\" could not be replaced. Your Thunderbird data "
                           "has not been changed.");
  ExpectThreeProfiles(main, near_before, far_before);
}

TEST_F(ElsewhereJobs, PlaceOnADriveThatIsNotThereChangesNothing) {
  // An archive made elsewhere: its index puts a profile on a drive letter
  // this computer does not have.
  const DWORD drives = GetLogicalDrives();
  char letter = 'Y';
  while (letter > 'D' && (drives & (1u << (letter - 'A')))) --letter;
  const std::string missing = std::string(1, letter) + ":\\Mail\\work";
  const std::string made = work_ + "\\made";
  ASSERT_TRUE(MakeFolders(made + "\\Thunderbird"));
  ASSERT_TRUE(MakeFolders(made + "\\Profiles-elsewhere\\1"));
  ASSERT_TRUE(WriteBytes(made + "\\Thunderbird\\profiles.ini", "other"));
  ASSERT_TRUE(WriteBytes(made + "\\Profiles-elsewhere\\1\\prefs.js", "x"));
  ASSERT_TRUE(WriteBytes(made + "\\Profiles-elsewhere\\index.txt",
                         "1\t" + missing + "\r\n"));
  RunRequest zip;
  zip.program = work_ + "\\7z.exe";
  zip.parameters = "a -y ..\\made.7z Thunderbird Profiles-elsewhere";
  zip.folder = made;
  ASSERT_EQ(RunProgram(zip).exit_code, 0u);
  const Tree main = ReadTree(profile_);
  Restore(work_ + "\\made.7z");
  EXPECT_EQ(LastBox(), "Error: The folder \"" + missing +
                           "\" for a profile from the archive cannot be made. "
                           "Is its drive there? Your Thunderbird data has not "
                           "been changed.");
  const Tree after = ReadTree(profile_);
  EXPECT_TRUE(after == main) << Differences(after, main);
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
}

// ---------------------------------------------------------------------------
// The snapshot a backup compresses when it ended the mail client.

// Sets a file's or folder's three times to one moment in 2019.
bool SetOldTimes(const std::string& path) {
  HANDLE h = CreateFileW(W(path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME t{0x2A3B4C5Du, 0x01D4F000u};
  const bool set = SetFileTime(h, &t, &t, &t) != 0;
  CloseHandle(h);
  return set;
}

// The archive of the snapshot holds what the archive of the profile itself
// holds, entry by entry: names under the top folder Thunderbird, sizes,
// CRCs, times and attributes, of files and folders, empty ones included.
TEST_F(RestoreWin, SnapshotArchiveEqualsTheDirectOneEntryByEntry) {
  const std::string prefs = profile_ + "\\Profiles\\k3x9a1.default-release";
  ASSERT_TRUE(MakeFolders(profile_ + "\\Empty Folder"));
  ASSERT_TRUE(WriteBytes(prefs + "\\hidden.json", "{}"));
  ASSERT_TRUE(WriteBytes(prefs + "\\kept.txt", "read only"));
  ASSERT_TRUE(SetFileAttributesW(W(prefs + "\\hidden.json").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(W(prefs + "\\kept.txt").c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  for (const std::string& path :
       {prefs + "\\kept.txt", profile_ + "\\Empty Folder", prefs, profile_}) {
    ASSERT_TRUE(SetOldTimes(path)) << path;
  }
  const std::string direct = work_ + "\\direct\\";
  ASSERT_TRUE(MakeFolders(direct));

  const JobOutcome snapshot = BackupOfAnEndedClient(work_ + "\\backups\\");
  ASSERT_TRUE(snapshot.done()) << snapshot.reason;
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  EXPECT_EQ(LogText(work_ + "\\Backup.log").find("snapshot"), std::string::npos)
      << LogText(work_ + "\\Backup.log");
  ASSERT_TRUE(BackupOfAnEndedClient(direct, /*client_ended=*/false).done());

  const std::string name = Archive().substr(Archive().rfind('\\') + 1);
  const std::vector<std::string> made = Entries(Archive());
  const std::vector<std::string> expected = Entries(direct + name);
  EXPECT_EQ(made, expected);
  EXPECT_GT(made.size(), 100u);
  EXPECT_NE(std::find(made.begin(), made.end(), "Path = Thunderbird"),
            made.end());
  EXPECT_NE(std::find(made.begin(), made.end(),
                      "Path = Thunderbird\\Empty Folder"),
            made.end());
}

// A file the copy cannot read is no reason to leave it out: the copy stops,
// the log says why, and 7-Zip, reading the profile itself, meets the same
// file and fails the backup.
TEST_F(RestoreWin, FileTheSnapshotCannotReadFailsTheBackup) {
  const std::string inbox = profile_ +
      "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders\\Inbox";
  HANDLE held = CreateFileW(W(inbox).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const JobOutcome outcome = BackupOfAnEndedClient(work_ + "\\backups\\");
  CloseHandle(held);
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  const std::string log = LogText(work_ + "\\Backup.log");
  EXPECT_NE(log.find("the snapshot could not be made, \"" + inbox +
                     "\" could not be copied."),
            std::string::npos)
      << log;
  EXPECT_NE(LastLogLine().find("exit code 1"), std::string::npos)
      << LastLogLine();
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  EXPECT_EQ(ListFolder(work_ + "\\backups"), std::vector<std::string>{});
}

// With profiles elsewhere, a backup that ended the client archives their
// copies from the snapshot, and the archive holds what the direct way's
// holds, entry by entry; only the index and its folder are written anew by
// each backup, so their times differ.
TEST_F(ElsewhereJobs, SnapshotArchiveEqualsTheDirectOneEntryByEntry) {
  auto without_index = [](const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    bool skip = false;
    for (const std::string& line : lines) {
      if (line.rfind("Path = ", 0) == 0) {
        skip = line == "Path = Profiles-elsewhere" ||
               line == "Path = Profiles-elsewhere\\index.txt";
      }
      if (!skip) kept.push_back(line);
    }
    return kept;
  };
  const std::string direct = work_ + "\\direct\\";
  ASSERT_TRUE(MakeFolders(direct));
  const JobOutcome snapshot = BackupOfAnEndedClient(work_ + "\\backups\\");
  ASSERT_TRUE(snapshot.done()) << snapshot.reason;
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
  ASSERT_TRUE(BackupOfAnEndedClient(direct, /*client_ended=*/false).done());
  const std::string name = Archive().substr(Archive().rfind('\\') + 1);
  const std::vector<std::string> made = Entries(Archive());
  for (const char* path :
       {"Path = Profiles-elsewhere\\1\\Profiles",
        "Path = Profiles-elsewhere\\2\\Profiles",
        "Path = Profiles-elsewhere\\index.txt"}) {
    EXPECT_NE(std::find(made.begin(), made.end(), path), made.end()) << path;
  }
  for (const std::string& line : made) {
    EXPECT_EQ(line.find("cache2"), std::string::npos) << line;
  }
  EXPECT_EQ(without_index(made), without_index(Entries(direct + name)));
}

// A restore cut off by a power cut right after the old profile was set
// aside, and one cut off while the old profile was being deleted: the next
// start of the program (here a scheduled backup) puts the old profile back
// whole, or finishes the restore, says so, and leaves nothing beside the
// profile. The restore's steps up to the cut are its own: 7-Zip extracts
// beside the profile, the journal is written, the old profile renamed aside.
TEST_F(RestoreWin, NextStartFinishesARestoreCutOffHalfWay) {
  Backup();
  ASSERT_TRUE(WriteBytes(profile_ + "\\made-after-the-backup.txt", "new"));
  const Tree before = ReadTree(profile_);
  ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs",
                         "\xEF\xBB\xBF\r\nBkUpDir = " + work_ +
                             "\\backups\\\r\nCompression = 1\r\n"));
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "cut while the old profile was deleted"
                        : "cut right after the old profile was set aside");
    const std::string staging = profile_ + ".restore-1";
    ASSERT_TRUE(MakeFolders(staging));
    std::unique_ptr<Program> seven = StartArchiver(
        ports_.launcher,
        "x -o\"" + staging + "\" -y -bso0 \"" + Archive() + "\"");
    ASSERT_NE(seven, nullptr);
    seven->WaitForExit();
    int code = -1;
    ASSERT_TRUE(seven->ExitCode(&code) && code == 0) << code;
    const Tree archived = ReadTree(staging + "\\Thunderbird");
    ASSERT_FALSE(archived.empty());
    RestoreJournal journal;
    journal.placed = placed;
    journal.places = {{profile_, staging + "\\Thunderbird",
                       profile_ + ".replaced-1"}};
    journal.scratch = {staging};
    journal.in_use = staging + "\\" + kRestoreInUse;
    ASSERT_TRUE(WriteJournal(ports_.fs, profile_ + kJournalSuffix, journal));
    ASSERT_TRUE(MoveFileW(W(profile_).c_str(),
                          W(profile_ + ".replaced-1").c_str()));
    if (placed) {
      ASSERT_TRUE(MoveFileW(W(staging + "\\Thunderbird").c_str(),
                            W(profile_).c_str()));
    }

    RunRequest request;
    request.program = BuildPath(QV_BIN_DIR "/quillvault.exe");
    request.parameters = "/b";
    request.folder = work_;
    request.set_env = {{"USERPROFILE", home_},
                       {"COMPUTERNAME", "QV-PC"},
                       {"USERNAME", "tester"}};
    const RunResult r = RunProgram(request);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0u) << LastLogLine();
    EXPECT_TRUE(ReadTree(profile_) == (placed ? archived : before));
    EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
    const std::string said = placed ? "was finished" : "was undone";
    EXPECT_NE(LogText(work_ + "\\Backup.log").find(said), std::string::npos);
    EXPECT_TRUE(std::any_of(r.boxes.begin(), r.boxes.end(),
                            [&](const SeenBox& box) {
                              return box.text.find(said) != std::string::npos;
                            }));
  }
}

// Links below the profile are never followed. A link to a folder above it
// made 7-Zip pack the profile into itself until the disk was full; a link to
// a folder outside would have the restore's removal of the old profile reach
// what it points to. Wine cannot make links, so the fixture made them on the
// other side: Profiles\loop points to the Thunderbird folder, outside to a
// folder beside it that holds a file.
TEST_F(RestoreWin, LinksAreNeitherArchivedNorFollowed) {
  const char* fixture = std::getenv("QV_LINK_FIXTURE");
  if (fixture == nullptr) GTEST_SKIP() << "QV_LINK_FIXTURE names no fixture";
  std::string root = std::string("Z:") + fixture;
  std::replace(root.begin(), root.end(), '/', '\\');
  RemoveTree(home_);  // the sample profile of the set-up is not used
  home_ = root + "\\home";
  roaming_ = home_ + "\\AppData\\Roaming";
  profile_ = roaming_ + "\\Thunderbird";
  app_.run.profile_folder = profile_;
  SetEnvironmentVariableW(L"USERPROFILE", W(home_).c_str());
  const std::string loop = profile_ + "\\Profiles\\loop";
  const std::string outside = profile_ + "\\outside";
  const Tree links = ReadTree(profile_);
  ASSERT_EQ(links.size(), 3u) << "the fixture is used up: run it again";
  ASSERT_EQ(links.at("\\Profiles\\loop"), "<link>");
  ASSERT_EQ(links.at("\\outside"), "<link>");
  ASSERT_TRUE(MakeSampleProfile(profile_, profile_size_));
  Tree backed_up = ReadTree(profile_);
  size_t bytes = 0;
  for (const auto& [path, content] : backed_up) bytes += content.size();
  backed_up.erase("\\Profiles\\loop");
  backed_up.erase("\\outside");

  Backup();
  std::string archive;
  ASSERT_TRUE(ReadBytes(Archive(), &archive));
  EXPECT_LE(archive.size(), bytes);
  const std::string log = LogText(work_ + "\\Backup.log");
  for (const std::string& link : {loop, outside}) {
    EXPECT_NE(log.find("The link \"" + link + "\" is not in the backup"),
              std::string::npos)
        << log;
  }
  const std::vector<std::string> direct = Entries(Archive());
  for (const std::string& entry : direct) {
    EXPECT_EQ(entry.find("loop"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("kept.txt"), std::string::npos) << entry;
  }
  // The snapshot copies no link and gives the same archive.
  const JobOutcome copied = BackupOfAnEndedClient(work_ + "\\copied\\");
  ASSERT_TRUE(copied.done()) << copied.reason;
  const std::string name = Archive().substr(Archive().rfind('\\') + 1);
  EXPECT_EQ(Entries(work_ + "\\copied\\" + name), direct);

  // The old profile goes without the removal reaching through its links.
  ASSERT_TRUE(WriteBytes(profile_ + "\\made-later.txt", "later"));
  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree restored = ReadTree(profile_);
  EXPECT_TRUE(restored == backed_up)
      << Differences(restored, backed_up) << LogText(work_ + "\\Backup.log");
  std::string kept;
  EXPECT_TRUE(ReadBytes(root + "\\outside\\kept.txt", &kept));
  EXPECT_EQ(kept, "not the profile");
}

}  // namespace
}  // namespace qv::e2e
