/*
 * Tests the standing line from canned run records, and the start-up warning through
 * BuildMainWindow on the fake platform. The table tests call StandingOf and StandingLineOf
 * directly. StandingStartTest builds each start on a fresh FakeGui but keeps the same fake file
 * system and preferences, so the once-a-day stamp carries across starts.
 */
#include "ui/standing.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings.h"
#include "ui/event_loop.h"
#include "ui/main_window.h"

namespace qv {
namespace {

// Every record names the same archive of 12,900,000 bytes, which the line shows as 12 MB. Its
// local and UTC start times are set equal.
RunRecord Record(RunKind kind, JobEnd end, LocalTime at, std::string reason = "") {
  RunRecord r;
  r.kind = kind;
  r.end = end;
  r.started_local = at;
  r.started_utc = at;
  r.archive = "Quillvault_PC_ann_20261213.7z";
  r.archive_size = 12'900'000;
  r.reason = std::move(reason);
  return r;
}

TEST(StandingLine, SaysWhenHowLongAgoOrWhatFailed) {
  StringTable strings;
  strings.BuildDefaults();
  // Now is 09:30 on 15 December, so the 13th reads as 2 days ago and 08:00 the same day reads as
  // today.
  const LocalTime now{2026, 12, 15, 9, 30, 0};
  const RunRecord two_days = Record(RunKind::kBackup, JobEnd::kDone, {2026, 12, 13, 3, 0, 5});
  const RunRecord today = Record(RunKind::kBackup, JobEnd::kDone, {2026, 12, 15, 8, 0, 0});
  // A scheduled run that failed on the 14th, after the success of the 13th, so it is the newest
  // record.
  const RunRecord failed =
      Record(RunKind::kScheduledBackup, JobEnd::kFailed, {2026, 12, 14, 3, 0, 0},
          "Backup failed: the backup folder \"E:\\Backups\\\" cannot be "
          "reached; its drive or network share is not there.");
  // An empty history gives empty text and no warning. With a warning age of 1, the two-day-old
  // success turns stale. With a warning age of 0, the failure still takes precedence.
  const struct {
    std::vector<RunRecord> records;
    int warning_days;
    const char* text;
    bool warning;
  } cases[] = {
      {{}, 7, "", false},
      {{two_days}, 7,
       "Last backup: 2026-12-13 03:00 (2 days ago), "
       "Quillvault_PC_ann_20261213.7z, 12 MB",
       false},
      {{today}, 7,
       "Last backup: 2026-12-15 08:00 (today), "
       "Quillvault_PC_ann_20261213.7z, 12 MB",
       false},
      {{two_days, failed}, 7,
       "Warning: the scheduled backup of 2026-12-14 03:00 failed. Backup "
       "failed: the backup folder \"E:\\Backups\\\" cannot be reached; its "
       "drive or network share is not there.",
       true},
      {{two_days}, 1,
       "Warning: the last backup that succeeded was made 2 days ago.", true},
      {{failed}, 0,
       "Warning: the scheduled backup of 2026-12-14 03:00 failed. Backup "
       "failed: the backup folder \"E:\\Backups\\\" cannot be reached; its "
       "drive or network share is not there.",
       true},
  };
  for (const auto& c : cases) {
    const StandingLine line = StandingLineOf(
        strings, StandingOf(c.records, now, c.warning_days), now);
    EXPECT_EQ(line.text, c.text);
    // The text is streamed so that a failing flag names its case.
    EXPECT_EQ(line.warning, c.warning) << c.text;
  }
}

// The task's next start follows on a line of its own, except after a
// failure, whose reason needs the room.
TEST(StandingLine, NextScheduledRunFollowsUnlessAFailureIsTold) {
  StringTable strings;
  strings.BuildDefaults();
  const LocalTime now{2026, 12, 15, 9, 30, 0};
  // The next run is passed in every case, and only the failure case leaves it out.
  const LocalTime next{2026, 12, 16, 3, 0, 0};
  const RunRecord done = Record(RunKind::kBackup, JobEnd::kDone, {2026, 12, 15, 3, 0, 0});
  const RunRecord failed = Record(RunKind::kScheduledBackup, JobEnd::kFailed,
                                  {2026, 12, 15, 3, 0, 0}, "7-Zip failed.");
  // Fourteen days before now and beyond the warning age of 7, so it reads as stale yet still gets
  // the next-run line.
  const RunRecord old = Record(RunKind::kBackup, JobEnd::kDone, {2026, 12, 1, 3, 0, 0});
  const struct {
    std::vector<RunRecord> records;
    const char* text;
  } cases[] = {
      {{}, "Next scheduled backup: 2026-12-16 03:00"},
      {{done},
       "Last backup: 2026-12-15 03:00 (today), Quillvault_PC_ann_20261213.7z, "
       "12 MB\nNext scheduled backup: 2026-12-16 03:00"},
      {{old},
       "Warning: the last backup that succeeded was made 14 days ago.\n"
       "Next scheduled backup: 2026-12-16 03:00"},
      {{done, failed},
       "Warning: the scheduled backup of 2026-12-15 03:00 failed. 7-Zip "
       "failed."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StandingLineOf(strings, StandingOf(c.records, now, 7), now, next)
                  .text,
              c.text);
  }
}

// A scheduled run that failed: the first start of the day, in the tray or
// with the window, says so in a notification; the window shows it too.
class StandingStartTest : public ::testing::Test {
 protected:
  // Sets up a profile, a Lang folder and default settings, then writes one failed scheduled run
  // six hours before the clock.
  StandingStartTest() : app_(fake_.platform) {
    fake_.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    fake_.fs.AddFolder("C:\\app\\Lang");
    app_.strings.BuildDefaults();
    app_.run.profile_folder = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";
    PrepareSettings(app_.prefs);
    fake_.clock.now = {2026, 12, 14, 9, 0, 0};
    AppendRunRecord(fake_.fs, Record(RunKind::kScheduledBackup, JobEnd::kFailed,
                                  {2026, 12, 14, 3, 0, 0}, "7-Zip failed."));
  }
  // Each start saves the open-to-tray choice, reloads the settings and builds on a new FakeGui, so
  // notifications and tray state start empty. It returns the notifications raised during the
  // build.
  std::vector<std::string> Start(bool in_tray) {
    SaveSetting(app_.prefs, kKeyOpenToTray, in_tray ? 1 : 0);
    app_.run.settings = LoadSettings(app_.prefs);
    gui_ = std::make_unique<FakeGui>();
    EXPECT_TRUE(BuildMainWindow(app_, *gui_));
    shown_ = gui_->GetText(Control::BackupStanding);
    return gui_->notifications;
  }
  FakePlatform fake_;
  AppState app_;
  std::unique_ptr<FakeGui> gui_;
  std::string shown_;
};

TEST_F(StandingStartTest, AFailureIsAnnouncedOnceADay) {
  const std::string said =
      "Warning: the scheduled backup of 2026-12-14 03:00 failed. 7-Zip failed.";
  const std::vector<std::string> first = Start(false);
  EXPECT_EQ(shown_, said);
  EXPECT_TRUE(gui_->at(Control::StandingIcon).visible);
  // The first start of the day gives exactly one notification, which carries the line's text and
  // uses the warning icon.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find(said), std::string::npos) << first[0];
  EXPECT_EQ(gui_->notice_icons, std::vector<NoticeIcon>{NoticeIcon::kWarning});
  // The icon that carries it while the window is shown goes with it.
  EXPECT_TRUE(gui_->tray_present);
  // Ending the notice and then closing lets the event loop run out, and the tray icon must be gone
  // by then.
  gui_->events.push_back({EventKind::kNoticeEnded, Control::kCount, MenuItem::kCount});
  gui_->events.push_back({EventKind::kClose, Control::kCount, MenuItem::kCount});
  gui_->SetState(Control::CheckClose, 0);
  FakeShellLinks links;
  links.fs = &fake_.fs;
  RunEventLoop(app_, *gui_, links);
  EXPECT_FALSE(gui_->tray_present);

  // On the same day, from the tray or with the window, no second notification comes, since the
  // stamp already says today.
  EXPECT_TRUE(Start(true).empty()) << "once a day";
  EXPECT_TRUE(Start(false).empty());
  EXPECT_EQ(shown_, said) << "the window still says it";
  // Moving to the 15th makes the stored stamp differ from today, so the next start notifies again.
  fake_.clock.now.day = 15;
  EXPECT_EQ(Start(true).size(), 1u);
}

TEST_F(StandingStartTest, NoWarningNoSignAndNoNotice) {
  // A success at 08:00 after the 03:00 failure is the newest record, so nothing warns.
  AppendRunRecord(fake_.fs, Record(RunKind::kBackup, JobEnd::kDone,
                                   {2026, 12, 14, 8, 0, 0}));
  EXPECT_TRUE(Start(false).empty());
  EXPECT_FALSE(gui_->at(Control::StandingIcon).visible);
  EXPECT_FALSE(gui_->tray_present);
}

}  // namespace
}  // namespace qv
