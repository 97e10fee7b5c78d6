// Retention end to end under Wine: the keep-backups spin box set with real
// keys and read back from the Settings file, then unattended backups with
// the genuine 7-Zip that leave exactly the newest archives of this computer
// and user and nothing else touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/gui.h"
#include "ui_driver.h"

namespace qv::ui {
namespace {

using e2e::BuildPath;

// The archive name for the computer and user that Backup puts into the program's environment, for
// the given date.
std::string Own(const std::string& date) {
  return e2e::ArchiveName("QV-TEST-PC", "tester", date);
}

class RetentionUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeDpiAware(); }
  // Each test gets a minimal profile under the temporary home and a prefs file pointing at the
  // backup folder with compression level 1.
  void SetUp() override {
    work_ = e2e::MakeTempFolder("keep");
    home_ = e2e::MakeTempFolder("keep-home");
    backups_ = work_ + "\\backups\\";
    ASSERT_TRUE(e2e::MakeFolders(work_ + "\\Lang"));
    ASSERT_TRUE(e2e::MakeFolders(backups_));
    const std::string profile = home_ + "\\AppData\\Roaming\\Thunderbird";
    ASSERT_TRUE(e2e::MakeFolders(profile + "\\Profiles\\a.default"));
    ASSERT_TRUE(e2e::WriteBytes(profile + "\\Profiles\\a.default\\Inbox",
                                "From a@b\r\nSubject: hi\r\n\r\nbody\r\n"));
    ASSERT_TRUE(e2e::WriteBytes(profile + "\\profiles.ini",
                                "[Profile0]\r\nPath=Profiles/a.default\r\n"));
    ASSERT_TRUE(e2e::WriteBytes(
        work_ + "\\quillvault.prefs",
        e2e::FullSettings({{"BkUpDir", backups_}, {"Compression", "1"}})));
  }
  void TearDown() override {
    e2e::RemoveTree(work_);
    e2e::RemoveTree(home_);
  }
  // A failed read is ignored and gives an empty string, so a missing file shows up as a mismatch.
  std::string Read(const std::string& path) const {
    std::string bytes;
    e2e::ReadBytes(path, &bytes);
    return bytes;
  }
  // "/b" runs a backup without the window; the computer and user names make its archive name match
  // Own.
  e2e::RunResult Backup() {
    e2e::RunRequest request;
    request.program = BuildPath(QV_BIN_DIR "/quillvault.exe");
    request.parameters = "/b";
    request.folder = work_;
    request.set_env = {{"USERPROFILE", home_},
                       {"COMPUTERNAME", "QV-TEST-PC"},
                       {"USERNAME", "tester"}};
    return e2e::RunProgram(request);
  }

  std::string work_, home_, backups_;
};

TEST_F(RetentionUiTest, SpinBoxStoresTheNumberAndBackupsKeepTheNewest) {
  {
    AppUnderTest app;
    ASSERT_TRUE(app.Start(BuildPath(QV_BIN_DIR "/quillvault.exe"), work_,
                          {{"USERPROFILE", home_}}));
    ASSERT_TRUE(app.WaitForWindow());
    app.WaitUntilIdle();
    // The keep-backups spin box is on the second tab.
    app.ShowTab(1);
    ASSERT_TRUE(WaitFor([&] { return app.CurrentTab() == 1; }));
    const HWND spin = app.Find(ControlId(Control::KeepBackupsSpin));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(app.Text(spin), "0");
    ASSERT_TRUE(ClickControl(spin));
    ASSERT_TRUE(WaitFor([&] { return app.Focus() == spin; }));
    // The field takes as many digits as its largest value, 999.
    ASSERT_TRUE(SendKeys("End BackSpace 1 2 0"));
    // The number is stored in the prefs file as soon as it is typed, so the test only waits for
    // the line to appear.
    EXPECT_TRUE(WaitFor([&] {
      return Read(work_ + "\\quillvault.prefs").find("KeepBackups = 120\r\n") !=
             std::string::npos;
    })) << Read(work_ + "\\quillvault.prefs");
    EXPECT_EQ(app.Text(spin), "120");
    // Three BackSpaces remove all of "120" before "2" is typed.
    ASSERT_TRUE(SendKeys("End BackSpace BackSpace BackSpace 2"));
    EXPECT_TRUE(WaitFor([&] {
      return Read(work_ + "\\quillvault.prefs").find("KeepBackups = 2\r\n") !=
             std::string::npos;
    })) << Read(work_ + "\\quillvault.prefs");
    EXPECT_EQ(app.Text(spin), "2");
    EXPECT_EQ(app.End(MenuId(MenuItem::QuitApp)), 0u);
  }

  const std::vector<std::string> older = {Own("20200101"), Own("20200102"),
                                          Own("20200103")};
  // Each differs from an own archive name in one way: another user, another computer, nine digits
  // of date, a ".tmp" ending, or not an archive name at all. Retention must leave all of them
  // alone.
  const std::vector<std::string> foreign = {
      "Quillvault_QV-TEST-PC_other_20200101.7z",
      "Quillvault_OTHER-PC_tester_20200101.7z",
      "Quillvault_QV-TEST-PC_tester_202001011.7z",
      Own("20200104") + ".tmp",
      "notes.txt"};
  for (const std::string& name : older) {
    ASSERT_TRUE(e2e::WriteBytes(backups_ + name, "an old archive"));
  }
  for (const std::string& name : foreign) {
    ASSERT_TRUE(e2e::WriteBytes(backups_ + name, "not ours"));
  }
  // A folder with an own archive name, which must survive retention.
  ASSERT_TRUE(e2e::MakeFolders(backups_ + Own("20200105")));

  // Two runs on the same day: the first removes two, the second nothing.
  for (int run = 0; run < 2; ++run) {
    // Keeping 2: the first run sees 20200101, 20200102, 20200103 and today, 4 in all, and removes
    // the 2 oldest. The second run rewrites today's archive and finds just 2 own archives.
    const e2e::RunResult r = Backup();
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0u);
    // Unattended runs must show no message boxes.
    EXPECT_TRUE(r.boxes.empty());
  }
  std::vector<std::string> left = e2e::ListFolder(backups_);
  std::vector<std::string> expected = foreign;
  expected.push_back(Own("20200103"));
  expected.push_back(Own("20200105"));  // the folder
  expected.push_back(Own(e2e::Today()));
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(e2e::IsFolder(backups_ + Own("20200105")));
  for (const std::string& name : foreign) {
    EXPECT_EQ(Read(backups_ + name), "not ours") << name;
  }
  // More than 32 bytes shows a real archive and not a leftover.
  EXPECT_GT(Read(backups_ + Own(e2e::Today())).size(), 32u);

  const std::string log = Read(work_ + "\\Backup.log");
  const std::string removed = "Removed 2 old backup(s); the oldest kept is \"" +
                              Own("20200103") + "\".";
  EXPECT_NE(log.find(removed), std::string::npos) << log;
  // A second match would mean the second run removed archives as well.
  EXPECT_EQ(log.find(removed, log.find(removed) + 1), std::string::npos)
      << log;
  // Across both runs the log holds exactly three line ends.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

}  // namespace
}  // namespace qv::ui
