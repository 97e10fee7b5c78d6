// The restore's journal. Before a restore moves the first profile folder it
// writes down every folder it will swap, beside the Thunderbird folder; once
// every new folder is in place it says so. A restore cut off half-way (a
// power cut, the program ended) is finished by the next start from it, one
// way or the other, so that no place is ever left without its profile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/string_table.h"
#include "platform/ports.h"

namespace qv {

/// "<Thunderbird folder>.restore-journal".
inline constexpr char kJournalSuffix[] = ".restore-journal";
/// Held open by the running restore in its staging folder, so that nobody
/// takes its folders for a cut-off restore's.
inline constexpr char kRestoreInUse[] = "in-use";

/// One place of a swap.
struct JournalPlace {
  std::string place;   // the profile folder
  std::string staged;  // its new folder, ready on the same volume
  std::string aside;   // where its old folder goes; empty when it had none
};

struct RestoreJournal {
  /// Every new folder is in place; only the old ones are left to delete.
  bool placed = false;
  std::vector<JournalPlace> places;
  /// Folders of the restore to remove at its end (the staging folders).
  std::vector<std::string> scratch;
  /// Folders made above a place that had none, removed again when the old
  /// state comes back; deepest last.
  std::vector<std::string> made;
  /// The file the running restore holds open.
  std::string in_use;
};

/// The journal as UTF-8 text: a comment line, then "placed" 0 or 1, then
/// one tab-separated line per place, scratch folder and the in-use file.
std::string JournalText(const RestoreJournal& journal);
/// False when the text is no journal (a line it does not know, no header or
/// no "placed" line). A journal without places names only folders to remove.
bool ReadJournal(std::string_view text, RestoreJournal* journal);
/// Writes the journal beside `path` and then puts it in place in one step.
bool WriteJournal(FileSystem& fs, const std::string& path,
                  const RestoreJournal& journal);

enum class Recovery {
  kNothing,     // no journal and no leftovers
  kRunning,     // another run's restore is under way: nothing was touched
  kFinished,    // every new folder was in place: the old ones were deleted
  kRolledBack,  // every place has its old folder again
  kFailed,      // a folder could not be moved back: the journal stays
};

struct RecoveryOutcome {
  Recovery what = Recovery::kNothing;
  /// What the status line (or a box of an unattended run) says once; empty
  /// when nothing was done that the user needs to hear of.
  std::string notice;
};

/// Finishes a restore of `profile` (the Thunderbird folder) that was cut
/// off: with its journal saying every new folder is in place, the old ones
/// are deleted; otherwise every place gets its old folder back. A folder
/// found in the way of an old one is kept under a new name, never deleted.
/// Then the staging and set-aside folders beside `profile` that no journal
/// names and no running restore holds are removed. Each step is logged.
RecoveryOutcome FinishInterruptedRestore(Platform& p, StringTable& strings,
                                         const std::string& profile);

}  // namespace qv
