// Faults injected under Wine, each with the genuine 7-Zip and the real file
// system: the archiver ended half-way, a full disk, a Settings file that
// cannot be read or written, broken Language files and a working folder
// where nothing can be written. Each must end in a defined way, tell the
// user where the user must know, and lose nothing: the profile, the Settings
// file, earlier archives and earlier log lines stay as they were.
//
// The full disk and the read-only folder are small file systems that
// fault-mounts.sh mounts; without them those cases are skipped.
#include "jobs_in_process.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "settings/settings.h"

namespace qv::e2e {
namespace {

// The Windows path of a folder the mount script named; empty when unset.
std::string MountedFolder(const char* variable) {
  const char* unix_path = std::getenv(variable);
  return unix_path == nullptr || *unix_path == '\0' ? "" : BuildPath(unix_path);
}

uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(W(path).c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Ends every running 7z.exe with exit code 1, as the Task Manager's "End
// task" does.
bool EndArchivers() {
  return EndProcesses(ProcessesNamed(L"7z.exe"), 1);
}

// Watches from a thread of its own while the job runs on the test's thread,
// and ends the archiver once `under_way` says it is well into its work.
class ArchiverKiller {
 public:
  explicit ArchiverKiller(std::function<bool()> under_way)
      : under_way_(std::move(under_way)), thread_([this] { Watch(); }) {}
  ~ArchiverKiller() { Stop(); }
  ArchiverKiller(const ArchiverKiller&) = delete;
  ArchiverKiller& operator=(const ArchiverKiller&) = delete;

  bool Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return killed_;
  }

 private:
  void Watch() {
    while (!stop_) {
      if (under_way_()) {
        killed_ = EndArchivers();
        return;
      }
      Sleep(2);
    }
  }

  std::function<bool()> under_way_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> killed_{false};
  std::thread thread_;  // last: it starts once the rest exists
};

class Faults : public InProcessJobs {
 protected:
  Faults() {
    // A large incompressible file keeps 7-Zip busy for a few seconds.
    profile_size_ = {256u << 10, 96u << 20};
  }
  std::string Log() const {
    std::string log;
    ReadBytes(work_ + "\\Backup.log", &log);
    return log;
  }
  std::string Large() const {
    return "\\Profiles\\k3x9a1.default-release\\global-messages-db.sqlite";
  }
  // The fresh archive 7-Zip writes beside the day's archive.
  std::string Fresh() const {
    const std::string day = Archive();
    return day.substr(0, day.size() - 3) + ".new-1.7z";
  }
};

TEST_F(Faults, ArchiverEndedHalfWayThroughANewBackupLeavesNoCutOffArchive) {
  const Tree profile = ReadTree(profile_);
  const std::string log = Log();
  ArchiverKiller killer([this] { return FileSize(Fresh()) > (4u << 20); });
  WindowBackup();
  ASSERT_TRUE(killer.Stop()) << "7-Zip ended before it could be stopped";

  EXPECT_NE(LastBox().find("7-Zip ended with exit code 1"), std::string::npos)
      << LastBox();
  EXPECT_EQ(ListFolder(work_ + "\\backups"), std::vector<std::string>{});
  EXPECT_EQ(Log().rfind(log, 0), 0u);
  EXPECT_EQ(LastLogLine().rfind("Backup failed", 0), 0u) << LastLogLine();
  EXPECT_TRUE(ReadTree(profile_) == profile);

  // The next backup of the day is not stopped by a cut-off archive.
  Backup();
}

TEST_F(Faults, ArchiverEndedHalfWayThroughASecondBackupKeepsTheEarlierArchive) {
  Backup();
  std::string earlier;
  ASSERT_TRUE(ReadBytes(Archive(), &earlier));
  ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini", "changed"));
  ArchiverKiller killer([&] { return FileSize(Fresh()) > (4u << 20); });
  WindowBackup();
  ASSERT_TRUE(killer.Stop()) << "7-Zip ended before it could be stopped";

  EXPECT_NE(LastBox().find("exit code 1"), std::string::npos) << LastBox();
  std::string after;
  ASSERT_TRUE(ReadBytes(Archive(), &after));
  EXPECT_TRUE(after == earlier);
  EXPECT_FALSE(Exists(Fresh()));
  EXPECT_EQ(ListFolder(work_ + "\\backups").size(), 1u);
}

// The program itself stopped half-way (the computer was switched off): no
// one removed the cut-off archive, which 7-Zip cannot update. The next
// backup keeps it under another name and makes the day's archive.
TEST_F(Faults, ArchiveCutOffByAStoppedProgramDoesNotStopTheNextBackup) {
  Backup();
  std::string cut;
  ASSERT_TRUE(ReadBytes(Archive(), &cut));
  // What 7-Zip leaves when it is stopped: its start header not yet filled in.
  cut = cut.substr(0, cut.size() / 2);
  std::fill(cut.begin() + 8, cut.begin() + 32, '\0');
  ASSERT_TRUE(WriteBytes(Archive(), cut));

  Backup();
  std::string kept;
  ASSERT_TRUE(ReadBytes(Archive() + ".incomplete-1", &kept));
  EXPECT_TRUE(kept == cut);
  EXPECT_NE(Log().find("An unfinished backup of an earlier run was kept as \"" +
                       Archive() + ".incomplete-1\"."),
            std::string::npos)
      << Log();
  RunRequest test;
  test.program = work_ + "\\7z.exe";
  test.parameters = "t \"" + Archive() + "\"";
  test.folder = work_;
  EXPECT_EQ(RunProgram(test).exit_code, 0u);
}

TEST_F(Faults, ArchiverEndedHalfWayThroughARestoreLeavesTheProfile) {
  Backup();
  ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini", "current"));
  const Tree current = ReadTree(profile_);
  const std::string staged =
      roaming_ + "\\Thunderbird.restore-1\\Thunderbird" + Large();
  ArchiverKiller killer([&] { return FileSize(staged) > (4u << 20); });
  Restore(Archive());
  ASSERT_TRUE(killer.Stop()) << "7-Zip ended before it could be stopped";

  EXPECT_EQ(LastBox().rfind("Error: ", 0), 0u) << LastBox();
  EXPECT_NE(LastBox().find("exit code 1"), std::string::npos) << LastBox();
  EXPECT_NE(LastBox().find("Your Thunderbird data has not been changed."),
            std::string::npos);
  const Tree after = ReadTree(profile_);
  EXPECT_TRUE(after == current) << Differences(after, current);
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
}

class FullDisk : public Faults {
 protected:
  void SetUp() override {
    disk_ = MountedFolder("QV_FULL_DISK");
    if (disk_.empty()) GTEST_SKIP() << "no small file system was mounted";
    for (const std::string& name : ListFolder(disk_)) {
      RemoveTree(disk_ + "\\" + name);
    }
    Faults::SetUp();
  }
  void TearDown() override {
    if (!disk_.empty()) Faults::TearDown();
  }
  std::string disk_;
};

TEST_F(FullDisk, BackupOntoAFullDiskKeepsTheEarlierArchives) {
  // An earlier archive of the small profile is already on the disk.
  const std::string large = profile_ + Large();
  std::string large_bytes;
  ASSERT_TRUE(ReadBytes(large, &large_bytes));
  ASSERT_TRUE(DeleteFileW(W(large).c_str()));
  Backup();
  ASSERT_TRUE(WriteBytes(large, large_bytes));
  ASSERT_TRUE(MakeFolders(disk_ + "\\backups"));
  const std::string earlier =
      disk_ + "\\backups\\Quillvault_QV-PC_tester_20200101.7z";
  std::string earlier_bytes;
  ASSERT_TRUE(ReadBytes(Archive(), &earlier_bytes));
  ASSERT_TRUE(WriteBytes(earlier, earlier_bytes));
  const std::string log = Log();

  app_.run.settings.bkupdir = disk_ + "\\backups\\";
  WindowBackup();
  EXPECT_NE(LastBox().find("7-Zip ended with exit code 2"), std::string::npos)
      << LastBox();
  EXPECT_EQ(ListFolder(disk_ + "\\backups"),
            std::vector<std::string>{"Quillvault_QV-PC_tester_20200101.7z"});
  std::string after;
  ASSERT_TRUE(ReadBytes(earlier, &after));
  EXPECT_TRUE(after == earlier_bytes);
  EXPECT_EQ(Log().rfind(log, 0), 0u);
}

TEST_F(FullDisk, RestoreOntoAFullDiskLeavesTheProfile) {
  Backup();  // of the large profile, kept on the roomy disk
  const std::string home = disk_ + "\\home";
  const std::string roaming = home + "\\AppData\\Roaming";
  ASSERT_TRUE(MakeFolders(roaming + "\\Thunderbird"));
  ASSERT_TRUE(MakeSampleProfile(roaming + "\\Thunderbird", {64u << 10, 0}));
  const Tree current = ReadTree(roaming + "\\Thunderbird");
  SetEnvironmentVariableW(L"USERPROFILE", W(home).c_str());
  app_.run.profile_folder = roaming + "\\Thunderbird";

  Restore(Archive());
  EXPECT_EQ(LastBox().rfind("Error: ", 0), 0u) << LastBox();
  EXPECT_NE(LastBox().find("exit code 2"), std::string::npos) << LastBox();
  EXPECT_NE(LastBox().find("Your Thunderbird data has not been changed."),
            std::string::npos);
  const Tree after = ReadTree(roaming + "\\Thunderbird");
  EXPECT_TRUE(after == current) << Differences(after, current);
  EXPECT_EQ(ListFolder(roaming), std::vector<std::string>{"Thunderbird"});
}

// A profile on a volume too small for a snapshot and an archive beside it:
// the backup reads the profile itself, and the log says why.
TEST_F(FullDisk, SnapshotThatDoesNotFitGoesTheDirectWay) {
  const std::string roaming = disk_ + "\\home\\AppData\\Roaming";
  ASSERT_TRUE(MakeFolders(roaming + "\\Thunderbird"));
  ASSERT_TRUE(MakeSampleProfile(roaming + "\\Thunderbird", {64u << 10, 0}));
  app_.run.profile_folder = roaming + "\\Thunderbird";

  const JobOutcome outcome = BackupOfAnEndedClient(work_ + "\\backups\\");
  EXPECT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_NE(Log().find("so Thunderbird stays closed until it ends: a snapshot "
                       "needs 257 MB of free space, and its drive has "),
            std::string::npos)
      << Log();
  EXPECT_EQ(ListFolder(roaming), std::vector<std::string>{"Thunderbird"});
  EXPECT_TRUE(Exists(Archive()));
}

// ---------------------------------------------------------------------------
// The program itself, started as the Task Scheduler or the user would.

class ProgramFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = MakeTempFolder("faults-work");
    home_ = MakeTempFolder("faults-home");
    ASSERT_TRUE(MakeFolders(work_ + "\\backups"));
    ASSERT_TRUE(MakeFolders(home_ + "\\AppData\\Roaming\\Thunderbird"));
    ASSERT_TRUE(MakeSampleProfile(home_ + "\\AppData\\Roaming\\Thunderbird",
                                  {64u << 10, 0}));
    settings_ = "\xEF\xBB\xBF\r\nBkUpDir = " + work_ +
                "\\backups\\\r\nCompression = 1\r\nLanguage = 1\r\n";
    log_ = "An earlier line 01/02/2026 10:00:00\r\n";
    ASSERT_TRUE(WriteBytes(work_ + "\\Backup.log", log_));
  }
  void TearDown() override {
    RemoveTree(work_);
    RemoveTree(home_);
  }
  RunResult Start(const std::string& parameters, const std::string& folder) {
    RunRequest request;
    request.program = BuildPath(QV_BIN_DIR "/quillvault.exe");
    request.parameters = parameters;
    request.folder = folder;
    request.set_env = {{"USERPROFILE", home_},
                       {"COMPUTERNAME", "QV-PC"},
                       {"USERNAME", "tester"}};
    request.on_main_window = [this](HWND window) {
      // The window may show before all of its controls carry their texts.
      for (int i = 0; i < 50; ++i) {
        std::vector<std::string> now = ChildTexts(window);
        if (now.size() > 10 && now == texts_) return;
        texts_ = std::move(now);
        Sleep(100);
      }
    };
    return RunProgram(request);
  }
  std::string Read(const std::string& path) const {
    std::string bytes;
    ReadBytes(path, &bytes);
    return bytes;
  }

  std::string work_, home_, settings_, log_;
  std::vector<std::string> texts_;
};

// The run cannot read its Backup folder, says why in the log, ends with the
// code of a path not found, and leaves the file or folder as it was.
TEST_F(ProgramFaults, SettingsFileThatCannotBeRead) {
  const std::string prefs = work_ + "\\quillvault.prefs";
  struct Case {
    const char* name;
    std::function<HANDLE()> fault;  // a handle to close after the run
  } cases[] = {
      {"held by another program without sharing",
       [&] {
         return CreateFileW(W(prefs).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
       }},
      {"a folder",
       [&] {
         DeleteFileW(W(prefs).c_str());
         MakeFolders(prefs);
         return INVALID_HANDLE_VALUE;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(prefs, settings_));
    ASSERT_TRUE(WriteBytes(work_ + "\\Backup.log", log_));
    const HANDLE held = c.fault();
    const RunResult r = Start("/b", work_);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 3u);
    const std::string log = Read(work_ + "\\Backup.log");
    // The earlier line in the ANSI code page is kept in the converted log.
    EXPECT_EQ(log.rfind("\xEF\xBB\xBF" + log_ + "The settings file \"" + prefs +
                            "\" could not be read. ",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("No backup path defined. "), std::string::npos) << log;
    ASSERT_FALSE(r.boxes.empty());
    EXPECT_EQ(r.boxes.back().text,
              "No backup folder is set. Open Quillvault and choose one with "
              "\"Set Backup Path\".");
    if (IsFolder(prefs)) {
      EXPECT_TRUE(ListFolder(prefs).empty());
      RemoveTree(prefs);
    } else {
      EXPECT_EQ(Read(prefs), settings_);
    }
  }
}

// (A read-only Settings file is left to the native tests: Wine keeps the
// attribute as Unix permissions, which the root user of a test machine
// passes.)

// Held by this program while it is current, so another program cannot
// delete it then; once deleted, the next change makes a new file with it.
TEST_F(ProgramFaults, SettingsFileDeletedWhileTheProgramRuns) {
  ASSERT_TRUE(SetCurrentDirectoryW(W(work_).c_str()));
  ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs", settings_));
  Win32FileSystem fs;
  Win32Text text;
  PrefStore store(fs, text);
  PrepareSettings(store);
  EXPECT_FALSE(DeleteFileW(L"quillvault.prefs"));
  SaveSetting(store, kKeyStayOnTop, int64_t{1});
  EXPECT_FALSE(store.TakeWriteFailure());
  EXPECT_EQ(Read(work_ + "\\quillvault.prefs"),
            settings_ + "StayOnTop = 1\r\n");
  ASSERT_TRUE(DeleteFileW(L"quillvault.prefs"));
  SaveSetting(store, kKeyCompression, int64_t{7});
  EXPECT_FALSE(store.TakeWriteFailure());
  EXPECT_EQ(Read(work_ + "\\quillvault.prefs"),
            "\xEF\xBB\xBF\r\nCompression = 7\r\n");
  SetCurrentDirectoryW(W(home_).c_str());
}

TEST_F(ProgramFaults, BrokenLanguageFileLeavesTheEnglishTexts) {
  const std::string german = work_ + "\\Lang\\german.lng";
  ASSERT_TRUE(MakeFolders(work_ + "\\Lang"));
  std::string noise(64u << 10, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  struct Case {
    const char* name;
    std::function<HANDLE()> fault;
  } cases[] = {
      {"binary",
       [&] {
         WriteBytes(german, noise);
         return INVALID_HANDLE_VALUE;
       }},
      {"a folder",
       [&] {
         MakeFolders(german);
         return INVALID_HANDLE_VALUE;
       }},
      {"held by another program without sharing",
       [&] {
         WriteBytes(german, "[MainWindow]\r\nButtonCreateBackup = Sichern\r\n");
         return CreateFileW(W(german).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs",
                           "\xEF\xBB\xBF\r\nLanguage = 2\r\n"));
    texts_.clear();
    const HANDLE held = c.fault();
    const RunResult r = Start("", work_);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_TRUE(r.main_window_seen);
    EXPECT_TRUE(r.boxes.empty());
    std::string seen;
    for (const std::string& t : texts_) seen += "[" + t + "]";
    EXPECT_NE(std::find(texts_.begin(), texts_.end(), "Backup"), texts_.end())
        << seen;
    EXPECT_EQ(std::find(texts_.begin(), texts_.end(), "Sichern"), texts_.end());
    RemoveTree(german);
    DeleteFileW(W(german).c_str());
  }
}

// Nothing can be written in the working folder: the archiver cannot be put
// there, and neither the log nor the Settings file can change. The run ends
// with the code of a command that is not found, after saying so in a box.
TEST_F(ProgramFaults, WorkingFolderThatCannotBeWritten) {
  const std::string folder = MountedFolder("QV_READ_ONLY_DIR");
  if (folder.empty()) GTEST_SKIP() << "no read-only file system was mounted";
  const std::string prefs = Read(folder + "\\quillvault.prefs");
  const std::string log = Read(folder + "\\Backup.log");
  ASSERT_FALSE(prefs.empty());
  const RunResult r = Start("/b", folder);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 9009u);
  ASSERT_FALSE(r.boxes.empty());
  EXPECT_NE(r.boxes.back().text.find("7-Zip could not be started"),
            std::string::npos)
      << r.boxes.back().text;
  EXPECT_EQ(Read(folder + "\\quillvault.prefs"), prefs);
  EXPECT_EQ(Read(folder + "\\Backup.log"), log);
  EXPECT_EQ(ListFolder(folder),
            (std::vector<std::string>{"Backup.log", "quillvault.prefs"}));
}

}  // namespace
}  // namespace qv::e2e
