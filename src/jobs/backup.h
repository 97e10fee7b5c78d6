// The backup job: one core that both forms run (the fresh archive, its test,
// its log line, retention and the restart of the mail client), the window's
// form, which asks before it closes the client, and the unattended form.
#pragma once

#include <optional>
#include <string>

#include "i18n/string_table.h"
#include "jobs/archive_name.h"
#include "jobs/archiver.h"
#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

namespace qv {

/// Exit code of an unattended run that had no Backup folder to write to (the
/// code Windows uses for a path that is not found), so that the Task
/// Scheduler does not list the run as a success.
inline constexpr int kExitNoBackupFolder = 3;
/// Exit code of a run whose Backup folder lies on a drive or share that is
/// not there (Windows' code for a device that is not ready).
inline constexpr int kExitBackupFolderUnreachable = 21;
/// Exit code of a run whose archiver failed in a Backup folder that takes
/// no new file (Windows' code for write-protected media).
inline constexpr int kExitBackupFolderUnwritable = 19;
/// Exit code of a run that found another backup writing the same archive
/// and made nothing (Windows' code for a file another process is using).
inline constexpr int kExitBackupBusy = 32;

/// The Activity log line for the outcome: the success line names the Backup
/// folder; a failure line names the archive and the exit code.
std::string OutcomeLogMessage(StringTable& strings, const BackupInputs& in,
                              const ArchiverOutcome& outcome);

/// Before a run: today's archive cut off by a run that could not clean up
/// (the program or the computer stopped half-way) cannot be updated, and
/// would fail every backup of the day. It is renamed to the archive's name
/// followed by ".incomplete-N", never deleted, and the log says so.
void SetAsideCutOffArchive(Platform& p, StringTable& strings,
                           const BackupInputs& in);

/// Why a backup must not start, or empty: the Backup folder lies inside the
/// Profile folder (every archive would hold the earlier ones, and a restore
/// would delete them all), or the Profile folder holds no profiles.ini.
std::string BackupRefusal(AppState& app, const BackupInputs& in);
/// The failure of a run whose Backup folder lies on a drive or share that
/// is not there; nothing when it is there or no folder is set.
std::optional<JobOutcome> UnreachableBackupFolder(AppState& app,
                                                  const std::string& folder);

/// The core both forms share, from the archive to the restart of the mail
/// client. The archiver writes a fresh archive beside the day's, tests it,
/// and only then does it take the day's archive's place in one replace; any
/// failure removes it and leaves the day's archive as it was. The outcome is
/// logged, the newest `request.keep` archives are kept after a success, and
/// the client is restarted when the request says so. An archiver the user
/// ended makes the outcome kCancelled, with the log line as its reason.
JobOutcome RunBackupCore(AppState& app, const BackupRequest& request,
                         const BackupInputs& in, JobHost& host);

/// The interactive backup of the Profile folder into the Backup folder,
/// started from the window or the tray menu.
JobOutcome RunBackup(AppState& app, const BackupRequest& request,
                     JobHost& host);

/// The whole of Unattended mode: one backup without a window. The outcome's
/// exit code is the one the process ends with.
JobOutcome RunUnattendedBackup(AppState& app, const BackupRequest& request,
                               JobHost& host);

}  // namespace qv
