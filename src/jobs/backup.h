// The backup job: the pieces both forms share (archive name, archiver
// parameters, starting the archiver, the outcome's log line) and the whole
// of Unattended mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/app_state.h"

namespace qv {

inline constexpr char kArchivePrefix[] = "Quillvault_";
inline constexpr char kArchiver[] = "7z.exe";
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

std::string Quoted(const std::string& text);
/// The text in double quotes when it holds a blank, else unchanged.
std::string QuotedIfBlank(const std::string& text);
/// Replaces every "%1" and "%2" of a text, so that translations can place
/// a path and a number where their grammar wants them.
std::string Fill(const std::string& text, const std::string& first,
                 const std::string& second);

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

/// The whole of Unattended mode: one backup without a window. Returns the
/// exit code of the process: 0, or non-zero when the archive was not made.
int RunUnattendedBackup(AppState& app);

}  // namespace qv
