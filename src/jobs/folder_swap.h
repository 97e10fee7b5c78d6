// The all-or-nothing swap of a restore: each profile folder (the Thunderbird
// folder and every profile kept elsewhere) takes its new folder, or none
// does, and the way a restore can end.
#pragma once

#include <string>
#include <vector>

#include "jobs/archiver.h"
#include "platform/ports.h"

namespace qv {

enum class RestoreFailure {
  kNone,
  kArchiverNotStarted,
  kArchiverFailed,      // 7-Zip's exit code was not 0
  kPasswordProtected,   // 7-Zip stopped at its question for the password
  kWrongPassword,       // the password given was not the archive's
  kNoProfileInArchive,  // no folder Thunderbird at the top of the archive
  kProfileInUse,        // a file of the profile is held by another program
  kNotReplaced,         // a folder could not be made or renamed
  /// The new profile could not take the old one's place, and the old one
  /// could not be renamed back: it is kept under `aside`.
  kLeftAside,
  /// The folders of a profile's recorded place cannot be made (a drive that
  /// is not there): `place`.
  kPlaceNotMade,
  /// The archive's index lists a profile for `place` that it does not hold.
  kElsewhereMissing,
  /// The recorded `place` holds `held_file`, which a restore must keep.
  kPlaceHoldsKept,
  /// The full archive `place` that a differential archive needs is not
  /// beside it.
  kBaseMissing,
  /// `place` is not the full archive the differential one was made from:
  /// its size is not the recorded one, which `held_file` holds.
  kBaseDiffers,
  /// The full archive `place` could not be extracted, as `archiver` ended.
  kBaseDamaged,
};

struct RestoreOutcome {
  RestoreFailure failure = RestoreFailure::kNone;
  ArchiverOutcome archiver;  // how 7-Zip ended
  std::string held_file;     // with kProfileInUse and kPlaceHoldsKept
  /// With kProfileInUse: the system's words for why `held_file` could not
  /// be opened (in use, access denied...); empty when it did not say.
  std::string held_reason;
  std::string aside;         // with kLeftAside
  std::string place;         // the folder a failure is about, when known
  bool succeeded() const { return failure == RestoreFailure::kNone; }
};

/// A failed outcome about `place`.
RestoreOutcome RestoreFailed(RestoreFailure failure,
                             const std::string& place = "");

/// One folder that takes the place of another.
struct Placement {
  std::string place;
  std::string staged;
  std::string aside;  // where the old folder went, while it is there
  bool swapped = false;
};

/// Where a swap keeps its journal, and what the journal names besides the
/// places: the folders to remove at the restore's end and the file the
/// restore holds open while it runs. No journal with an empty path.
struct SwapJournal {
  std::string path;
  std::vector<std::string> scratch;
  std::vector<std::string> made;  // folders made above places, top first
  std::string in_use;
};

/// Puts every staged folder in its place, or none. Each old folder is
/// renamed aside and refused when another program holds one of its files;
/// a failure on the way renames every one back, the last first. The old
/// folders are deleted once all new ones are in. The journal is written
/// before anything moves and again once all new folders are in; removing
/// it is the caller's last step.
RestoreOutcome SwapAll(FileSystem& fs, std::vector<Placement>& all,
                       const SwapJournal& journal);

}  // namespace qv
