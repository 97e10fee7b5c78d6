/*
 * Tests the history line format, the reading of a file with damaged lines, RunRecorder on a
 * FakePlatform, and StandingOf across warning ages, failures, cancellations and a leap day.
 */
#include "jobs/run_history.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

// Sets the UTC and local starts alike and gives failed runs exit code 2; StandingOf reads only the
// kind, the end and the local start.
RunRecord Record(RunKind kind, JobEnd end, LocalTime local) {
  RunRecord r;
  r.kind = kind;
  r.end = end;
  r.started_local = local;
  r.started_utc = local;
  r.exit_code = end == JobEnd::kFailed ? 2 : 0;
  return r;
}

TEST(RunHistory, ALineReadsBackAsWritten) {
  RunRecord r;
  r.started_utc = {2026, 12, 14, 2, 0, 5};
  r.started_local = {2026, 12, 14, 3, 0, 5};
  r.kind = RunKind::kScheduledBackup;
  r.end = JobEnd::kFailed;
  r.exit_code = -7;
  r.archive = "Quillvault_PC_ann_20261214.7z";
  // A size past 32 bits checks that the field keeps all 64.
  r.archive_size = 12345678901;
  r.seconds = 73;
  // The \r\n becomes two blanks and the tab one, giving "first line  second part".
  r.reason = "first line\r\nsecond\tpart";
  const std::string line = FormatRunRecord(r);
  EXPECT_EQ(line,
            "2026-12-14T02:00:05Z\t2026-12-14 03:00:05\tscheduled\tfailed\t-7\t"
            "Quillvault_PC_ann_20261214.7z\t12345678901\t73\t"
            "first line  second part");
  // The trailing "\r" is what ReadRunHistory would leave; formatting again gives the same line
  // because the reason was already blanked.
  const std::optional<RunRecord> back = ParseRunRecord(line + "\r");
  ASSERT_TRUE(back);
  EXPECT_EQ(FormatRunRecord(*back), line);
}

TEST(RunHistory, DamagedOrForeignLinesAreSkipped) {
  const std::string good =
      "2026-12-14T02:00:05Z\t2026-12-14 03:00:05\tbackup\tdone\t0\ta.7z\t9\t1\t";
  FakeFileSystem fs;
  // Between the two good lines: one without its trailing tab (eight fields), month 13, an unknown
  // end word, a negative size, a UTC start without T and Z, foreign text and raw bytes. The last
  // good line has no line end.
  fs.AddFile(kHistoryFileName,
             good + "\r\n" +
                 "2026-12-14T02:00:05Z\t2026-12-14 03:00:05\tbackup\tdone\t0\ta.7z\t9\t1\r\n" +
                 "2026-13-14T02:00:05Z\t2026-12-14 03:00:05\tbackup\tdone\t0\ta.7z\t9\t1\t\r\n" +
                 "2026-12-14T02:00:05Z\t2026-12-14 03:00:05\tbackup\tmaybe\t0\ta.7z\t9\t1\t\r\n" +
                 "2026-12-14T02:00:05Z\t2026-12-14 03:00:05\tbackup\tdone\t0\ta.7z\t-9\t1\t\r\n" +
                 "2026-12-14 02:00:05\t2026-12-14 03:00:05\tbackup\tdone\t0\ta.7z\t9\t1\t\r\n" +
                 "Database backup successfully saved to \"D:\\\" 12/14/2026\r\n" +
                 std::string("\0\xFF\x01", 3) + "\r\n" + good);
  const std::vector<RunRecord> records = ReadRunHistory(fs);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(FormatRunRecord(records[0]), good);
  EXPECT_EQ(FormatRunRecord(records[1]), good);
}

TEST(RunHistory, TheRecorderAppendsOneLinePerRunWithTheArchivesSize) {
  FakePlatform fake;
  fake.fs.AddFile("D:\\Backups\\a.7z", std::string(1000, 'x'));
  RunRecorder first(fake.platform, RunKind::kBackup);
  // Two minutes on the fake clock between start and Finish give the 120 seconds below; the 1000
  // comes from the file's contents.
  fake.clock.now.minute += 2;
  first.Finish(JobOutcome{}, "D:\\Backups\\a.7z");
  RunRecorder second(fake.platform, RunKind::kVerify);
  // With no archive, the name and size stay empty and 0, and the failure's reason is kept.
  second.Finish(JobOutcome::Failed(2, "damaged"), "");
  const std::vector<RunRecord> records = ReadRunHistory(fake.fs);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(FormatRunRecord(records[0]),
            "2025-03-07T13:05:09Z\t2025-03-07 14:05:09\tbackup\tdone\t0\ta.7z\t"
            "1000\t120\t");
  EXPECT_EQ(records[1].kind, RunKind::kVerify);
  EXPECT_EQ(records[1].reason, "damaged");
}

TEST(BackupStanding, FailuresAndAgeAsTheWarningSays) {
  const LocalTime now{2026, 12, 14, 9, 0, 0};
  // 8 days and 1 hour before now, beyond a 7-day warning; six_days is exactly 6 days back and
  // stays within it.
  const LocalTime eight_days{2026, 12, 6, 8, 0, 0};
  const LocalTime six_days{2026, 12, 8, 9, 0, 0};
  const LocalTime yesterday{2026, 12, 13, 3, 0, 0};
  const RunRecord ok8 = Record(RunKind::kScheduledBackup, JobEnd::kDone, eight_days);
  const RunRecord ok6 = Record(RunKind::kBackup, JobEnd::kDone, six_days);
  const RunRecord failed = Record(RunKind::kScheduledBackup, JobEnd::kFailed, yesterday);
  const RunRecord cancelled = Record(RunKind::kBackup, JobEnd::kCancelled, yesterday);
  const RunRecord restore = Record(RunKind::kRestore, JobEnd::kFailed, yesterday);
  const struct {
    const char* what;
    std::vector<RunRecord> records;
    int warning_days;
    bool stale, failed;
  } cases[] = {
      {"nothing yet", {}, 7, false, false},
      {"8 days", {ok8}, 7, true, false},
      {"6 days", {ok6}, 7, false, false},
      {"8 days, warning off", {ok8}, 0, false, false},
      {"newest failed", {ok6, failed}, 7, false, true},
      {"only failures", {failed}, 7, true, true},
      {"a later success clears", {failed, ok6}, 7, false, false},
      {"cancel and restore say nothing", {ok6, cancelled, restore}, 7, false, false},
      {"February to March", {Record(RunKind::kBackup, JobEnd::kDone, {2028, 2, 27, 9, 0, 0})}, 4, true, false},
  };
  for (const auto& c : cases) {
    // 2028 is a leap year, so 27 Feb 09:00 to 2 Mar 09:00:01 is 4 days and 1 second, just past a
    // 4-day warning.
    const LocalTime at = std::string(c.what) == "February to March"
                             ? LocalTime{2028, 3, 2, 9, 0, 1}
                             : now;
    const BackupStanding s = StandingOf(c.records, at, c.warning_days);
    EXPECT_EQ(s.stale, c.stale) << c.what;
    EXPECT_EQ(s.failed.has_value(), c.failed) << c.what;
  }
}

}  // namespace
}  // namespace qv
