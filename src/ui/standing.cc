/*
 * Builds the Main tab's line on where the backups stand, and repeats a warning as a tray
 * notification at most once a day. StandingLineOf turns a BackupStanding, the current time and an
 * optional next task run into text and a warning flag. ShowStanding gathers those inputs from the
 * platform and settings and puts the result on the window. AnnounceStanding takes that result and
 * records the day it warned in the preferences.
 */
#include "ui/standing.h"

#include "base/text.h"
#include "schedule/task.h"
#include "settings/settings.h"

namespace qv {

namespace {

// Shows minutes but no seconds, so {2026,12,13,3,0,5} becomes 2026-12-13 03:00.
std::string When(const LocalTime& t) {
  return ZeroPadded(t.year, 4) + "-" + TwoDigits(t.month) + "-" +
         TwoDigits(t.day) + " " + TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

std::string Age(StringTable& strings, const LocalTime& then,
                const LocalTime& now) {
  // Counts by day numbers, so 13 December 03:00 to 15 December 09:30 gives 2. A count of zero or
  // less, including a time later than now, reads as today.
  const int64_t days = DayNumber(now) - DayNumber(then);
  if (days <= 0) return strings.GetText("MainWindow", "AgeToday");
  if (days == 1) return strings.GetText("MainWindow", "AgeYesterday");
  return strings.Format("MainWindow", "AgeDays", std::to_string(days));
}

// Sizes as Explorer rounds them for a glance: one decimal below ten.
std::string Size(uint64_t bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  // Works in tenths so that one decimal survives the divisions. For 12,900,000 bytes there are
  // 129,000,000 tenths, then 125,976 after one division by 1024 (KB) and 123 after the next (MB).
  // The whole part is 12, so the result rounds to (123+5)/10, which is 12 MB. Anything below 1,024
  // bytes stays in bytes, and TB is the last unit.
  uint64_t tenths = bytes * 10;
  size_t unit = 0;
  while (tenths >= 10240 && unit + 1 < std::size(units)) {
    tenths /= 1024;
    ++unit;
  }
  if (unit == 0) return std::to_string(bytes) + " " + units[0];
  const uint64_t whole = tenths / 10;
  return whole >= 10 ? std::to_string((tenths + 5) / 10) + " " + units[unit]
                     : std::to_string(whole) + "." +
                           std::to_string(tenths % 10) + " " + units[unit];
}

std::string LastBackup(StringTable& strings, const RunRecord& r,
                       const LocalTime& now) {
  return strings.Format(
      "MainWindow", "StandingLast",
      When(r.started_local) + " (" + Age(strings, r.started_local, now) + ")",
      r.archive + ", " + Size(r.archive_size));
}

// A compact day stamp such as 20261215, compared against the day last warned.
std::string Today(const LocalTime& t) {
  return ZeroPadded(t.year, 4) + TwoDigits(t.month) + TwoDigits(t.day);
}

}  // namespace

StandingLine StandingLineOf(StringTable& strings, const BackupStanding& s,
                            const LocalTime& now,
                            const std::optional<LocalTime>& next_run) {
  StandingLine line;
  // A failure outranks staleness, and staleness outranks the plain last-backup line. When none of
  // them applies, the text stays empty.
  if (s.failed) {
    line.warning = true;
    line.text = strings.Format(
        "MainWindow",
        s.failed->kind == RunKind::kScheduledBackup ? "StandingScheduledFailed"
                                                    : "StandingFailed",
        When(s.failed->started_local), s.failed->reason);
  } else if (s.stale) {
    line.warning = true;
    // Stale with no success at all uses the StandingNone text instead of an age.
    line.text =
        s.last_success
            ? strings.Format("MainWindow", "StandingStale",
                             Age(strings, s.last_success->started_local, now))
            : strings.GetText("MainWindow", "StandingNone");
  } else if (s.last_success) {
    line.text = LastBackup(strings, *s.last_success, now);
  }
  // After a failure its reason needs the room, and the next run is no news.
  if (next_run && !s.failed) {
    // The newline only separates, so with no standing text the next run stands alone.
    if (!line.text.empty()) line.text += "\n";
    line.text += strings.Format("MainWindow", "StandingNext", When(*next_run));
  }
  return line;
}

StandingLine ShowStanding(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  const LocalTime now = p.clock.Now();
  const BackupStanding standing = StandingOf(
      ReadRunHistory(p.fs), now, static_cast<int>(app.run.settings.warn_days));
  std::optional<LocalTime> next_run;
  // The task is asked for its next run only while one is known to exist.
  if (app.run.task_present) next_run = p.system.NextTaskRun(TaskName(app));
  StandingLine line = StandingLineOf(app.strings, standing, now, next_run);
  gui.SetText(Control::BackupStanding, line.text);
  gui.SetVisible(Control::StandingIcon, line.warning);
  return line;
}

void AnnounceStanding(AppState& app, Gui& gui, const StandingLine& line,
                      const std::string& tooltip) {
  if (!line.warning) return;
  const std::string today = Today(app.platform.clock.Now());
  // Only the date is compared, so any earlier warning the same day, whatever its text, silences
  // this one.
  if (ReadSettingText(app.prefs, kKeyWarnedOn, "") == today) return;
  if (gui.MainWindowShown()) {
    gui.AddTrayIcon(tooltip);
    // Records that the tray icon was put up for this notice.
    app.run.notice_icon = true;
  }
  gui.ShowTrayNotification(app.strings.GetText("MainWindow", "WinTitle"),
                           line.text, NoticeIcon::kWarning);
  SaveSetting(app.prefs, kKeyWarnedOn, today);
}

}  // namespace qv
