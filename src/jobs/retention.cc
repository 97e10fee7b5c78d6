/*
 * Recognises the archive names this program writes for a computer and user, lists those archives
 * newest first, and prunes them. A name is the upper-cased ArchivePrefix, an eight-digit calendar
 * date, optionally the differential mark and a strictly earlier base date, then ".7z", all
 * compared case-insensitively. PruneDailyArchives keeps today's archive plus enough of the newest
 * ones to make `keep` restorable points, and also keeps every full archive that a kept
 * differential is based on. PruneLogLines turns the outcome into log lines, and KeepNewestArchives
 * runs both steps for a backup's folder.
 */
#include "jobs/retention.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/text.h"
#include "i18n/string_table.h"
#include "jobs/activity_log.h"
#include "jobs/archive_name.h"
#include "state/app_state.h"

namespace qv {

namespace {

// The eight digits at `at` of `upper`, when they are a calendar date.
bool DateAt(const std::string& upper, size_t at, std::string* date) {
  // The length check comes before the substr, so a short name fails instead of yielding a partial
  // date.
  if (upper.size() < at + 8) return false;
  *date = upper.substr(at, 8);
  return IsCalendarDate(*date);
}

}  // namespace

bool ParseOwnArchive(TextServices& text, const std::string& name,
                     const std::string& computer, const std::string& user,
                     OwnArchive* archive) {
  const std::string prefix = text.ToUpper(ArchivePrefix(computer, user));
  const std::string upper = text.ToUpper(name);
  // Upper-casing keeps digits, "_" and the dot, so the tail keeps its length.
  if (upper.compare(0, prefix.size(), prefix) != 0) return false;
  OwnArchive own;
  own.name = name;
  // A name with an impossible date is not one this program wrote.
  if (!DateAt(upper, prefix.size(), &own.date)) return false;
  size_t rest = prefix.size() + 8;
  const std::string mark = text.ToUpper(kDifferentialMark);
  if (upper.compare(rest, mark.size(), mark) == 0) {
    // A differential's base date must compare as a string below its own date; an equal or later
    // base is refused.
    if (!DateAt(upper, rest + mark.size(), &own.base_date) ||
        own.base_date >= own.date) {
      return false;
    }
    rest += mark.size() + 8;
  }
  // The name must end exactly after the dates. Example: with a 10-character prefix and no mark,
  // `rest` is 18 and only a 21-character name ending in ".7Z" is accepted.
  if (upper.size() != rest + 3 || upper.compare(rest, 3, ".7Z") != 0) {
    return false;
  }
  // `archive` may be null when only the answer is wanted.
  if (archive != nullptr) *archive = std::move(own);
  return true;
}

bool IsOwnDailyArchive(TextServices& text, const std::string& name,
                       const std::string& computer, const std::string& user,
                       std::string* date) {
  OwnArchive own;
  if (!ParseOwnArchive(text, name, computer, user, &own)) return false;
  if (date != nullptr) *date = own.date;
  return true;
}

std::vector<OwnArchive> OwnArchives(FileSystem& fs, TextServices& text,
                                    const std::string& folder,
                                    const std::string& computer,
                                    const std::string& user) {
  std::vector<OwnArchive> own;
  for (const std::string& name : fs.ListFiles(folder, "*")) {
    OwnArchive archive;
    if (ParseOwnArchive(text, name, computer, user, &archive)) {
      own.push_back(std::move(archive));
    }
  }
  // Newest date first; the stable sort keeps the listing order among archives of the same date.
  std::stable_sort(
      own.begin(), own.end(),
      [](const OwnArchive& a, const OwnArchive& b) { return a.date > b.date; });
  return own;
}

PruneOutcome PruneDailyArchives(FileSystem& fs, TextServices& text,
                                const std::string& folder,
                                const std::string& computer,
                                const std::string& user,
                                const std::string& today_name, int64_t keep) {
  PruneOutcome outcome;
  // A `keep` below one removes nothing and reports nothing.
  if (keep < 1) return outcome;
  std::vector<OwnArchive> own = OwnArchives(fs, text, folder, computer, user);
  // Today's archive first: a clock set back can leave archives dated later
  // than today, and they must not push today's out.
  const std::string today = text.ToUpper(today_name);
  // Moves today's archive to the front without reordering the rest, so it is always counted among
  // the kept points.
  std::stable_partition(own.begin(), own.end(), [&](const OwnArchive& a) {
    return text.ToUpper(a.name) == today;
  });
  std::set<std::string> full_dates;
  for (const OwnArchive& a : own) {
    if (a.base_date.empty()) full_dates.insert(a.date);
  }
  std::vector<bool> kept(own.size(), false);
  std::set<std::string> needed;  // dates of full archives kept points need
  int64_t points = 0;
  // The newest archives are kept until `keep` restorable points are counted. A differential whose
  // full archive is missing is kept but not counted. Example, keep 2: [differential without its
  // base, full A, differential on A] keeps all three and counts the last two.
  for (size_t i = 0; i < own.size() && points < keep; ++i) {
    kept[i] = true;
    const bool restorable =
        own[i].base_date.empty() || full_dates.contains(own[i].base_date);
    if (!restorable) continue;
    ++points;
    outcome.oldest_kept = own[i].name;
    if (!own[i].base_date.empty()) needed.insert(own[i].base_date);
  }
  for (size_t i = 0; i < own.size(); ++i) {
    // Besides the kept ones, each full archive that a kept differential names as its base
    // survives.
    if (kept[i] || (own[i].base_date.empty() && needed.contains(own[i].date))) {
      continue;
    }
    // The name is appended to `folder` directly, so `folder` must end in a separator.
    if (fs.Remove(folder + own[i].name)) {
      ++outcome.removed;
    } else {
      outcome.failed.push_back(own[i].name);
    }
  }
  // With nothing removed or refused, no oldest name is reported.
  if (outcome.removed == 0 && outcome.failed.empty())
    outcome.oldest_kept.clear();
  return outcome;
}

std::vector<std::string> PruneLogLines(StringTable& strings,
                                       const PruneOutcome& outcome) {
  std::vector<std::string> lines;
  // One summary line when something was removed, then one line for each archive that could not be
  // removed.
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
