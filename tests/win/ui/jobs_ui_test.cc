// The backup and the restore of the real program under Wine, started with
// real clicks on its buttons, its boxes and its open-file dialog answered,
// with the genuine 7-Zip it deploys and the real file system. A restore must
// bring back the backed-up profile byte for byte; one that cannot succeed
// must leave the profile byte for byte as it was.
#include "e2e_support.h"
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "sample_profile.h"
#include "ui_driver.h"

namespace qv::ui {
namespace {

using e2e::BuildPath;
using e2e::ProcessesNamed;
using e2e::SeenBox;
using e2e::W;

// Small, so that a lost click fails the test quickly instead of hanging it.
constexpr DWORD kStepTimeoutMs = 60000;
constexpr wchar_t kClientExe[] = L"thunderbird.exe";

// Every stand-in client, also one the program started again: a client left
// running would make the next restore refuse to start. Ended again until
// none is left, as one still starting up may outlive the first try.
void EndClients() {
  WaitFor(
      [] {
        const std::vector<DWORD> pids = ProcessesNamed(kClientExe);
        e2e::EndProcesses(pids, 0, 5000);
        return pids.empty();
      },
      30000);
}

bool ClientWindowShown(const wchar_t* title) {
  const HWND window = FindWindowW(L"QvStandInMailClient", title);
  return window != nullptr && IsWindowVisible(window);
}

class JobsUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeDpiAware(); }
  void SetUp() override {
    EndClients();
    work_ = e2e::MakeTempFolder("jobs-ui-work");
    home_ = e2e::MakeTempFolder("jobs-ui-home");
    roaming_ = home_ + "\\AppData\\Roaming";
    profile_ = roaming_ + "\\Thunderbird";
    backups_ = work_ + "\\backups\\";
    ASSERT_TRUE(e2e::MakeFolders(work_ + "\\Lang"));
    ASSERT_TRUE(e2e::MakeFolders(profile_));
    ASSERT_TRUE(e2e::MakeFolders(backups_));
    ASSERT_TRUE(e2e::MakeSampleProfile(profile_, {256u << 10, 1u << 20}));
  }
  void TearDown() override {
    if (app_ != nullptr) {
      EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
    }
    app_.reset();
    EndClients();
    EXPECT_TRUE(ProcessesNamed(kClientExe).empty())
        << "a client outlived the test";
    e2e::RemoveTree(work_);
    e2e::RemoveTree(home_);
  }

  void Launch(int reopen) {
    ASSERT_TRUE(e2e::WriteBytes(work_ + "\\quillvault.prefs",
                                e2e::FullSettings({{"BkUpDir", backups_},
                                                   {"Compression", "1"},
                                                   {"ReopenTB",
                                                    std::to_string(reopen)}})));
    app_ = std::make_unique<AppUnderTest>();
    ASSERT_TRUE(app_->Start(BuildPath(QV_BIN_DIR "/quillvault.exe"), work_,
                            {{"USERPROFILE", home_},
                             {"COMPUTERNAME", "QV-UI-PC"},
                             {"USERNAME", "tester"}}));
    ASSERT_TRUE(app_->WaitForWindow());
    app_->WaitUntilIdle();
  }

  std::string Archive() const {
    return backups_ + e2e::ArchiveName("QV-UI-PC", "tester");
  }
  std::string Log() const { return e2e::LogText(work_ + "\\Backup.log"); }
  std::string Status() const {
    return app_->StatusText(ControlId(Control::MainStatusBar));
  }

  /// A real click on a button of the window.
  bool Click(Control control) {
    const HWND button = app_->Find(ControlId(control));
    return button != nullptr && ClickControl(button);
  }
  /// Waits for the next box, presses `button` and says what it showed.
  SeenBox Answer(int button) {
    return app_->AnswerNextDialog(button, kStepTimeoutMs);
  }
  /// Enters the archive's full path as the file name in the open-file
  /// dialog and opens it.
  void ChooseFile(const std::string& path) {
    const HWND dialog = app_->WaitForDialog(nullptr, kStepTimeoutMs);
    ASSERT_NE(dialog, nullptr) << "no open-file dialog";
    ASSERT_EQ(e2e::TitleOf(dialog), "Select backup to restore:");
    // The file name is the combo box cmb13 with its edit, or edt1.
    HWND name = GetDlgItem(dialog, 0x47C);
    if (name == nullptr) name = GetDlgItem(dialog, 0x480);
    ASSERT_NE(name, nullptr);
    const std::wstring wide = W(path);
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    const HWND edit = FindWindowExW(name, nullptr, L"Edit", nullptr);
    if (edit != nullptr) {
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    e2e::PressButton(dialog, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kStepTimeoutMs))
        << "the dialog did not take the file";
  }
  /// The whole restore through the window; returns its last box.
  SeenBox Restore(const std::string& archive) {
    EXPECT_TRUE(Click(Control::ButtonRestore));
    const SeenBox question = Answer(IDYES);
    EXPECT_EQ(question.title, "Restore");
    EXPECT_EQ(question.text, "Are you sure you wish to restore from a backup?");
    if (question.title != "Restore") return question;
    ChooseFile(archive);
    if (::testing::Test::HasFatalFailure()) return {"<no dialog>", ""};
    const SeenBox warning = Answer(IDYES);
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_NE(warning.text.find(archive), std::string::npos) << warning.text;
    return Answer(IDOK);
  }
  /// A backup from the button without a client; waits for its log line.
  void BackupNow() {
    ASSERT_TRUE(Click(Control::ButtonCreateBackup));
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("successfully saved") != std::string::npos; },
        kStepTimeoutMs))
        << Log();
    ASSERT_TRUE(WaitFor([&] { return Status() == SavedStatus(); },
                        kStepTimeoutMs))
        << Status();
  }
  std::string SavedStatus() const {
    return "Backup saved: " + Archive().substr(backups_.size());
  }

  /// The stand-in client as "thunderbird.exe" in the program's folder,
  /// where the program finds it to start it again, holding its inbox
  /// without sharing as a running client does.
  void StartClient() {
    ASSERT_TRUE(CopyFileW(W(BuildPath(QV_FAKE_MAIL)).c_str(),
                          W(work_ + "\\thunderbird.exe").c_str(), FALSE));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + W(work_) +
                           L"\\thunderbird.exe\" \"Inbox - Mozilla "
                           L"Thunderbird\" 120000 \"" +
                           W(Inbox()) + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                               0, nullptr, W(work_).c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    client_.reset(pi.hProcess);
    ASSERT_TRUE(WaitFor(
        [] { return ClientWindowShown(L"Inbox - Mozilla Thunderbird"); },
        kStepTimeoutMs));
  }
  std::string Inbox() const {
    return profile_ +
           "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders\\Inbox";
  }
  /// Only the profile itself is left in the restore destination.
  void ExpectNothingBesideTheProfile() {
    EXPECT_EQ(e2e::ListFolder(roaming_),
              std::vector<std::string>{"Thunderbird"});
  }

  struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
  };
  std::string work_, home_, roaming_, profile_, backups_;
  std::unique_ptr<AppUnderTest> app_;
  std::unique_ptr<void, HandleCloser> client_;
};

TEST_F(JobsUiTest, BackupFromTheButtonEndsTheClientAndStartsItAgain) {
  const e2e::Tree backed_up = e2e::ReadTree(profile_);
  Launch(/*reopen=*/1);
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_TRUE(Click(Control::ButtonCreateBackup));
  const SeenBox question = Answer(IDYES);
  EXPECT_EQ(question.title, "Error");
  EXPECT_EQ(question.text,
            "Thunderbird must be closed before backing up. Close it now?");
  // The completion box comes once the archive is made. The client is back
  // already: it was started again as soon as the profile was copied, so the
  // box does not announce a restart.
  const SeenBox done = Answer(IDOK);
  EXPECT_EQ(done.title, "Success");
  EXPECT_EQ(done.text, "Backup Completed");
  EXPECT_EQ(WaitForSingleObject(client_.get(), 0), WAIT_OBJECT_0)
      << "the client was not ended";
  EXPECT_TRUE(WaitFor([] { return ProcessesNamed(kClientExe).size() == 1; },
                      kStepTimeoutMs))
      << "the client was not started again";
  EndClients();

  EXPECT_EQ(
      Log().rfind("Database backup successfully saved to \"" + backups_ + "\"",
                  0),
      0u)
      << Log();
  EXPECT_TRUE(WaitFor([&] { return Status() == SavedStatus(); }, kStepTimeoutMs))
      << Status();
  ASSERT_EQ(e2e::ListFolder(backups_),
            std::vector<std::string>{Archive().substr(backups_.size())});
  std::string archive;
  ASSERT_TRUE(e2e::ReadBytes(Archive(), &archive));
  EXPECT_GT(archive.size(), 32u);
  EXPECT_EQ(archive.substr(0, 6), std::string("7z\xBC\xAF\x27\x1C", 6));
  // The deployed 7-Zip unpacks the whole profile from it, the inbox the
  // client held while it ran included.
  e2e::RunRequest unpack;
  unpack.program = work_ + "\\7z.exe";
  unpack.parameters =
      "x -y -o\"" + work_ + "\\unpacked\" \"" + Archive() + "\"";
  unpack.folder = work_;
  EXPECT_EQ(e2e::RunProgram(unpack).exit_code, 0u);
  const e2e::Tree unpacked = e2e::ReadTree(work_ + "\\unpacked\\Thunderbird");
  EXPECT_TRUE(unpacked == backed_up) << e2e::Differences(unpacked, backed_up);
}

TEST_F(JobsUiTest, RestoreRoundTripGivesBackTheProfileByteForByte) {
  Launch(/*reopen=*/0);
  // The file dialog's library loads with the first file dialog, not before.
  auto dialogs_loaded = [&] {
    const std::vector<std::string> modules = app_->LoadedModules();
    return std::find(modules.begin(), modules.end(), "comdlg32.dll") !=
           modules.end();
  };
  EXPECT_FALSE(dialogs_loaded());
  const e2e::Tree backed_up = e2e::ReadTree(profile_);
  ASSERT_GT(backed_up.size(), 15u);
  BackupNow();
  // Changed every way: a file edited, one added, one removed, a folder
  // added; the read-only file stays.
  const std::string own = profile_ + "\\Profiles\\k3x9a1.default-release";
  ASSERT_TRUE(e2e::WriteBytes(own + "\\prefs.js", "user_pref(\"x\", 1);\n"));
  ASSERT_TRUE(e2e::WriteBytes(profile_ + "\\new.txt", "new"));
  ASSERT_TRUE(DeleteFileW(W(own + "\\Mail\\Local Folders\\Inbox.msf").c_str()));
  ASSERT_TRUE(e2e::MakeFolders(profile_ + "\\New Folder"));
  ASSERT_NE(e2e::ReadTree(profile_), backed_up);

  const SeenBox done = Restore(Archive());
  EXPECT_EQ(done.title, "Success") << done.text;
  EXPECT_EQ(done.text, "Restore Completed");
  EXPECT_TRUE(dialogs_loaded());
  const e2e::Tree restored = e2e::ReadTree(profile_);
  EXPECT_TRUE(restored == backed_up) << e2e::Differences(restored, backed_up);
  ExpectNothingBesideTheProfile();
  EXPECT_NE(Log().find("\r\nRestore Successful."), std::string::npos) << Log();
  EXPECT_TRUE(WaitFor(
      [&] {
        return Status() ==
               "Profile restored from " + Archive().substr(backups_.size());
      },
      kStepTimeoutMs))
      << Status();
}

// Enter alone on the warning before a restore keeps the profile: No is the
// default button.
TEST_F(JobsUiTest, EnterOnTheRestoreWarningKeepsTheProfile) {
  Launch(/*reopen=*/0);
  BackupNow();
  ASSERT_TRUE(e2e::WriteBytes(profile_ + "\\profiles.ini", "current"));
  const e2e::Tree current = e2e::ReadTree(profile_);

  ASSERT_TRUE(Click(Control::ButtonRestore));
  ASSERT_EQ(Answer(IDYES).title, "Restore");
  ChooseFile(Archive());
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> texts;
  const HWND warning = app_->WaitForDialog(&texts, kStepTimeoutMs);
  ASSERT_NE(warning, nullptr);
  ASSERT_EQ(e2e::TitleOf(warning), "Warning");
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == warning; }));
  ASSERT_TRUE(SendKeys("Return"));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(warning); }, kStepTimeoutMs))
      << "Enter did not close the warning";

  // No answered it: the restore is called off, and nothing is restored.
  const SeenBox notice = Answer(IDOK);
  EXPECT_EQ(notice.title, "Cancelled");
  EXPECT_EQ(notice.text, "Your restore request has been cancelled.");
  const e2e::Tree after = e2e::ReadTree(profile_);
  EXPECT_TRUE(after == current) << e2e::Differences(after, current);
  ExpectNothingBesideTheProfile();
  EXPECT_EQ(Log().find("Restore Successful"), std::string::npos) << Log();
}

TEST_F(JobsUiTest, CorruptArchiveLeavesTheProfileAsItWas) {
  Launch(/*reopen=*/0);
  BackupNow();
  std::string good;
  ASSERT_TRUE(e2e::ReadBytes(Archive(), &good));
  ASSERT_GT(good.size(), 64u << 10);
  std::string corrupt = good;
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 4096; ++i)
    corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\corrupt.7z", corrupt));
  // The profile differs from the archive, so a restore would show.
  ASSERT_TRUE(e2e::WriteBytes(profile_ + "\\profiles.ini", "current"));
  const e2e::Tree current = e2e::ReadTree(profile_);

  const SeenBox box = Restore(work_ + "\\corrupt.7z");
  EXPECT_EQ(box.title, "Error");
  EXPECT_NE(box.text.find("Your Thunderbird data has not been changed."),
            std::string::npos)
      << box.text;
  const e2e::Tree after = e2e::ReadTree(profile_);
  EXPECT_TRUE(after == current) << e2e::Differences(after, current);
  ExpectNothingBesideTheProfile();
  EXPECT_NE(Log().find("\r\nRestore failed, Thunderbird data not changed: "),
            std::string::npos)
      << Log();
}

// A profile large enough for several steps of progress at level 9; the
// percentage read from the genuine 7-Zip moves, then Cancel ends it and the
// day's earlier archive is as it was.
TEST_F(JobsUiTest, ProgressMovesAndCancelKeepsTheDaysArchive) {
  ASSERT_TRUE(e2e::MakeSampleProfile(profile_, {8u << 20, 96u << 20}));
  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\quillvault.prefs",
                              e2e::FullSettings({{"BkUpDir", backups_},
                                                 {"Compression", "9"}})));
  // The day's earlier archive, made by the deployed 7-Zip from a small
  // folder before the window starts.
  ASSERT_TRUE(e2e::MakeFolders(work_ + "\\small"));
  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\small\\a.txt", "earlier"));
  app_ = std::make_unique<AppUnderTest>();
  ASSERT_TRUE(app_->Start(BuildPath(QV_BIN_DIR "/quillvault.exe"), work_,
                          {{"USERPROFILE", home_},
                           {"COMPUTERNAME", "QV-UI-PC"},
                           {"USERNAME", "tester"}}));
  ASSERT_TRUE(app_->WaitForWindow());
  app_->WaitUntilIdle();
  e2e::RunRequest earlier;
  earlier.program = work_ + "\\7z.exe";
  earlier.parameters = "a \"" + Archive() + "\" \"" + work_ + "\\small\"";
  earlier.folder = work_;
  ASSERT_EQ(e2e::RunProgram(earlier).exit_code, 0u);
  std::string before;
  ASSERT_TRUE(e2e::ReadBytes(Archive(), &before));

  ASSERT_TRUE(Click(Control::ButtonCreateBackup));
  std::set<std::string> seen;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string status = Status();
        if (status.rfind("Creating backup ", 0) == 0 && status.ends_with("%") &&
            status != "Creating backup 0%") {
          seen.insert(status);
        }
        return seen.size() >= 2;
      },
      kStepTimeoutMs))
      << Status();
  const ControlView cancel = app_->View(ControlId(Control::ButtonCreateBackup));
  EXPECT_EQ(cancel.text, "Cancel");
  EXPECT_TRUE(cancel.enabled);
  EXPECT_FALSE(app_->View(ControlId(Control::ButtonRestore)).enabled);
  EXPECT_FALSE(app_->View(ControlId(Control::CheckClose)).enabled);
  ASSERT_TRUE(Click(Control::ButtonCreateBackup));
  ASSERT_TRUE(WaitFor(
      [&] { return Log().find("Backup cancelled") != std::string::npos; },
      kStepTimeoutMs))
      << Log();
  EXPECT_TRUE(WaitFor(
      [&] {
        return app_->View(ControlId(Control::ButtonCreateBackup)).text ==
               "Backup";
      },
      kStepTimeoutMs));
  EXPECT_EQ(Status().rfind("Backup cancelled by the user", 0), 0u) << Status();
  std::string after;
  ASSERT_TRUE(e2e::ReadBytes(Archive(), &after));
  EXPECT_TRUE(after == before) << "the day's archive changed";
  EXPECT_EQ(e2e::ListFolder(backups_),
            std::vector<std::string>{Archive().substr(backups_.size())});
  EXPECT_TRUE(app_->View(ControlId(Control::ButtonRestore)).enabled);
}

// A new computer: no profile at all. The window opens, Backup waits and
// says why, and a restore brings the profile.
TEST_F(JobsUiTest, NewComputerRestoresWithoutProfileOrBackupFolder) {
  Launch(/*reopen=*/0);
  const e2e::Tree backed_up = e2e::ReadTree(profile_);
  BackupNow();
  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\kept.7z", [&] {
    std::string bytes;
    EXPECT_TRUE(e2e::ReadBytes(Archive(), &bytes));
    return bytes;
  }()));
  EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
  app_.reset();
  e2e::RemoveTree(profile_);
  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\quillvault.prefs",
                              e2e::FullSettings({{"BkUpDir", ""}})));
  app_ = std::make_unique<AppUnderTest>();
  ASSERT_TRUE(app_->Start(BuildPath(QV_BIN_DIR "/quillvault.exe"), work_,
                          {{"USERPROFILE", home_}}));
  ASSERT_TRUE(app_->WaitForWindow());
  app_->WaitUntilIdle();
  EXPECT_FALSE(app_->View(ControlId(Control::ButtonCreateBackup)).enabled);
  EXPECT_EQ(Status().rfind("No Thunderbird profile in ", 0), 0u) << Status();
  ASSERT_TRUE(app_->View(ControlId(Control::ButtonRestore)).enabled);

  const SeenBox done = Restore(work_ + "\\kept.7z");
  EXPECT_EQ(done.title, "Success") << done.text;
  const e2e::Tree restored = e2e::ReadTree(profile_);
  EXPECT_TRUE(restored == backed_up) << e2e::Differences(restored, backed_up);
  EXPECT_TRUE(WaitFor(
      [&] {
        return app_->View(ControlId(Control::ButtonCreateBackup)).enabled ==
               false;
      },
      kStepTimeoutMs));  // still no Backup folder
  EXPECT_TRUE(WaitFor(
      [&] { return Status() == "Profile restored from kept.7z"; },
      kStepTimeoutMs))
      << Status();
}

}  // namespace
}  // namespace qv::ui
