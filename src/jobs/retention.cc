#include "jobs/retention.h"

#include <algorithm>

#include "base/text.h"
#include "i18n/string_table.h"
#include "jobs/activity_log.h"
#include "jobs/archive_name.h"
#include "state/app_state.h"

namespace qv {

namespace {

struct Dated {
  std::string date;
  std::string name;
};

}  // namespace

bool IsOwnDailyArchive(TextServices& text, const std::string& name,
                       const std::string& computer, const std::string& user,
                       std::string* date) {
  const std::string prefix = text.ToUpper(ArchivePrefix(computer, user));
  const std::string upper = text.ToUpper(name);
  // Upper-casing keeps digits and the dot, so the tail is still 8 + ".7Z".
  if (upper.size() != prefix.size() + 8 + 3) return false;
  if (upper.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = upper.substr(prefix.size(), 8);
  // A name with an impossible date is not one this program wrote.
  if (!IsCalendarDate(digits) ||
      upper.compare(prefix.size() + 8, 3, ".7Z") != 0) {
    return false;
  }
  if (date != nullptr) *date = digits;
  return true;
}

PruneOutcome PruneDailyArchives(FileSystem& fs, TextServices& text,
                                const std::string& folder,
                                const std::string& computer,
                                const std::string& user,
                                const std::string& today_name, int64_t keep) {
  PruneOutcome outcome;
  if (keep < 1) return outcome;
  std::vector<Dated> own;
  for (const std::string& name : fs.ListFiles(folder, "*")) {
    std::string date;
    if (IsOwnDailyArchive(text, name, computer, user, &date)) {
      own.push_back({date, name});
    }
  }
  // Today's archive first, then newest first: a clock set back can leave
  // archives dated later than today, and they must not push today's out.
  const std::string today = text.ToUpper(today_name);
  std::stable_sort(own.begin(), own.end(), [&](const Dated& a, const Dated& b) {
    const bool at = text.ToUpper(a.name) == today;
    const bool bt = text.ToUpper(b.name) == today;
    if (at != bt) return at;
    return a.date > b.date;
  });
  if (own.size() <= static_cast<uint64_t>(keep)) return outcome;
  const auto kept = static_cast<size_t>(keep);
  outcome.oldest_kept = own[kept - 1].name;
  for (size_t i = kept; i < own.size(); ++i) {
    if (fs.Remove(folder + own[i].name)) {
      ++outcome.removed;
    } else {
      outcome.failed.push_back(own[i].name);
    }
  }
  return outcome;
}

std::vector<std::string> PruneLogLines(StringTable& strings,
                                       const PruneOutcome& outcome) {
  std::vector<std::string> lines;
  if (outcome.removed > 0) {
    lines.push_back(strings.Format("LogMessages", "LogPruned",
                                   std::to_string(outcome.removed),
                                   outcome.oldest_kept));
  }
  for (const std::string& name : outcome.failed) {
    lines.push_back(strings.Format("LogMessages", "LogPruneFailed", name));
  }
  return lines;
}

void KeepNewestArchives(AppState& app, const BackupInputs& in, int64_t keep) {
  if (keep < 1) return;
  Platform& p = app.platform;
  const PruneOutcome outcome = PruneDailyArchives(
      p.fs, p.text, in.folder, in.computer, in.user, ArchiveName(in), keep);
  for (const std::string& line : PruneLogLines(app.strings, outcome)) {
    WriteLog(p, kLogName, line);
  }
}

}  // namespace qv
