// The restore job started from the window and the tray menu, and its file
// work. The archive is extracted into a staging
// folder beside the Profile folder; only a complete extraction that holds the
// folder Thunderbird replaces the profile, by two renames on one volume. Any
// failure puts everything back, so the profile is never lost.
#pragma once

#include <optional>
#include <functional>
#include <string>

#include "i18n/string_table.h"
#include "jobs/backup.h"
#include "platform/gui.h"
#include "platform/ports.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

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
};

struct RestoreOutcome {
  RestoreFailure failure = RestoreFailure::kNone;
  ArchiverOutcome archiver;  // how 7-Zip ended
  std::string held_file;     // with kProfileInUse and kPlaceHoldsKept
  std::string aside;         // with kLeftAside
  std::string place;         // the folder a failure is about, when known
  bool succeeded() const { return failure == RestoreFailure::kNone; }
};

/// The extract command: "x -o" staging " -y -bso0 -bsp1 " archive (the
/// progress to standard output, nothing else), each path quoted when it
/// holds a blank. `staging` must not end with a separator. With a password
/// to give, the switch that makes 7-Zip read it as UTF-8. With `only`, just
/// that item of the archive.
std::string RestoreParameters(const std::string& staging,
                              const std::string& archive,
                              bool password = false,
                              const std::string& only = "");

/// Replaces `destination` + "Thunderbird" by the folder Thunderbird of
/// `archive`, and each profile the archive holds from elsewhere at its
/// recorded place, all or none; a place that holds the archive or
/// `backup_folder` is refused. `destination` ends with a separator. On
/// failure every profile is as it was and no staging folder is left, except
/// with kLeftAside, when the platform refused both a swap and the renaming
/// back. A password is
/// given to 7-Zip on its input, never on its command line. With `watch`, the
/// archiver's output is piped and `watch` is called while it runs, to return
/// once it has ended.
RestoreOutcome RestoreProfile(
    Platform& p, const std::string& destination, const std::string& archive,
    const std::optional<std::string>& password = std::nullopt,
    const std::function<void(Program&)>& watch = nullptr,
    const std::string& backup_folder = "");

/// The reason of a failed restore, one sentence in the loaded language.
std::string RestoreFailureReason(StringTable& strings,
                                 const std::string& destination,
                                 const std::string& archive,
                                 const RestoreOutcome& outcome);

/// The exit code with which 7-Zip ends when the user stopped it; its question
/// for a password ends so when its input has ended.
inline constexpr int kArchiverStopped = 255;

/// Restores the Profile folder from an archive the user picks, after two
/// questions; runs to its end inside the handler that started it. An archive
/// or a Backup folder inside the Profile folder is refused: the restore would
/// delete it with the old profile. An encrypted archive is opened with the
/// stored password first; when that is missing or not the archive's, the
/// user is asked once.
JobOutcome RunRestore(AppState& app, Gui& gui);

}  // namespace qv
