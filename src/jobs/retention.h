// Keeping the newest N daily archives: after a backup that succeeded, the
// older archives of this computer and user are removed from the Backup
// folder, except a full archive that a kept differential one needs. Nothing
// else there is ever touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace qv {

class StringTable;
struct AppState;
struct BackupInputs;

/// One archive of this computer and user, as its name tells.
struct OwnArchive {
  std::string name;
  std::string date;       // yyyymmdd
  std::string base_date;  // a differential one's full archive; else empty
};

/// True when `name` is exactly ArchivePrefix(computer, user), a calendar
/// date as eight digits and ".7z", with letter case compared as Windows
/// compares names, or the name of a differential archive: the date,
/// kDifferentialMark and an earlier calendar date before ".7z".
bool ParseOwnArchive(TextServices& text, const std::string& name,
                     const std::string& computer, const std::string& user,
                     OwnArchive* archive);
/// ParseOwnArchive with only the archive's own date going to *date.
bool IsOwnDailyArchive(TextServices& text, const std::string& name,
                       const std::string& computer, const std::string& user,
                       std::string* date);
/// The own archives of `folder`, newest first.
std::vector<OwnArchive> OwnArchives(FileSystem& fs, TextServices& text,
                                    const std::string& folder,
                                    const std::string& computer,
                                    const std::string& user);

struct PruneOutcome {
  int removed = 0;
  std::string oldest_kept;          // archive name; empty when none removed
  std::vector<std::string> failed;  // archive names that could not be removed
};

/// Removes all but the newest `keep` restorable points among the own
/// archives of `folder`; today's archive (`today_name`) always counts among
/// the kept ones. A full archive counts as a point, and so does a
/// differential one whose full archive is there; a full archive that a kept
/// differential one needs stays without counting, and a differential one
/// without its full archive counts for nothing and goes only when it is
/// older than the oldest kept point. `keep` < 1 keeps everything.
PruneOutcome PruneDailyArchives(FileSystem& fs, TextServices& text,
                                const std::string& folder,
                                const std::string& computer,
                                const std::string& user,
                                const std::string& today_name, int64_t keep);

/// The Activity-log lines for an outcome: one when archives were removed, one
/// per archive that could not be removed.
std::vector<std::string> PruneLogLines(StringTable& strings,
                                       const PruneOutcome& outcome);

/// After a backup that succeeded: removes the older own archives beyond the
/// newest `keep` (KeepBackups) and logs what was done.
void KeepNewestArchives(AppState& app, const BackupInputs& in, int64_t keep);

}  // namespace qv
