// Unattended backups by the real quillvault.exe under Wine, with the genuine
// 7-Zip it deploys. The archives that should be good are checked afterwards,
// independently, by verify-archives.sh with Debian's 7-Zip.
#include "e2e_support.h"
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "sample_profile.h"

namespace qv::e2e {
namespace {

const char kStamp[] = " \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n";

class BackupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name =
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = BuildPath(QV_E2E_OUT) + "\\" + name;
    RemoveTree(root_);
    work_ = root_ + "\\app";
    home_ = root_ + "\\home";
    profile_ = home_ + "\\AppData\\Roaming\\Thunderbird";
    ASSERT_TRUE(MakeFolders(work_));
    ASSERT_TRUE(MakeFolders(profile_));
  }
  void TearDown() override { RemoveTree(work_); }

  void Settings(const std::string& folder, int level, int reopen) {
    ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs",
                           SettingsText({{"BkUpDir", folder},
                                         {"Compression", std::to_string(level)},
                                         {"ReopenTB", std::to_string(reopen)},
                                         {"Language", "1"}})));
  }
  RunResult Backup(const std::string& parameters = "/b") {
    RunRequest request;
    request.program = BuildPath(QV_BIN_DIR "/quillvault.exe");
    request.parameters = parameters;
    request.folder = work_;
    request.set_env = {{"USERPROFILE", home_},
                       {"COMPUTERNAME", "QV-TEST-PC"},
                       {"USERNAME", user_}};
    RunResult r = RunProgram(request);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    return r;
  }
  std::string Log() { return LogText(work_ + "\\Backup.log"); }
  std::string ArchiveName() const {
    return e2e::ArchiveName("QV-TEST-PC", user_);
  }
  void ExpectGoodArchivesChecked() {
    ASSERT_TRUE(WriteBytes(root_ + "\\verify", ""));
  }

  std::string root_, work_, home_, profile_;
  std::string user_ = "tester";
};

TEST_F(BackupE2E, MakesTheNamedArchiveLogsSuccessAndReplacesItTheSameDay) {
  ASSERT_TRUE(MakeSampleProfile(profile_));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 5, 0);

  RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  const std::string line =
      "Database backup successfully saved to \"" + backups + "\"";
  EXPECT_TRUE(std::regex_match(
      Log(),
      std::regex(std::regex_replace(line, std::regex(R"([\\^$.|?*+()\[\]{}])"),
                                    R"(\$&)") +
                 kStamp)))
      << Log();

  // The same day again: a fresh archive of the profile as it is now replaces
  // the day's; verify-archives.sh finds the deleted file gone from it.
  ASSERT_TRUE(WriteBytes(
      profile_ + "\\Profiles\\k3x9a1.default-release\\new-today.txt", "later"));
  ASSERT_TRUE(DeleteFileW(
      W(profile_ + "\\Profiles\\k3x9a1.default-release\\prefs.js").c_str()));
  r = Backup();
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  const std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  ExpectGoodArchivesChecked();
}

TEST_F(BackupE2E, BackupFolderWithABlank) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 1u << 20}));
  const std::string backups = root_ + "\\backups\\My Backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 0);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  EXPECT_NE(Log().find("\"" + backups + "\""), std::string::npos) << Log();
  ExpectGoodArchivesChecked();
}

// 7-Zip splits its command line at blanks outside quotes: unquoted, a user
// "John Smith" made it add "Smith\AppData\..." to an archive named up to
// "John", fail with exit code 1 and leave a 32-byte empty archive.
TEST_F(BackupE2E, BlanksInTheUserNameAndTheProfilePath) {
  user_ = "John Smith";
  RemoveTree(home_ + "\\AppData");  // the profile lives in the user's folder
  home_ = root_ + "\\home\\John Smith";
  profile_ = home_ + "\\AppData\\Roaming\\Thunderbird";
  ASSERT_TRUE(MakeFolders(profile_));
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 1u << 20}));
  for (const std::string folder : {"\\backups\\", "\\backups\\My Backups\\"}) {
    SCOPED_TRACE(folder);
    const std::string backups = root_ + folder;
    ASSERT_TRUE(MakeFolders(backups));
    Settings(backups, 1, 0);
    const RunResult r = Backup();
    EXPECT_EQ(r.exit_code, 0u) << Log();
    EXPECT_TRUE(r.boxes.empty());
    std::vector<std::string> made = ListFolder(backups);
    made.erase(std::remove(made.begin(), made.end(), "My Backups"), made.end());
    EXPECT_EQ(made, std::vector<std::string>{ArchiveName()});
    std::string archive;
    ASSERT_TRUE(ReadBytes(backups + ArchiveName(), &archive));
    EXPECT_GT(archive.size(), 64u << 10) << "no profile in the archive";
  }
  EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
  ExpectGoodArchivesChecked();
}

TEST_F(BackupE2E, RunningClientIsEndedAndRestartedWithReopenTB) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 1u << 20}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 1);
  // The stand-in client under the name the job restarts, found in the
  // current folder. It holds its inbox without sharing: had the archiver
  // run before the client was ended, it could not have read the inbox and
  // would have failed.
  ASSERT_TRUE(CopyFileW(W(BuildPath(QV_FAKE_MAIL)).c_str(),
                        W(work_ + "\\thunderbird.exe").c_str(), FALSE));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::string inbox =
      profile_ +
      "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders\\Inbox";
  std::wstring command =
      L"\"" + W(work_) +
      L"\\thunderbird.exe\" \"Inbox - Mozilla Thunderbird\" 120000 \"" +
      W(inbox) + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                             0, nullptr, W(work_).c_str(), &si, &pi));
  // Wait for its window, which is what the job looks for.
  for (int i = 0;
       i < 100 &&
       FindWindowW(nullptr, L"Inbox - Mozilla Thunderbird") == nullptr;
       ++i) {
    Sleep(100);
  }
  ASSERT_NE(FindWindowW(nullptr, L"Inbox - Mozilla Thunderbird"), nullptr);
  std::string unreadable;
  ASSERT_FALSE(ReadBytes(inbox, &unreadable))
      << "the stand-in does not hold its inbox";

  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u) << Log();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0)
      << "the client was not ended";
  const std::vector<DWORD> now = ProcessesNamed(L"thunderbird.exe");
  EXPECT_EQ(now.size(), 1u) << "the client was not started again";
  if (!now.empty()) {
    EXPECT_NE(now[0], pi.dwProcessId);
  }
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  // 7-Zip read a snapshot, which is gone again.
  EXPECT_EQ(ListFolder(home_ + "\\AppData\\Roaming"),
            std::vector<std::string>{"Thunderbird"});
  EXPECT_EQ(Log().find("snapshot"), std::string::npos) << Log();
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EndProcesses(ProcessesNamed(L"thunderbird.exe"));
  ExpectGoodArchivesChecked();
}

// A window of another program with "Thunderbird" in its title (an editor
// with a note about it) is not the mail client: it is neither ended nor is a
// client started afterwards, even with ReopenTB 1.
TEST_F(BackupE2E, EditorNamedAfterTheClientIsLeftAlone) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {16u << 10, 16u << 10}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 1);
  ASSERT_TRUE(CopyFileW(W(BuildPath(QV_FAKE_MAIL)).c_str(),
                        W(work_ + "\\notepad.exe").c_str(), FALSE));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const wchar_t kTitle[] = L"Thunderbird notes.txt - Notepad";
  std::wstring command = L"\"" + W(work_) + L"\\notepad.exe\" \"" +
                         std::wstring(kTitle) + L"\" 120000";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                             0, nullptr, W(work_).c_str(), &si, &pi));
  for (int i = 0; i < 100 && FindWindowW(nullptr, kTitle) == nullptr; ++i) {
    Sleep(100);
  }
  ASSERT_NE(FindWindowW(nullptr, kTitle), nullptr);

  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u) << Log();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the editor was ended";
  EXPECT_TRUE(ProcessesNamed(L"thunderbird.exe").empty())
      << "a client was started that never ran";
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ExpectGoodArchivesChecked();
}

// Profiles that profiles.ini lists outside the Thunderbird folder: one by a
// relative path that climbs out, one by an absolute path with blanks and
// Cyrillic letters, one whose folder is gone. verify-archives.sh finds each
// existing one under Profiles-elsewhere, without its cache2.
TEST_F(BackupE2E, ProfilesKeptElsewhereGoIntoTheSameArchive) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {16u << 10, 16u << 10}));
  const std::string work =
      root_ + "\\elsewhere\\\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0\\work profile";
  const std::string local = home_ + "\\AppData\\Local\\Mail Store\\main";
  for (const std::string& place : {work, local}) {
    ASSERT_TRUE(MakeFolders(place + "\\cache2"));
    ASSERT_TRUE(MakeSampleProfile(place, {16u << 10, 16u << 10}));
    ASSERT_TRUE(WriteBytes(place + "\\cache2\\A1", "cached"));
  }
  ASSERT_TRUE(WriteBytes(
      profile_ + "\\profiles.ini",
      "[Profile1]\r\nName=work\r\nIsRelative=0\r\nPath=" + work +
          "\r\n\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/"
          "k3x9a1.default-release\r\nDefault=1\r\n\r\n[Profile2]\r\nName=gone"
          "\r\nIsRelative=0\r\nPath=" + root_ + "\\elsewhere\\gone\r\n\r\n"
          "[Profile3]\r\nName=near\r\nIsRelative=1\r\nPath=../../Local/"
          "Mail Store/main\r\n"));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 0);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u) << Log();
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  const std::string log = Log();
  const size_t warning = log.find("The profile folder \"" + root_ +
                                  "\\elsewhere\\gone\" listed in profiles.ini "
                                  "does not exist; it is not in the backup.");
  EXPECT_NE(warning, std::string::npos) << log;
  EXPECT_LT(warning, log.find("Database backup successfully saved")) << log;
  // Number, then the folder below the case's folder, for the check.
  ASSERT_TRUE(WriteBytes(root_ + "\\verify-elsewhere",
                         "1 elsewhere/\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0"
                         "/work profile\n2 home/AppData/Local/Mail Store/main\n"));
  ExpectGoodArchivesChecked();
}

TEST_F(BackupE2E, GermanLocaleWritesGermanLogTextAndStoresLanguage) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 1u << 20}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  ASSERT_TRUE(MakeFolders(work_ + "\\Lang"));
  std::string german;
  ASSERT_TRUE(ReadBytes(BuildPath(QV_SOURCE_DIR "/lang/german.lng"), &german));
  ASSERT_TRUE(WriteBytes(work_ + "\\Lang\\german.lng", german));
  Settings(backups, 1, 0);
  // Runs with LANG=de_DE.UTF-8 (see CMakeLists.txt).
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(Log().rfind("Datenbanksicherung erfolgreich gespeichert in \"" +
                            backups + "\"",
                        0),
            0u)
      << Log();
  std::string prefs;
  ASSERT_TRUE(ReadBytes(work_ + "\\quillvault.prefs", &prefs));
  EXPECT_NE(prefs.find("\r\nLanguage = 2\r\n"), std::string::npos) << prefs;
}

// Each failure must show up as one: no success line, a failure line naming
// the archive, an error box and a non-zero exit code for the scheduler.
void ExpectFailure(const RunResult& r, const std::string& log,
                   const std::string& archive, const std::string& detail) {
  EXPECT_NE(r.exit_code, 0u);
  EXPECT_EQ(log.find("successfully"), std::string::npos) << log;
  EXPECT_NE(log.find("\"" + archive + "\""), std::string::npos) << log;
  EXPECT_NE(log.find(detail), std::string::npos) << log;
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].title, "Error");
  EXPECT_NE(r.boxes[0].text.find(detail), std::string::npos) << r.boxes[0].text;
}

TEST_F(BackupE2E, UnwritableBackupFolderIsAFailure) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  // A "folder" that is really a file: nothing can be created inside it.
  ASSERT_TRUE(WriteBytes(work_ + "\\blocker", "x"));
  const std::string backups = work_ + "\\blocker\\";
  Settings(backups, 1, 0);
  const RunResult r = Backup();
  ExpectFailure(r, Log(), backups + ArchiveName(), "exit code");
}

// A backup folder on a drive letter that names no drive (a USB disk not
// plugged in) fails with its own code and words, and the history records
// the run with them.
TEST_F(BackupE2E, UnpluggedDriveHasItsOwnReasonAndCode) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  ASSERT_EQ(GetFileAttributesW(L"Q:\\"), INVALID_FILE_ATTRIBUTES);
  Settings("Q:\\Backups\\", 1, 0);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 21u);
  const std::string words =
      "the backup folder \"Q:\\Backups\\\" cannot be reached";
  EXPECT_NE(Log().find(words), std::string::npos) << Log();
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_NE(r.boxes[0].text.find(words), std::string::npos) << r.boxes[0].text;
  std::string history;
  ASSERT_TRUE(ReadBytes(work_ + "\\Backup.history", &history));
  EXPECT_NE(history.find("\tscheduled\tfailed\t21\t"), std::string::npos)
      << history;
  EXPECT_NE(history.find(words), std::string::npos) << history;
}

// Two scheduled runs at the same moment: each appends its own whole line.
TEST_F(BackupE2E, TwoRunsAtOnceLeaveAReadableHistoryOfBoth) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 256u << 10}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 0);
  RunResult other;
  std::thread second([&] { other = Backup(); });
  const RunResult first = Backup();
  second.join();
  std::string history;
  ASSERT_TRUE(ReadBytes(work_ + "\\Backup.history", &history));
  const std::regex line(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\t"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\tscheduled\\t"
      "(done\\t0|failed\\t\\d+)\\t[^\\t\\r\\n]*\\t\\d+\\t\\d+\\t[^\\t\\r\\n]*\\r\\n");
  std::smatch m;
  std::string rest = history;
  int lines = 0;
  while (std::regex_search(rest, m, line,
                           std::regex_constants::match_continuous)) {
    ++lines;
    rest = m.suffix();
  }
  EXPECT_EQ(lines, 2) << history;
  EXPECT_TRUE(rest.empty()) << history;
  // At least one of the two made the day's archive.
  EXPECT_TRUE(first.exit_code == 0 || other.exit_code == 0);
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
}

// /verify tests every archive of this computer and user with the genuine
// 7-Zip: one with a flipped byte is named damaged and the run ends with
// 7-Zip's code, the good ones are named good, and none is moved.
TEST_F(BackupE2E, VerifyNamesTheDamagedArchiveAndLeavesEveryOneInPlace) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 256u << 10}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 5, 0);
  ASSERT_EQ(Backup().exit_code, 0u);
  std::string good;
  ASSERT_TRUE(ReadBytes(backups + ArchiveName(), &good));
  const std::string older = "Quillvault_QV-TEST-PC_" + user_ + "_20240102.7z";
  const std::string oldest = "Quillvault_QV-TEST-PC_" + user_ + "_20240101.7z";
  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
  ASSERT_TRUE(WriteBytes(backups + older, flipped));
  ASSERT_TRUE(WriteBytes(backups + oldest, good));

  const RunResult r = Backup("/verify");
  EXPECT_EQ(r.exit_code, 2u) << Log();
  const std::string log = Log();
  for (const std::string& name : {ArchiveName(), oldest}) {
    EXPECT_NE(log.find("The backup \"" + name + "\" is good."), std::string::npos)
        << log;
  }
  EXPECT_NE(log.find("The backup \"" + older + "\" is damaged: it failed 7-Zip's test (exit code 2)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Backups verified: 2 of 3 are good."), std::string::npos) << log;
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_NE(r.boxes[0].text.find(older), std::string::npos) << r.boxes[0].text;
  std::string after;
  ASSERT_TRUE(ReadBytes(backups + older, &after));
  EXPECT_EQ(after, flipped);
  EXPECT_EQ(ListFolder(backups).size(), 3u);
}

TEST_F(BackupE2E, FailingArchiverIsAFailure) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  ASSERT_TRUE(CopyFileW(W(BuildPath(QV_FAILING_ARCHIVER)).c_str(),
                        W(work_ + "\\7z.exe").c_str(), FALSE));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 0);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 2u);
  ExpectFailure(r, Log(), backups + ArchiveName(), "exit code 2");
  EXPECT_TRUE(ListFolder(backups).empty());
}

TEST_F(BackupE2E, ArchiverThatCannotStartIsAFailure) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  ASSERT_TRUE(WriteBytes(work_ + "\\7z.exe", "this is not a program"));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 0);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 9009u);
  ExpectFailure(r, Log(), backups + ArchiveName(), "could not be started");
}

// A file another program holds open on the day's second backup: 7-Zip cannot
// read it, and the day's earlier archive stays byte for byte, with nothing
// of the attempt beside it.
TEST_F(BackupE2E, HeldFileOnTheSecondBackupKeepsTheEarlierArchive) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {64u << 10, 64u << 10}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 1, 0);
  ASSERT_EQ(Backup().exit_code, 0u);
  std::string earlier;
  ASSERT_TRUE(ReadBytes(backups + ArchiveName(), &earlier));

  const std::string held_path =
      profile_ + "\\Profiles\\k3x9a1.default-release\\prefs.js";
  const HANDLE held = CreateFileW(W(held_path).c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult r = Backup();
  CloseHandle(held);
  EXPECT_NE(r.exit_code, 0u);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(Log().find("successfully", Log().find('\n')), std::string::npos)
      << Log();
  std::string after;
  ASSERT_TRUE(ReadBytes(backups + ArchiveName(), &after));
  EXPECT_TRUE(after == earlier);
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  ExpectGoodArchivesChecked();
}

// Archives never go inside the profile: a stored Backup folder there is
// refused before anything is written, with the reason in the log and box.
TEST_F(BackupE2E, BackupFolderInsideTheProfileIsRefused) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  const std::string inside = profile_ + "\\Backups\\";
  ASSERT_TRUE(MakeFolders(inside));
  Settings(inside, 0, 0);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 1u);
  EXPECT_NE(Log().find("lies inside the Thunderbird folder"), std::string::npos)
      << Log();
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_TRUE(ListFolder(inside).empty());
}

// A profile without profiles.ini is no profile: the run fails, and retention,
// which runs only after a real success, keeps the last good archive.
TEST_F(BackupE2E, ProfileWithoutProfilesIniIsAFailureAndKeepsTheLastArchive) {
  ASSERT_TRUE(WriteBytes(profile_ + "\\stray.txt", "not a profile"));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  const std::string older = e2e::ArchiveName("QV-TEST-PC", user_, "20200101");
  ASSERT_TRUE(WriteBytes(backups + older, "the last good archive"));
  ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs",
                         SettingsText({{"BkUpDir", backups},
                                       {"Compression", "0"},
                                       {"KeepBackups", "1"},
                                       {"Language", "1"}})));
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 1u);
  EXPECT_NE(Log().find("holds no Thunderbird profile"), std::string::npos)
      << Log();
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{older});
}

// A hand-edited BkUpDir without its trailing backslash names the folder: the
// archive goes into it, not beside it, and the log names it.
TEST_F(BackupE2E, BackupFolderWithoutItsBackslash) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  const std::string backups = root_ + "\\backups";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 0, 0);
  EXPECT_EQ(Backup().exit_code, 0u);
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  EXPECT_NE(Log().find("saved to \"" + backups + "\\\""), std::string::npos)
      << Log();
  ExpectGoodArchivesChecked();
}

// A password-protected archive under today's name no longer stops the run:
// 7-Zip never touches it but to replace it with the fresh one.
TEST_F(BackupE2E, PasswordArchiveUnderTodaysNameDoesNotHang) {
  ASSERT_TRUE(MakeSampleProfile(profile_, {4096, 4096}));
  const std::string backups = root_ + "\\backups\\";
  ASSERT_TRUE(MakeFolders(backups));
  Settings(backups, 0, 0);
  ASSERT_EQ(Backup().exit_code, 0u);  // deploys 7-Zip into work_
  ASSERT_TRUE(DeleteFileW(W(backups + ArchiveName()).c_str()));
  RunRequest make;
  make.program = work_ + "\\7z.exe";
  make.parameters = "a -pSecret123 -mhe=on \"" + backups + ArchiveName() +
                    "\" \"" + work_ + "\\quillvault.prefs\"";
  make.folder = work_;
  make.timeout_ms = 60000;
  ASSERT_EQ(RunProgram(make).exit_code, 0u);
  const RunResult r = Backup();
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(ListFolder(backups), std::vector<std::string>{ArchiveName()});
  ExpectGoodArchivesChecked();
}

}  // namespace
}  // namespace qv::e2e
