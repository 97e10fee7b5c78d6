// The backup and the restore jobs run in the test's own process under Wine,
// through the real Win32 ports with the genuine 7-Zip and the real file
// system; only the window and the message boxes are recording stand-ins.
#pragma once

#include "e2e_support.h"
// After <windows.h>, which it builds on.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/unattended.h"
#include "jobs/backup.h"
#include "jobs/restore.h"
#include "settings/settings.h"
#include "state/app_state.h"
#include "ui/job_window.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "sample_profile.h"
#include "win32_ports.h"

namespace qv::e2e {

class InProcessJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = MakeTempFolder("restore-work");
    home_ = MakeTempFolder("restore-home");
    roaming_ = home_ + "\\AppData\\Roaming";
    profile_ = roaming_ + "\\Thunderbird";
    ASSERT_TRUE(MakeFolders(profile_));
    ASSERT_TRUE(MakeFolders(work_ + "\\backups"));
    ASSERT_TRUE(MakeSampleProfile(profile_, profile_size_));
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
    app_.run.settings.bkupdir = work_ + "\\backups\\";
    app_.run.profile_folder = profile_;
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
    const std::string log = LogText(work_ + "\\Backup.log");
    if (log.size() < 2) return "";
    const size_t start = log.rfind("\r\n", log.size() - 3);
    return log.substr(start == std::string::npos ? 0 : start + 2);
  }
  std::string LastBox() const {
    if (ports_.dialogs.boxes.empty()) return "";
    return ports_.dialogs.boxes.back().title + ": " +
           ports_.dialogs.boxes.back().text;
  }
  /// A click on Backup: the window holds the Settings file's choices, with
  /// the Backup folder the test chose.
  JobOutcome WindowBackup() {
    Settings held = LoadSettings(app_.prefs);
    held.bkupdir = app_.run.settings.bkupdir;
    app_.run.settings = held;
    WindowJobHost host(app_, gui_);
    return RunBackup(app_, WindowBackupRequest(app_), host);
  }
  JobOutcome WindowRestore() {
    WindowJobHost host(app_, gui_);
    return RunRestore(app_, RestoreRequestFor(app_.run.settings), host);
  }
  void Backup() {
    WindowBackup();
    ASSERT_EQ(LastLogLine().rfind("Database backup successfully saved", 0), 0u)
        << LastLogLine();
  }
  /// The backup core as a job that ended the mail client runs it: 7-Zip
  /// reads a snapshot of the profile when one can be made. The archive goes
  /// to `folder`.
  JobOutcome BackupOfAnEndedClient(const std::string& folder,
                                   bool client_ended = true) {
    UnattendedHost quiet(ports_.platform.dialogs);
    BackupInputs in;
    in.folder = folder;
    in.level = 1;
    in.computer = "QV-PC";
    in.user = "tester";
    in.date = ArchiveDate(ports_.platform.clock.Now());
    in.profile = app_.run.profile_folder;
    in.client_ended = client_ended;
    return RunBackupCore(app_, WindowBackupRequest(app_), in, quiet);
  }
  /// 7-Zip's technical listing of every entry, without what depends on how
  /// the entries were packed into blocks.
  std::vector<std::string> Entries(const std::string& archive) {
    std::vector<std::string> lines;
    std::unique_ptr<Program> lister = StartArchiver(
        ports_.launcher, "l -slt -ba \"" + archive + "\"", std::nullopt, true);
    if (!lister) return lines;
    std::string line;
    while (lister->ReadOutputLine(&line)) {
      if (line.rfind("Packed Size", 0) != 0 && line.rfind("Block", 0) != 0) {
        lines.push_back(line);
      }
    }
    lister->WaitForExit();
    return lines;
  }
  void Restore(const std::string& archive) {
    gui_.file_answers = {archive};
    WindowRestore();
  }

  SampleProfileSize profile_size_{256u << 10, 1u << 20};
  std::string work_, home_, roaming_, profile_;
  Win32Ports ports_;
  AppState app_{ports_.platform};
  FakeGui gui_;
};

}  // namespace qv::e2e
