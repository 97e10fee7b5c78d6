// 7-Zip as the jobs run it: the command lines of a backup, its test and a
// restore, how a password reaches it, starting it and how its run ended,
// and whether an archive on disk was written to its end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/archive_name.h"
#include "platform/ports.h"

namespace qv {

inline constexpr char kArchiver[] = "7z.exe";
/// Exit code of an unattended run whose archiver could not be started (the
/// code Windows uses for a command that is not found).
inline constexpr int kExitArchiverNotStarted = 9009;
/// The exit code with which 7-Zip ends when the user stopped it; its question
/// for a password ends so when its input has ended.
inline constexpr int kArchiverStopped = 255;

/// The archiver's switches that make it ask for the password on its
/// standard input, encrypt the names as well, and read that input as UTF-8.
inline constexpr char kPasswordSwitches[] = "-p -mhe=on -sccUTF-8";
/// The switch that makes the archiver read a password it asks for as UTF-8.
inline constexpr char kPasswordInputSwitch[] = "-sccUTF-8";

/// What the archiver reads when it asks for the password: one line.
std::string PasswordInput(const std::string& password);

/// A file of the Backup folder as the archiver's command line takes it: the
/// whole path in quotes when the name holds a blank, else the folder alone
/// quoted when it holds one ("D:\My Backups\"Quillvault_...).
std::string ArchiveArgument(const std::string& folder, const std::string& name);
/// The add command for the archiver, writing the archive `name` in the Backup
/// folder; the Profile folder is quoted when it holds a blank. With a
/// password, the switches that make the archiver read it from its input.
/// Each path of `left_out` (relative to the Profile folder) is excluded.
std::string BackupParameters(const BackupInputs& in, const std::string& name,
                             const std::vector<std::string>& left_out = {});
/// The switches that keep the paths `left_out` (relative to `folder`) out of
/// an add command for `folder`, which the archiver stores under its own name.
std::string LeaveOutSwitches(const std::string& folder,
                             const std::vector<std::string>& left_out);
/// The test command for the archive `name` in the Backup folder.
std::string TestParameters(const BackupInputs& in, const std::string& name);
/// The list command for the archive `name` in the Backup folder, its listing
/// not printed: whether the archive opens (with the password, when given).
std::string ListParameters(const BackupInputs& in, const std::string& name);
/// The extract command: "x -o" staging " -y -bso0 -bsp1 " archive (the
/// progress to standard output, nothing else), each path quoted when it
/// holds a blank. `staging` must not end with a separator. With a password
/// to give, the switch that makes 7-Zip read it as UTF-8. With `only`, just
/// that item of the archive.
std::string RestoreParameters(const std::string& staging,
                              const std::string& archive, bool password = false,
                              const std::string& only = "");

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
/// The exit code of an unattended run whose archiver ended as `outcome`
/// without success.
int ArchiverExitCode(const ArchiverOutcome& outcome);

/// True when the file is a 7z archive whose end header was written: 7-Zip
/// fills in the start header's pointer to it last.
bool IsCompleteArchive(FileSystem& fs, const std::string& path);

}  // namespace qv
