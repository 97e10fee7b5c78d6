// The history of runs: one machine-readable line per backup, restore and
// verification, appended to a file beside the Activity log, and what it
// says about where the backups stand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "state/job_outcome.h"

namespace qv {

/// The file beside the log, in the current directory.
inline constexpr char kHistoryFileName[] = "Backup.history";

enum class RunKind { kBackup, kScheduledBackup, kRestore, kVerify };

struct RunRecord {
  LocalTime started_utc;
  LocalTime started_local;
  RunKind kind = RunKind::kBackup;
  JobEnd end = JobEnd::kDone;
  int exit_code = 0;
  std::string archive;  // file name, no folder; empty when none
  uint64_t archive_size = 0;
  int64_t seconds = 0;  // how long the run took
  std::string reason;   // the failure in words; empty after a success
};

/// One line without its line end: tab-separated fields, UTC start first
/// ("2026-12-13T02:00:05Z"), then the local start, the kind, the end, the
/// exit code, the archive, its size, the duration and the reason. Tabs and
/// line breaks in the texts become blanks.
std::string FormatRunRecord(const RunRecord& record);
/// The record of one line; nothing for a damaged or foreign line.
std::optional<RunRecord> ParseRunRecord(std::string_view line);

/// Appends the record as one line in one write, so that runs of other
/// processes appending at the same moment never split it. A record that
/// cannot be written is dropped: the log still has the outcome.
void AppendRunRecord(FileSystem& fs, const RunRecord& record);
/// Every readable record in the order written; damaged lines are skipped.
std::vector<RunRecord> ReadRunHistory(FileSystem& fs);

/// Days since 1970-01-01 of a calendar day.
int64_t DayNumber(const LocalTime& t);
/// Seconds from `from` to `to` (both in the same zone); negative when `to`
/// is earlier.
int64_t SecondsBetween(const LocalTime& from, const LocalTime& to);

/// Notes the start of a run and, at its end, appends its record.
class RunRecorder {
 public:
  RunRecorder(Platform& p, RunKind kind);
  /// `archive` is the archive's full path when the run wrote or read one;
  /// its size is taken from the file.
  void Finish(const JobOutcome& outcome, const std::string& archive);

 private:
  Platform& p_;
  RunRecord record_;
};

/// Runs a job and appends its record, the refused and cancelled runs too.
/// The record's archive is `folder` followed by the outcome's archive, when
/// the outcome names one.
JobOutcome RecordedRun(Platform& p, RunKind kind, const std::string& folder,
                       const std::function<JobOutcome()>& run);

/// Where the backups stand, read from the history.
struct BackupStanding {
  /// The newest successful backup, when there is one.
  std::optional<RunRecord> last_success;
  /// The newest backup run when it failed (a later success clears it).
  std::optional<RunRecord> failed;
  /// No success within the warning age (also when there never was one but
  /// a backup was tried).
  bool stale = false;
};

/// The standing of the backups of `records` at `now` (local time): a
/// warning age of 0 days never makes them stale.
BackupStanding StandingOf(const std::vector<RunRecord>& records,
                          const LocalTime& now, int warning_days);

}  // namespace qv
