/*
 * Writes and reads the run history as tab-separated lines and judges from it how the backups
 * stand. FormatRunRecord and ParseRunRecord convert between a RunRecord and its nine fields;
 * AppendRunRecord and ReadRunHistory move those lines to and from kHistoryFileName. RunRecorder
 * takes the start times when constructed, and Finish fills in the outcome, archive size and
 * duration before appending; RecordedRun wraps a job in that pair of calls. StandingOf walks the
 * records in written order, using SecondsBetween for the warning age.
 */
#include "jobs/run_history.h"

#include <array>
#include <memory>
#include <string_view>

#include "base/text.h"

namespace qv {

namespace {

// Each kind and end by its place in RunKind and JobEnd.
constexpr std::array<std::string_view, 4> kKindWords = {"backup", "scheduled",
                                                        "restore", "verify"};
// This table is indexed through EndIndex, not by casting JobEnd, so its order here is what the
// file stores.
constexpr std::array<std::string_view, 3> kEndWords = {"done", "cancelled",
                                                       "failed"};
// In order: UTC start, local start, kind, end, exit code, archive, size, seconds and reason.
constexpr size_t kFields = 9;

template <size_t N>
std::string_view WordOf(const std::array<std::string_view, N>& words,
                        size_t i) {
  // An index outside the table yields an empty word, which IndexOf never finds, so such a record
  // cannot be read back.
  return i < words.size() ? words[i] : std::string_view();
}

template <size_t N>
std::optional<size_t> IndexOf(const std::array<std::string_view, N>& words,
                              std::string_view word) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (word == words[i]) return i;
  }
  return std::nullopt;
}

size_t EndIndex(JobEnd end) {
  switch (end) {
    case JobEnd::kDone:
      return 0;
    case JobEnd::kCancelled:
      return 1;
    case JobEnd::kFailed:
      break;
  }
  // kFailed, and any value outside the three cases, maps to 2.
  return 2;
}

// Blanking tabs and line breaks keeps the record on one line with exactly nine fields; a \r\n pair
// becomes two blanks.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::string DateText(const LocalTime& t) {
  return ZeroPadded(t.year, 4) + "-" + TwoDigits(t.month) + "-" +
         TwoDigits(t.day);
}

std::string ClockText(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" +
         TwoDigits(t.second);
}

// "yyyy-mm-dd" `between` "hh:mm:ss" `after`, every field in its range.
std::optional<LocalTime> ParseTime(std::string_view text, char between,
                                   std::string_view after) {
  // The date and time take exactly 19 characters, so this length check makes every fixed index
  // below valid; "2026-12-14T02:00:05Z" passes with 'T' and "Z".
  if (text.size() != 19 + after.size() || text.substr(19) != after) {
    return std::nullopt;
  }
  auto number = [&](size_t at, size_t width) -> std::optional<int> {
    const std::string_view digits = text.substr(at, width);
    if (!AllDigits(digits)) return std::nullopt;
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
  };
  if (text[4] != '-' || text[7] != '-' || text[10] != between ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2),
             hour = number(11, 2), minute = number(14, 2),
             second = number(17, 2);
  // Days up to 31 pass in any month, and a second of 60 is accepted for a leap second.
  if (!year || !month || !day || !hour || !minute || !second ||
      *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  return LocalTime{*year, *month, *day, *hour, *minute, *second};
}

std::optional<int64_t> ParseNumber(std::string_view text, bool sign) {
  const bool negative = sign && !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // At most 18 digits stays below the int64_t limit, so the sum cannot overflow. A '-' is taken
  // only when sign is true, so sizes and durations reject it.
  if (!AllDigits(text) || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

}  // namespace

std::string FormatRunRecord(const RunRecord& r) {
  std::string line = DateText(r.started_utc) + "T" + ClockText(r.started_utc) +
                     "Z\t" + DateText(r.started_local) + " " +
                     ClockText(r.started_local) + "\t";
  line += WordOf(kKindWords, static_cast<size_t>(r.kind));
  line += '\t';
  line += WordOf(kEndWords, EndIndex(r.end));
  line += '\t' + std::to_string(r.exit_code) + '\t' + OneLine(r.archive) +
          '\t' + std::to_string(r.archive_size) + '\t' +
          std::to_string(r.seconds) + '\t' + OneLine(r.reason);
  return line;
}

std::optional<RunRecord> ParseRunRecord(std::string_view line) {
  // Lines are split at '\n' only, so the '\r' of a \r\n ending is dropped here.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string_view> f = SplitAtTabs(line);
  if (f.size() != kFields) return std::nullopt;
  const auto utc = ParseTime(f[0], 'T', "Z");
  const auto local = ParseTime(f[1], ' ', "");
  const auto kind = IndexOf(kKindWords, f[2]);
  const auto end = IndexOf(kEndWords, f[3]);
  const auto code = ParseNumber(f[4], true);
  const auto size = ParseNumber(f[6], false);
  const auto seconds = ParseNumber(f[7], false);
  if (!utc || !local || !kind || !end || !code || !size || !seconds ||
      *code < INT32_MIN || *code > INT32_MAX) {
    return std::nullopt;
  }
  RunRecord r;
  r.started_utc = *utc;
  r.started_local = *local;
  r.kind = static_cast<RunKind>(*kind);
  r.end = *end == 0 ? JobEnd::kDone
                    : *end == 1 ? JobEnd::kCancelled : JobEnd::kFailed;
  r.exit_code = static_cast<int>(*code);
  r.archive = std::string(f[5]);
  r.archive_size = static_cast<uint64_t>(*size);
  r.seconds = *seconds;
  r.reason = std::string(f[8]);
  return r;
}

void AppendRunRecord(FileSystem& fs, const RunRecord& record) {
  std::unique_ptr<File> file =
      fs.Open(kHistoryFileName, OpenMode::kAppendShareAll);
  // The whole line and its ending go out in one Append; if the file cannot be opened, the record
  // is dropped without an error.
  if (file) file->Append(FormatRunRecord(record) + "\r\n");
}

std::vector<RunRecord> ReadRunHistory(FileSystem& fs) {
  std::vector<RunRecord> records;
  std::string text;
  std::unique_ptr<File> file =
      fs.Open(kHistoryFileName, OpenMode::kReadShareReadWrite);
  // A missing or unreadable file gives an empty history.
  if (!file || !file->ReadAll(&text)) return records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end is still read; empty lines fail to parse and are skipped.
    if (end == std::string::npos) end = text.size();
    if (auto record =
            ParseRunRecord(std::string_view(text).substr(start, end - start))) {
      records.push_back(std::move(*record));
    }
    start = end + 1;
  }
  return records;
}

int64_t DayNumber(const LocalTime& t) {
  // Days from civil, counting years from March so that the leap day ends
  // a year.
  const int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  // Subtracting 399 for negative years makes the division round down, so era is a floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t month = t.month > 2 ? t.month - 3 : t.month + 9;
  // Counting from March, (153 * month + 2) / 5 gives the days before the month; January is month
  // 10, giving 306.
  const int64_t day_of_year = (153 * month + 2) / 5 + t.day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 -
                             year_of_era / 100 + day_of_year;
  // Subtracting 719468 makes 1970-01-01 day 0. For 1970-03-01: y is 1970, era 4, year_of_era 370,
  // day_of_era 135139, and 584388 + 135139 - 719468 gives 59.
  return era * 146097 + day_of_era - 719468;
}

int64_t SecondsBetween(const LocalTime& from, const LocalTime& to) {
  // Every day counts as 86400 seconds; leap seconds and zone offsets play no part.
  auto seconds = [](const LocalTime& t) {
    return DayNumber(t) * 86400 + int64_t{t.hour} * 3600 +
           int64_t{t.minute} * 60 + t.second;
  };
  return seconds(to) - seconds(from);
}

RunRecorder::RunRecorder(Platform& p, RunKind kind) : p_(p) {
  record_.kind = kind;
  record_.started_utc = p.clock.NowUtc();
  record_.started_local = p.clock.Now();
}

void RunRecorder::Finish(const JobOutcome& outcome,
                         const std::string& archive) {
  // record_ is copied, so the start times stay as the constructor took them.
  RunRecord r = record_;
  r.end = outcome.end;
  r.exit_code = outcome.exit_code;
  r.reason = outcome.done() ? "" : outcome.reason;
  if (!archive.empty()) {
    // find_last_of yields npos when there is no separator, and npos + 1 wraps to 0, keeping the
    // whole name.
    r.archive = archive.substr(archive.find_last_of("\\/") + 1);
    std::unique_ptr<File> file =
        p_.fs.Open(archive, OpenMode::kReadShareReadWrite);
    // The size is 0 when the archive cannot be opened or measured.
    if (!file || !file->Size(&r.archive_size)) r.archive_size = 0;
  }
  // The duration uses UTC, so a change of local offset during the run does not skew it; a clock
  // set back gives a negative span, stored as 0.
  const int64_t took = SecondsBetween(record_.started_utc, p_.clock.NowUtc());
  r.seconds = took > 0 ? took : 0;
  AppendRunRecord(p_.fs, r);
}

JobOutcome RecordedRun(Platform& p, RunKind kind, const std::string& folder,
                       const std::function<JobOutcome()>& run) {
  // The recorder is built before run() so that the start time precedes the job.
  RunRecorder recorder(p, kind);
  JobOutcome outcome = run();
  recorder.Finish(outcome,
                  outcome.archive.empty() ? "" : folder + outcome.archive);
  return outcome;
}

BackupStanding StandingOf(const std::vector<RunRecord>& records,
                          const LocalTime& now, int warning_days) {
  BackupStanding standing;
  bool tried = false;
  // Records come in written order, oldest first, so each later backup overwrites what earlier ones
  // set.
  for (const RunRecord& r : records) {
    if (r.kind != RunKind::kBackup && r.kind != RunKind::kScheduledBackup) {
      continue;
    }
    // A run the user cancelled says nothing about whether backups work.
    if (r.end == JobEnd::kCancelled) continue;
    tried = true;
    if (r.end == JobEnd::kDone) {
      standing.last_success = r;
      // A success clears an earlier failure; only a failure after the newest success stays.
      standing.failed.reset();
    } else {
      standing.failed = r;
    }
  }
  // Stale needs a positive warning age and at least one backup that was not cancelled; with no
  // success at all, it is stale. For example, a success at 2026-12-06 08:00 with now at 12-14
  // 09:00 is 8 days and 1 hour, more than a 7-day warning.
  if (warning_days > 0 && tried) {
    standing.stale =
        !standing.last_success ||
        SecondsBetween(standing.last_success->started_local, now) >
            int64_t{warning_days} * 86400;
  }
  return standing;
}

}  // namespace qv
