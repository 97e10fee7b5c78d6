// The restore job started from the window and the tray menu, and its file
// work. The archive is extracted into a staging
// folder beside the Profile folder; only a complete extraction that holds the
// folder Thunderbird replaces the profile, by two renames on one volume. Any
// failure puts everything back, so the profile is never lost.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "i18n/string_table.h"
#include "jobs/folder_swap.h"
#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "platform/ports.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

namespace qv {

/// Replaces `destination` + "Thunderbird" by the folder Thunderbird of
/// `archive`, and each profile the archive holds from elsewhere at its
/// recorded place, all or none; a place that holds the archive or
/// `backup_folder` is refused. A differential archive, as its record says,
/// is extracted over its full archive, found beside it by the recorded name
/// and size; one that is missing, of another size or cannot be extracted
/// fails the restore before anything changes. `destination` ends with a
/// separator. On failure every profile is as it was and no staging folder is
/// left, except with kLeftAside, when the platform refused both a swap and
/// the renaming back. A password is given to 7-Zip on its input, never on
/// its command line. With `watch`, the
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

/// Restores the Profile folder from an archive the user picks, after two
/// questions. An archive or a Backup folder inside the Profile folder is
/// refused: the restore would delete it with the old profile. An encrypted
/// archive is opened with the stored password first; when that is missing or
/// not the archive's, the user is asked once.
JobOutcome RunRestore(AppState& app, const RestoreRequest& request,
                      JobHost& host);

}  // namespace qv
