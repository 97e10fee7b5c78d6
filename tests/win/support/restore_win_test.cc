// The backup and the restore jobs in this process under Wine, through the
// real Win32 ports with the genuine 7-Zip and the real file system; only the
// window and the message boxes are recording stand-ins. A restore must bring
// back the backed-up profile byte for byte; a restore that cannot succeed
// must leave the profile byte for byte as it was.
#include "e2e_support.h"
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "jobs/interactive_jobs.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"
#include "sample_profile.h"

namespace qv::e2e {
namespace {

class RestoreWin : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = MakeTempFolder("restore-work");
    home_ = MakeTempFolder("restore-home");
    roaming_ = home_ + "\\AppData\\Roaming";
    profile_ = roaming_ + "\\Thunderbird";
    ASSERT_TRUE(MakeFolders(profile_));
    ASSERT_TRUE(MakeFolders(work_ + "\\backups"));
    ASSERT_TRUE(MakeSampleProfile(profile_, {256u << 10, 1u << 20}));
    for (const char* name : {"7z.exe", "7z.dll"}) {
      std::string bytes;
      ASSERT_TRUE(ReadBytes(BuildPath(std::string(QV_PAYLOAD_DIR) + "/" + name),
                            &bytes));
      ASSERT_TRUE(WriteBytes(work_ + "\\" + name, bytes));
    }
    ASSERT_TRUE(
        WriteBytes(work_ + "\\quillvault.prefs",
                   "\xEF\xBB\xBF\r\nCompression = 1\r\nReopenTB = 0\r\n"));
    ASSERT_TRUE(SetCurrentDirectoryW(W(work_).c_str()));
    SetEnvironmentVariableW(L"USERPROFILE", W(home_).c_str());
    SetEnvironmentVariableW(L"COMPUTERNAME", L"QV-PC");
    SetEnvironmentVariableW(L"USERNAME", L"tester");

    app_.strings.BuildDefaults();
    app_.backup_folder_path = work_ + "\\backups\\";
    app_.profile_folder_path = profile_;
    // The archiver's end is what the backup waits for; a drain ends with no
    // event.
    gui_.on_wait = [this](uint32_t, Program* program) {
      if (program == nullptr) return;
      program->WaitForExit();
      Event ended;
      ended.kind = EventKind::kProgramEnded;
      gui_.events.push_back(ended);
    };
    gui_.on_dry = [this] { gui_.events.push_back(Event{}); };
  }
  void TearDown() override {
    SetCurrentDirectoryW(W(home_ + "\\..").c_str());
    RemoveTree(work_);
    RemoveTree(home_);
  }

  std::string Archive() const {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char date[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
    return work_ + "\\backups\\Quillvault_QV-PC_tester_" + date + ".7z";
  }
  std::string LastLogLine() const {
    std::string log;
    ReadBytes(work_ + "\\Backup.log", &log);
    if (log.size() < 2) return "";
    const size_t start = log.rfind("\r\n", log.size() - 3);
    return log.substr(start == std::string::npos ? 0 : start + 2);
  }
  std::string LastBox() const {
    if (dialogs_.boxes.empty()) return "";
    return dialogs_.boxes.back().title + ": " + dialogs_.boxes.back().text;
  }
  void Backup() {
    RunBackup(app_, gui_);
    ASSERT_EQ(LastLogLine().rfind("Database backup successfully saved", 0), 0u)
        << LastLogLine();
  }
  void Restore(const std::string& archive) {
    gui_.file_answers = {archive};
    RunRestore(app_, gui_);
  }

  std::string work_, home_, roaming_, profile_;
  Win32Environment env_;
  Win32Clock clock_;
  Win32Text text_;
  Win32FileSystem fs_;
  Win32Launcher launcher_;
  Win32ProcessList processes_;
  Win32WindowList windows_;
  FakeDialogs dialogs_;
  Win32System system_;
  Platform platform_{env_,       clock_,   text_,    fs_,    launcher_,
                     processes_, windows_, dialogs_, system_};
  AppState app_{platform_};
  FakeGui gui_;
};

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
      {Archive(), "\"" + inbox + "\" is in use by another program", true},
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

}  // namespace
}  // namespace qv::e2e
