// The backup job: one core that both forms run (archive name, archiver
// parameters, the archiver run, its log line, retention and the restart of
// the mail client), and the two fronts that differ in how they close the
// client, wait and report: the window's and the unattended one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
  std::string folder;  // the Backup folder, ending with a separator
  int64_t level = 0;   // passed on unchanged, even outside 0..9
  std::string computer;
  std::string user;
  std::string date;     // yyyymmdd
  std::string profile;  // the Profile folder, no trailing separator
  /// With a password the archive and its names are encrypted; the password
  /// reaches the archiver on its standard input only.
  std::optional<std::string> password = std::nullopt;
  /// The mail client was ended for this backup: 7-Zip then reads a snapshot
  /// of the profile, and the client runs again while it does.
  bool client_ended = false;
};

/// USERPROFILE followed by kRoamingSuffix, read anew each time.
std::string RoamingFolder(Environment& env);
/// The Profile folder: RoamingFolder followed by "Thunderbird".
std::string ProfileFolder(Environment& env);

/// The folder with one trailing separator, as the folder dialog gives it, so
/// that a hand-edited BkUpDir without one names the same folder; empty stays
/// empty.
std::string WithTrailingSeparator(const std::string& folder);
/// True when `path` is `folder` or lies below it, letter case ignored as the
/// platform ignores it.
bool IsSameOrInside(TextServices& text, const std::string& path,
                    const std::string& folder);

/// The local date as eight digits, year first.
std::string ArchiveDate(const LocalTime& time);
/// True when the eight digits are a date of the calendar, year first.
bool IsCalendarDate(std::string_view digits);
/// A computer or user name as it stands in an archive name. A name without
/// "_" and "+" stays as it is; otherwise "+" becomes "+2B" and "_" becomes
/// "+5F", so that the "_" between the parts is never part of a name and no
/// two computer and user pairs share an archive name.
std::string ArchiveNamePart(const std::string& name);
/// "Quillvault_" computer "_" user "_", each name as ArchiveNamePart writes
/// it: the start of every archive name of this computer and user.
std::string ArchivePrefix(const std::string& computer, const std::string& user);
/// ArchivePrefix followed by the date and ".7z".
std::string ArchiveName(const BackupInputs& in);
/// The Backup folder followed directly by the archive name.
std::string ArchivePath(const BackupInputs& in);
/// A file of the Backup folder as the archiver's command line takes it: the
/// whole path in quotes when the name holds a blank, else the folder alone
/// quoted when it holds one ("D:\My Backups\"Quillvault_...).
std::string ArchiveArgument(const std::string& folder, const std::string& name);
/// The add command for the archiver, writing the archive `name` in the Backup
/// folder; the Profile folder is quoted when it holds a blank. With a
/// password, the switches that make the archiver read it from its input.
std::string BackupParameters(const BackupInputs& in, const std::string& name);
/// The test command for the archive `name` in the Backup folder.
std::string TestParameters(const BackupInputs& in, const std::string& name);
/// The name of a fresh archive of this backup that nothing in the Backup
/// folder bears yet: the archive name with ".new-N" before ".7z"; empty
/// when the first thousand are all taken.
std::string FreshArchiveName(FileSystem& fs, const BackupInputs& in);

/// How the archiver run ended.
struct ArchiverOutcome {
  bool started = false;
  bool exit_known = false;
  int exit_code = 0;
  bool succeeded() const { return started && exit_known && exit_code == 0; }
};

/// Starts "7z.exe" hidden with a handle kept, its output piped when it is
/// to be read; null when it cannot start. Its input holds `input` and then
/// ends, or ends at once without one.
std::unique_ptr<Program> StartArchiver(
    Launcher& launcher, const std::string& parameters,
    const std::optional<std::string>& input = std::nullopt,
    bool read_output = false);
/// Collects the outcome of an archiver that has ended (or never started).
ArchiverOutcome ArchiverResult(Program* archiver);

/// The Activity log line for the outcome: the success line names the Backup
/// folder; a failure line names the archive and the exit code.
std::string OutcomeLogMessage(StringTable& strings, const BackupInputs& in,
                              const ArchiverOutcome& outcome);

/// True when the file is a 7z archive whose end header was written: 7-Zip
/// fills in the start header's pointer to it last.
bool IsCompleteArchive(FileSystem& fs, const std::string& path);

/// `base` followed by the first number from 1 and `suffix` under which
/// nothing stands; empty when the first thousand are all taken.
std::string FreePath(FileSystem& fs, const std::string& base,
                     const std::string& suffix = "");

/// Before a run: today's archive cut off by a run that could not clean up
/// (the program or the computer stopped half-way) cannot be updated, and
/// would fail every backup of the day. It is renamed to the archive's name
/// followed by ".incomplete-N", never deleted, and the log says so.
void SetAsideCutOffArchive(Platform& p, StringTable& strings,
                           const BackupInputs& in);

/// Removes the fresh archives that earlier runs of this computer and user
/// could not clean up (the computer was switched off half-way). One that
/// another run still writes is held open and stays.
void RemoveStaleFreshArchives(FileSystem& fs, TextServices& text,
                              const BackupInputs& in);

/// Why a backup must not start, or empty: the Backup folder lies inside the
/// Profile folder (every archive would hold the earlier ones, and a restore
/// would delete them all), or the Profile folder holds no profiles.ini.
std::string BackupRefusal(AppState& app, const BackupInputs& in);

/// The exit code of an unattended run whose archiver ended as `outcome`
/// without success.
int ArchiverExitCode(const ArchiverOutcome& outcome);

enum class ArchiverStep { kWrite, kTest };

/// What the two forms of the backup do differently once the archiver runs.
class BackupFront {
 public:
  virtual ~BackupFront() = default;
  /// True when the archiver's output (its progress) is read while it runs.
  virtual bool ReadsProgress() const = 0;
  /// Returns once the archiver has ended.
  virtual void WaitForArchiver(Program& archiver, ArchiverStep step) = 0;
  /// Returns once the copy into the snapshot has ended.
  virtual void WaitForCopy(Program& copy) { copy.WaitForExit(); }
  /// The user ended the archiver, or stopped the job during the copy.
  virtual bool Cancelled() const = 0;
  /// The archiver's work is over; the outcome is logged next.
  virtual void Done() = 0;
  /// The outcome is logged.
  virtual void Logged(const JobOutcome& outcome) = 0;
  /// `ReopenTB` is 1: the mail client is started right after this, or
  /// `client_back`: it was started again after the snapshot.
  virtual void BeforeRestart(const JobOutcome& outcome, bool client_back) = 0;
  /// The name the mail client is started by.
  virtual const char* RestartName() const = 0;
};

/// The core both forms share, from the archive to the restart of the mail
/// client. The archiver writes a fresh archive beside the day's, tests it,
/// and only then does it take the day's archive's place in one replace; any
/// failure removes it and leaves the day's archive as it was. The outcome is
/// logged, the newest archives are kept after a success, and the client is
/// restarted when `ReopenTB` is 1. An archiver the user ended makes the
/// outcome kCancelled, with the log line as its reason.
JobOutcome RunBackupCore(AppState& app, const BackupInputs& in,
                         BackupFront& front);

/// The interactive backup of the Profile folder into the Backup folder the
/// run holds, started from the window or the tray menu.
JobOutcome RunBackup(AppState& app, Gui& gui);

/// The whole of Unattended mode: one backup without a window. The outcome's
/// exit code is the one the process ends with.
JobOutcome RunUnattendedBackup(AppState& app);

}  // namespace qv
