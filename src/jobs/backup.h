// The backup job: one core that both forms run (archive name, archiver
// parameters, the archiver run, its log line, retention and the restart of
// the mail client), and the two fronts that differ in how they close the
// client, wait and report: the window's and the unattended one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

namespace qv {

inline constexpr char kArchivePrefix[] = "Quillvault_";
inline constexpr char kArchiver[] = "7z.exe";
/// The Profile folder's parent below the user's folder, and the Profile
/// folder's name, which is also the folder an archive holds at its top.
inline constexpr char kRoamingSuffix[] = R"(\AppData\Roaming\)";
inline constexpr char kProfileFolderName[] = "Thunderbird";
/// Exit code of an unattended run whose archiver could not be started (the
/// code Windows uses for a command that is not found).
inline constexpr int kExitArchiverNotStarted = 9009;
/// Exit code of an unattended run that had no Backup folder to write to (the
/// code Windows uses for a path that is not found), so that the Task
/// Scheduler does not list the run as a success.
inline constexpr int kExitNoBackupFolder = 3;

/// What one backup archives, and where.
struct BackupInputs {
  std::string folder;  // the Backup folder, used as given
  int64_t level = 0;   // passed on unchanged, even outside 0..9
  std::string computer;
  std::string user;
  std::string date;     // yyyymmdd
  std::string profile;  // the Profile folder, no trailing separator
};

/// USERPROFILE followed by kRoamingSuffix, read anew each time.
std::string RoamingFolder(Environment& env);
/// The Profile folder: RoamingFolder followed by "Thunderbird".
std::string ProfileFolder(Environment& env);

/// The local date as eight digits, year first.
std::string ArchiveDate(const LocalTime& time);
/// "Quillvault_" computer "_" user "_" date ".7z".
std::string ArchiveName(const BackupInputs& in);
/// The Backup folder followed directly by the archive name.
std::string ArchivePath(const BackupInputs& in);
/// The add command for the archiver. A path part is quoted only when it
/// holds a blank: the Backup folder alone ("D:\My Backups\"Quillvault_...),
/// or the whole archive path when the name holds one, and the Profile folder.
std::string BackupParameters(const BackupInputs& in);

/// How the archiver run ended.
struct ArchiverOutcome {
  bool started = false;
  bool exit_known = false;
  int exit_code = 0;
  bool succeeded() const { return started && exit_known && exit_code == 0; }
};

/// Starts "7z.exe" hidden with a handle kept; null when it cannot start.
std::unique_ptr<Program> StartArchiver(Launcher& launcher,
                                       const std::string& parameters);
/// Collects the outcome of an archiver that has ended (or never started).
ArchiverOutcome ArchiverResult(Program* archiver);

/// The Activity log line for the outcome: the success line names the Backup
/// folder; a failure line names the archive and the exit code.
std::string OutcomeLogMessage(StringTable& strings, const BackupInputs& in,
                              const ArchiverOutcome& outcome);

/// What stood under the archive's names before the archiver ran.
struct ArchiveFilesBefore {
  bool archive = false;
  bool update_temp = false;  // the archive path followed by ".tmp"
};
ArchiveFilesBefore NoteArchiveFiles(FileSystem& fs, const BackupInputs& in);

/// True when the file is a 7z archive whose end header was written: 7-Zip
/// fills in the start header's pointer to it last.
bool IsCompleteArchive(FileSystem& fs, const std::string& path);

/// `base` followed by the first number from 1 under which nothing stands;
/// empty when the first thousand are all taken.
std::string FreePath(FileSystem& fs, const std::string& base);

/// Before a run: today's archive cut off by a run that could not clean up
/// (the program or the computer stopped half-way) cannot be updated, and
/// would fail every backup of the day. It is renamed to the archive's name
/// followed by ".incomplete-N", never deleted, and the log says so.
void SetAsideCutOffArchive(Platform& p, StringTable& strings,
                           const BackupInputs& in);

/// After a failed run, removes what the archiver left half-written: a new
/// archive that is not complete (7-Zip writes a new archive in place, and
/// every later run of the day fails on the cut-off file) and the temporary
/// file of an update. Files that stood there before the run stay.
void RemoveUnfinishedArchive(FileSystem& fs, const BackupInputs& in,
                             const ArchiveFilesBefore& before);

/// The exit code of an unattended run whose archiver ended as `outcome`
/// without success.
int ArchiverExitCode(const ArchiverOutcome& outcome);

/// What the two forms of the backup do differently once the archiver runs.
class BackupFront {
 public:
  virtual ~BackupFront() = default;
  /// Returns once the archiver has ended; null when it could not start.
  virtual void WaitForArchiver(Program* archiver) = 0;
  /// The outcome is logged; a failure was cleaned up after.
  virtual void Logged(const ArchiverOutcome& outcome,
                      const std::string& message) = 0;
  /// `ReopenTB` is 1: the mail client is started right after this.
  virtual void BeforeRestart(const ArchiverOutcome& outcome) = 0;
  /// The name the mail client is started by.
  virtual const char* RestartName() const = 0;
};

/// The core both forms share, from the archive to the restart of the mail
/// client: sets a cut-off archive aside, runs the archiver, logs the outcome,
/// keeps the newest archives after a success or removes what a failure left,
/// and restarts the client when `ReopenTB` is 1.
JobOutcome RunBackupCore(AppState& app, const BackupInputs& in,
                         BackupFront& front);

/// The interactive backup of the Profile folder into the Backup folder the
/// run holds, started from the window or the tray menu.
JobOutcome RunBackup(AppState& app, Gui& gui);

/// The whole of Unattended mode: one backup without a window. The outcome's
/// exit code is the one the process ends with.
JobOutcome RunUnattendedBackup(AppState& app);

}  // namespace qv
