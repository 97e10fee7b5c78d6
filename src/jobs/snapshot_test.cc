#include "jobs/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "jobs/backup.h"
#include "jobs/job_world_test.h"
#include "settings/settings.h"

namespace qv {
namespace {

const std::string kSnapshot = std::string(kProfile) + ".snapshot-1";
const std::string kInbox = "\\Profiles\\a.default\\Mail\\Inbox";

// A backup of a profile of three files through the fakes. The stand-in
// 7-Zip records what the folder it reads holds when it starts.
class SnapshotTest : public ::testing::Test, public JobWorld {
 public:
  SnapshotTest() {
    UseStandInArchiver();
    fake_.fs.AddFile(std::string(kProfile) + kInbox, "inbox mail");
    fake_.fs.AddFile(std::string(kProfile) + "\\Profiles\\a.default\\prefs.js",
                     "prefs");
    const auto stand_in = fake_.launcher.on_start;
    fake_.launcher.on_start = [this, stand_in](const RecordedStart& start) {
      const std::vector<std::string> words = CommandOperands(start.parameters);
      if (start.file == "7z.exe" && words.at(0) == "a") {
        read_from_ = words.at(2);
        read_inbox_ = fake_.fs.Content(read_from_ + kInbox);
        if (on_archiver_) on_archiver_();
      }
      stand_in(start);
    };
  }
  // The window's backup with the client running and Yes to closing it.
  JobOutcome WindowBackupOfARunningClient() {
    fake_.processes.executables = {"thunderbird.exe"};
    fake_.clock.on_sleep = [this](uint32_t) {
      fake_.processes.executables.clear();
    };
    return WindowBackup();
  }
  bool AnySnapshotLeft() {
    return !fake_.fs.ListFolders(kRoaming, "Thunderbird.snapshot-*").empty();
  }
  int ClientStarts() const {
    int n = 0;
    for (const auto& s : fake_.launcher.starts) {
      n += EqualsIgnoreAsciiCase(s.file, "thunderbird.exe") ? 1 : 0;
    }
    return n;
  }
  // The profile's size twice and the spare room: the least that lets a
  // snapshot be made.
  long long LeastRoom() {
    uint64_t size = 0;
    EXPECT_TRUE(fake_.fs.TreeSize(kProfile, &size));
    return static_cast<long long>(2 * size + kSnapshotSpareBytes);
  }

  std::string read_from_;
  std::string read_inbox_;
  std::function<void()> on_archiver_;
};

// Both forms end the client, copy, start it again, and only then compress,
// so the client is back for the whole compression; the archive is made of
// the snapshot, which is gone afterwards.
TEST_F(SnapshotTest, ClosedThenCopiedThenStartedAgainThen7Zip) {
  const struct {
    const char* form;
    std::function<JobOutcome(SnapshotTest&)> run;
    const char* restart;
  } forms[] = {
      {"window", [](SnapshotTest& t) { return t.WindowBackupOfARunningClient(); },
       "Thunderbird.exe"},
      {"unattended",
       [](SnapshotTest& t) {
         t.ClientRunning();
         t.fake_.fs.AddFolder("C:\\app\\Lang");
         AppState app(t.fake_.platform);
         PrepareSettings(app.prefs);
         return RunScheduledBackup(app);
       },
       "thunderbird.exe"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    fake_.trace.clear();
    fake_.launcher.starts.clear();
    SettingsFile(5, /*reopen=*/1);
    const JobOutcome outcome = form.run(*this);
    EXPECT_TRUE(outcome.done()) << outcome.reason;
    const size_t closed = IndexOf("start taskkill");
    const size_t copied =
        IndexOf("copy-tree " + std::string(kProfile) + " -> " + kSnapshot +
                "\\Thunderbird");
    const size_t started = IndexOf(std::string("start ") + form.restart);
    const size_t archiver = IndexOf("start 7z.exe a ");
    EXPECT_LT(closed, copied);
    EXPECT_LT(copied, started);
    EXPECT_LT(started, archiver);
    EXPECT_LT(archiver, fake_.trace.size());
    // The snapshot's removal is started before the test, to run beside it.
    EXPECT_LT(IndexOf("start-work", archiver), IndexOf("start 7z.exe t "));
    EXPECT_EQ(ClientStarts(), 1) << "started again at the end as well";
    EXPECT_EQ(read_from_, kSnapshot + "\\Thunderbird");
    EXPECT_EQ(read_inbox_, "inbox mail");
    EXPECT_FALSE(AnySnapshotLeft());
    EXPECT_EQ(Log().find("snapshot"), std::string::npos) << Log();
  }
  // The window still says that the backup succeeded, at its end, but not
  // that the client is being started again: it is back already.
  EXPECT_EQ(Boxes().back(), "Success: Backup Completed");
}

// The copy runs beside the window's wait: the status bar says what happens,
// and Cancel ends the job once the copy is over, before 7-Zip starts. The
// client, ended by the job, comes back once.
TEST_F(SnapshotTest, WindowShowsTheCopyAndTakesCancelDuringIt) {
  SettingsFile(5, /*reopen=*/1);
  gui_.events = {MakeEvent(EventKind::kTimer),
                 MakeEvent(EventKind::kControl, Control::ButtonCreateBackup)};
  const JobOutcome outcome = WindowBackupOfARunningClient();
  EXPECT_EQ(outcome.end, JobEnd::kCancelled);
  EXPECT_NE(std::find_if(gui_.status_history.begin(),
                         gui_.status_history.end(),
                         [](const std::string& text) {
                           return text.rfind("Copying the profile", 0) == 0;
                         }),
            gui_.status_history.end());
  EXPECT_LT(IndexOf("copy-tree"), fake_.trace.size());
  EXPECT_EQ(IndexOf("start 7z.exe"), fake_.trace.size());
  EXPECT_EQ(ClientStarts(), 1);
  EXPECT_GT(IndexOf("start Thunderbird.exe"), IndexOf("copy-tree"));
  EXPECT_FALSE(AnySnapshotLeft());
  EXPECT_NE(Log().find("Backup cancelled by the user"), std::string::npos)
      << Log();
  EXPECT_EQ(Boxes().size(), 1u) << "only the question to close the client";
}

TEST_F(SnapshotTest, ClientNotRunningIsArchivedDirectly) {
  SettingsFile(5, /*reopen=*/1);
  EXPECT_TRUE(WindowBackup().done());
  EXPECT_EQ(IndexOf("copy-tree"), fake_.trace.size());
  EXPECT_EQ(read_from_, kProfile);
  // ReopenTB starts the client after the backup, as before.
  EXPECT_GT(IndexOf("start Thunderbird.exe"), IndexOf("start 7z.exe t "));
}

// Storing (level 0) moves every byte once, as the copy would: the client
// waits for the store alone, and nothing is copied.
TEST_F(SnapshotTest, LevelZeroStoresTheProfileItself) {
  SettingsFile(0, /*reopen=*/1);
  EXPECT_TRUE(WindowBackupOfARunningClient().done());
  EXPECT_EQ(IndexOf("copy-tree"), fake_.trace.size());
  EXPECT_EQ(read_from_, kProfile);
  EXPECT_LT(IndexOf("start taskkill"), IndexOf("start 7z.exe a "));
  EXPECT_GT(IndexOf("start Thunderbird.exe"), IndexOf("start 7z.exe t "));
  EXPECT_EQ(ClientStarts(), 1);
  EXPECT_EQ(Boxes().back(),
            "Success: Backup Completed, Re-starting Thunderbird");
}

// A file the copy cannot read stops the copy half way: what was copied is
// removed, the log says why, and 7-Zip reads the profile itself while the
// client stays closed. 7-Zip then meets the same file; its failure is the
// backup's, so the file is never left out of a "successful" archive.
TEST_F(SnapshotTest, CopyFailingHalfWayGoesTheDirectWay) {
  const std::string held = std::string(kProfile) + kInbox;
  fake_.fs.locked.insert(held);
  SettingsFile(5, /*reopen=*/1);
  fake_.launcher.scripts["7z.exe"].exit_code = 1;
  on_archiver_ = [this] { EXPECT_FALSE(AnySnapshotLeft()); };

  const JobOutcome outcome = WindowBackupOfARunningClient();
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  EXPECT_LT(IndexOf("copy-tree"), IndexOf("start 7z.exe a "));
  EXPECT_EQ(read_from_, kProfile);
  // The client comes back only after 7-Zip has read the profile.
  EXPECT_GT(IndexOf("start Thunderbird.exe"), IndexOf("start 7z.exe a "));
  EXPECT_EQ(ClientStarts(), 1);
  EXPECT_EQ(Log(),
            "The backup reads the Thunderbird folder directly, so Thunderbird "
            "stays closed until it ends: the snapshot could not be made, \"" +
                held + "\" could not be copied." + kStamp +
                "Backup failed, 7-Zip ended with exit code 1 while writing "
                "\"D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z\"." +
                kStamp);
}

TEST_F(SnapshotTest, TooLittleRoomGoesTheDirectWay) {
  const long long least = LeastRoom();
  const struct {
    long long room;
    bool snapshot;
  } cases[] = {{least - 1, false}, {least, true}, {1024, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    fake_.trace.clear();
    fake_.fs.AddFile("C:\\app\\Backup.log", "");
    fake_.fs.space_left = c.room;
    EXPECT_TRUE(WindowBackupOfARunningClient().done());
    EXPECT_EQ(IndexOf("copy-tree") < fake_.trace.size(), c.snapshot);
    EXPECT_EQ(read_from_, c.snapshot ? kSnapshot + "\\Thunderbird" : kProfile);
    EXPECT_EQ(Log().find("a snapshot needs 257 MB of free space, and its "
                         "drive has") != std::string::npos,
              !c.snapshot)
        << Log();
    EXPECT_FALSE(AnySnapshotLeft());
  }
  // A volume whose free space cannot be told gets no snapshot either.
  fake_.fs.space_left = -1;
  fake_.fs.refuse_free_space = true;
  fake_.fs.AddFile("C:\\app\\Backup.log", "");
  EXPECT_TRUE(WindowBackupOfARunningClient().done());
  EXPECT_EQ(read_from_, kProfile);
  EXPECT_NE(Log().find("and its drive has ? MB"), std::string::npos) << Log();
}

// The computer was switched off during a backup: the next backup removes its
// snapshot and says so, whether or not it makes one itself. A snapshot
// another run still uses, and folders that only look alike, stay.
TEST_F(SnapshotTest, LeftoverSnapshotIsRemovedWithALogLine) {
  const std::string old = std::string(kProfile) + ".snapshot-3";
  const std::string busy = std::string(kProfile) + ".snapshot-4";
  const std::string alike = std::string(kProfile) + ".snapshot-x";
  for (const std::string& folder : {old, busy, alike}) {
    fake_.fs.AddFolder(folder);
  }
  fake_.fs.AddFile(old + "\\in-use", "");
  fake_.fs.AddFile(old + "\\Thunderbird" + kInbox, "old copy");
  fake_.fs.AddFile(busy + "\\Thunderbird\\profiles.ini", "");
  const std::unique_ptr<File> other_run =
      fake_.fs.Open(busy + "\\in-use", OpenMode::kCreateAlways);
  fake_.fs.AddFile(alike + "\\mine", "");

  EXPECT_TRUE(WindowBackup().done());
  EXPECT_EQ(fake_.fs.Stat(old), PathKind::kNone);
  EXPECT_EQ(fake_.fs.Stat(busy), PathKind::kFolder);
  EXPECT_TRUE(fake_.fs.HasFile(alike + "\\mine"));
  EXPECT_EQ(Log().rfind("A snapshot left by an earlier backup was removed: \"" +
                            old + "\"." + kStamp,
                        0),
            0u)
      << Log();
  EXPECT_LT(IndexOf("remove-tree " + old), IndexOf("start 7z.exe"));
}

// Whatever ends the attempt, the snapshot goes with it; the client, back
// since the copy, is not started a second time.
TEST_F(SnapshotTest, FailureRemovesTheSnapshot) {
  const struct {
    const char* name;
    std::function<void(SnapshotTest&)> fault;
  } cases[] = {
      {"7-Zip fails",
       [](SnapshotTest& t) { t.fake_.launcher.scripts["7z.exe"].exit_code = 2; }},
      {"7-Zip cannot start",
       [](SnapshotTest& t) {
         t.fake_.launcher.scripts["7z.exe"].start_fails = true;
       }},
      {"the test fails", [](SnapshotTest& t) { t.test_exit_ = 2; }},
      {"the replace is refused",
       [](SnapshotTest& t) { t.fake_.fs.refuse_replace = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotTest* t = this;
    t->fake_.launcher.scripts["7z.exe"] = {};
    t->test_exit_ = 0;
    t->fake_.fs.refuse_replace = false;
    t->fake_.launcher.starts.clear();
    SettingsFile(5, /*reopen=*/1);
    c.fault(*t);
    EXPECT_EQ(WindowBackupOfARunningClient().end, JobEnd::kFailed);
    EXPECT_FALSE(AnySnapshotLeft());
    EXPECT_EQ(ClientStarts(), 1);
  }
}

// A snapshot that cannot be removed (something holds a file of it) is told
// in the log; the next backup removes it.
TEST_F(SnapshotTest, SnapshotThatStaysIsRemovedByTheNextBackup) {
  std::unique_ptr<File> holder;
  on_archiver_ = [&] {
    holder = fake_.fs.Open(kSnapshot + "\\Thunderbird\\profiles.ini",
                           OpenMode::kReadShareRead);
  };
  EXPECT_TRUE(WindowBackupOfARunningClient().done());
  EXPECT_NE(Log().find("The snapshot \"" + kSnapshot +
                       "\" could not be removed; the next backup removes it."),
            std::string::npos)
      << Log();
  EXPECT_TRUE(AnySnapshotLeft());

  holder.reset();
  on_archiver_ = nullptr;
  EXPECT_TRUE(WindowBackup().done());
  EXPECT_FALSE(AnySnapshotLeft());
  EXPECT_NE(Log().find("A snapshot left by an earlier backup was removed: \"" +
                       kSnapshot + "\"."),
            std::string::npos)
      << Log();
}

// Other folders can join the profile in the snapshot under names of their
// own, below folders the snapshot makes for them.
TEST_F(SnapshotTest, EachSourceUnderItsOwnName) {
  fake_.fs.AddFile("E:\\Mail\\Elsewhere\\prefs.js", "elsewhere");
  std::string why_not;
  const std::unique_ptr<Snapshot> snapshot = TakeSnapshot(
      fake_.platform, app_.strings, kProfile,
      {{kProfile, "Thunderbird"},
       {"E:\\Mail\\Elsewhere", "Profiles-elsewhere\\1"}},
      &why_not);
  ASSERT_NE(snapshot, nullptr) << why_not;
  EXPECT_EQ(snapshot->folder(), kSnapshot);
  EXPECT_EQ(fake_.fs.Content(snapshot->PathOf("Thunderbird") + kInbox),
            "inbox mail");
  EXPECT_EQ(fake_.fs.Content(snapshot->PathOf("Profiles-elsewhere\\1") +
                             "\\prefs.js"),
            "elsewhere");
  snapshot->Remove();
  EXPECT_EQ(fake_.fs.Stat(kSnapshot), PathKind::kNone);
}

}  // namespace
}  // namespace qv
