// The ports through which the core reaches the operating system. Each port is a
// small abstract interface; platform/win32 implements them for Windows and
// platform/fake holds recording doubles for the native tests.
//
// All text crossing a port is UTF-8. Paths use the Windows form (backslash
// separators) on both sides, since every path the program builds is a Windows
// path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Folders of the user that the platform knows by their role.
enum class UserFolder { kDesktop, kDocuments };

/// Environment variables and the current directory.
class Environment {
 public:
  virtual ~Environment() = default;
  /// The variable's value; empty when it is not set.
  virtual std::string GetVar(const std::string& name) = 0;
  /// The current working directory, always ending with a backslash.
  virtual std::string CurrentDirectory() = 0;
  /// The folder of the running program's file, ending with a backslash.
  virtual std::string ProgramFolder() = 0;
  /// Makes `folder` the current working directory; false when refused.
  virtual bool ChangeDirectory(const std::string& folder) = 0;
  /// Where the user's folder of that role is now (it may have been moved,
  /// e.g. into a synchronised folder), no trailing separator; empty when
  /// the platform cannot tell.
  virtual std::string KnownFolder(UserFolder which) = 0;
};

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

/// Local wall-clock time and pauses.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  /// The same moment in Coordinated Universal Time.
  virtual LocalTime NowUtc() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

/// Text services that depend on the system: the ANSI code page and the
/// platform's Unicode upper-casing.
class TextServices {
 public:
  virtual ~TextServices() = default;
  /// Bytes in the ANSI code page to UTF-8.
  virtual std::string AnsiToUtf8(std::string_view ansi) = 0;
  /// UTF-8 to the ANSI code page with the platform's standard conversion; a
  /// character the code page lacks becomes its substitute.
  virtual std::string Utf8ToAnsi(std::string_view utf8) = 0;
  /// Full Unicode upper-casing.
  virtual std::string ToUpper(std::string_view utf8) = 0;
};

enum class PathKind { kNone, kFile, kFolder };

/// How a file is opened. Sharing follows the Windows sharing modes.
enum class OpenMode {
  kReadWriteShareRead,  // existing file, read+write, others may only read
  kReadShareRead,       // existing file, read only, others may read
  kReadShareReadWrite,  // existing file, read only, others may read+write
  kReadWriteExisting,   // existing file, read+write, others may only read
  kCreateAlways,        // create or empty, read+write, others may only read
  kAppendShareAll,      // open or create, read+write, full sharing
};

/// An open file. Destroying it closes the handle.
class File {
 public:
  virtual ~File() = default;
  /// Reads the whole file from its start. False on a read error.
  virtual bool ReadAll(std::string* content) = 0;
  /// Reads at most `count` bytes from the start. False on a read error.
  virtual bool ReadStart(std::size_t count, std::string* bytes) = 0;
  /// The file's length in bytes. False when the platform cannot tell.
  virtual bool Size(std::uint64_t* size) = 0;
  /// Writes bytes at offset 0 and cuts the file off after them.
  virtual bool Rewrite(std::string_view bytes) = 0;
  /// Writes bytes at the current end of the file.
  virtual bool Append(std::string_view bytes) = 0;
  /// Forces written data to the medium.
  virtual bool Flush() = 0;
};

/// The files below a folder, each opened for deletion without sharing. Up to
/// a bound the handles are kept (the files are held), so that no other
/// program can open them until they are deleted or let go; past it each is
/// closed again at once, as a process can keep only so many files open.
/// Destroying it closes every handle and deletes nothing.
class FileHold {
 public:
  virtual ~FileHold() = default;
  /// The first file that could not be opened (another program holds it, or
  /// access is denied), or empty when all could.
  virtual std::string FirstRefused() = 0;
  /// The system's words for why FirstRefused() could not be opened (e.g.
  /// that another program uses it), or empty when nothing was refused.
  virtual std::string RefusalReason() = 0;
  /// Deletes every held file through its handle, then the folders emptied
  /// so; what cannot be deleted (a read-only file) is let go and stays, as
  /// do the files that were not held.
  virtual void DeleteAll() = 0;
};

/// A process's turn at updating a file that other processes update too;
/// destroying it ends the turn.
class FileTurn {
 public:
  virtual ~FileTurn() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual PathKind Stat(const std::string& path) = 0;
  /// Whether the drive or network share that the absolute `path` lies on is
  /// there (a removable drive plugged in, a share reachable).
  virtual bool RootExists(const std::string& path) = 0;
  /// Null when the file cannot be opened in that mode.
  virtual std::unique_ptr<File> Open(const std::string& path,
                                     OpenMode mode) = 0;
  /// Replaces `to` by `from` in one step (the rename is atomic on the
  /// volume). False when the platform refuses, e.g. while `to` is held open.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  /// Waits until no other process has its turn at `path`, then takes it.
  /// Null when the wait gives up; the caller then goes on without a turn.
  virtual std::unique_ptr<FileTurn> TakeTurn(const std::string& path) = 0;
  /// Names (no folder part) of the files, not folders, in `folder` whose name
  /// matches the wildcard `pattern`, in the order of the platform's listing.
  virtual std::vector<std::string> ListFiles(const std::string& folder,
                                             const std::string& pattern) = 0;

  // Folder operations of the restore.
  /// Creates one folder; false when it already exists or cannot be made.
  virtual bool MakeFolder(const std::string& path) = 0;
  /// Renames a file or folder on its volume; false when `to` exists or the
  /// platform refuses.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  /// Deletes a folder with everything below it, read-only files included,
  /// without following links out of it. False when anything is left.
  virtual bool RemoveTree(const std::string& path) = 0;
  /// The first file below `folder` (links aside: neither opened nor
  /// followed) that cannot be opened for deletion
  /// without sharing (another program holds it, or access is denied); empty
  /// when every file can.
  virtual std::string FindUndeletableFile(const std::string& folder) = 0;
  /// Opens every file below `folder` as FindUndeletableFile does, keeping
  /// a bounded number of them open; it stops at the first file refused.
  virtual std::unique_ptr<FileHold> HoldFiles(const std::string& folder) = 0;

  // Folder operations of the snapshot.
  /// Names of the folders in `folder` whose name matches `pattern`.
  virtual std::vector<std::string> ListFolders(const std::string& folder,
                                               const std::string& pattern) = 0;
  /// Bytes the caller may still write on the volume of `folder`.
  virtual bool FreeSpace(const std::string& folder, uint64_t* bytes) = 0;
  /// The sum of the sizes of the files below `folder`.
  virtual bool TreeSize(const std::string& folder, uint64_t* bytes) = 0;
  /// The links (symbolic links, junctions) below `folder`, files and folders
  /// alike, as paths relative to it; none is followed.
  virtual std::vector<std::string> ListLinks(const std::string& folder) = 0;
  /// Copies the folder `from` with everything below it to the new folder
  /// `to`, keeping each file's and folder's times and attributes; links are
  /// neither followed nor copied. Stops at
  /// the first file or folder it cannot read or write, named in `failed`,
  /// and returns false; what was copied so far stays.
  virtual bool CopyTree(const std::string& from, const std::string& to,
                        std::string* failed) = 0;
};

struct StartOptions {
  bool wait = false;         // return after the program has ended
  bool hidden = false;       // no visible window
  bool keep_handle = false;  // hand back a Program
  bool read_output = false;  // standard output into a pipe; needs keep_handle
  /// Standard input at its end from the start, so that a question the
  /// program asks ends at once instead of waiting for an answer.
  bool empty_input = false;
  /// Standard input holding these bytes and then at its end: the program
  /// reads them without a command line showing them, and a further question
  /// ends at once as with empty_input. Meant for a line or two; it must fit
  /// into a pipe's buffer.
  std::optional<std::string> input;
};

/// A started program. Destroying it releases the handle; the program goes on.
class Program {
 public:
  virtual ~Program() = default;
  /// True while the program runs or output it wrote waits unread.
  virtual bool StillRunning() = 0;
  /// Waits for the next output line (up to LF, CR dropped). False when the
  /// output has ended and nothing is left.
  virtual bool ReadOutputLine(std::string* line) = 0;
  /// The output the program has written since the last call, taken without
  /// waiting; empty when none waits.
  virtual std::string TakeAvailableOutput() = 0;
  /// Ends the program at once, as the user asked; it ends with exit code 1.
  virtual void Terminate() = 0;
  /// Blocks until the program has ended.
  virtual void WaitForExit() = 0;
  /// The exit code once the program has ended; false while it runs or when
  /// the platform cannot tell (for instance a document opened by the shell).
  virtual bool ExitCode(int* code) = 0;
  /// A platform handle that is signalled when the program ends, for waits
  /// that also watch the window; 0 when there is none.
  virtual std::uintptr_t WaitHandle() { return 0; }
};

struct StartResult {
  bool started = false;
  std::unique_ptr<Program> program;  // set only with keep_handle
  /// Exit code of a program that was waited for; -1 when unknown.
  int exit_code = -1;
};

/// Starts programs and documents.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual StartResult StartProgram(const std::string& file,
                                   const std::string& parameters,
                                   const std::string& folder,
                                   const StartOptions& options) = 0;
  /// Runs `work` beside the caller, so that a window can wait for it with
  /// its events as for a program; the program ends with exit code 0 when
  /// `work` returned true, else 1. Terminate does not stop it. This default
  /// runs it to its end before it returns.
  virtual std::unique_ptr<Program> StartWork(
      const std::function<bool()>& work);
};

/// The running processes.
class ProcessList {
 public:
  virtual ~ProcessList() = default;
  /// The executable file names of all running processes. False when the
  /// list cannot be taken.
  virtual bool Snapshot(std::vector<std::string>* executables) = 0;
};

using WindowId = std::uintptr_t;  // 0 means no window

/// The top-level windows in the platform's window order.
class WindowList {
 public:
  virtual ~WindowList() = default;
  /// The top-level window after `after`, the first one for 0; 0 at the end.
  virtual WindowId Next(WindowId after) = 0;
  /// At most `max_units` UTF-16 code units of the window's title.
  virtual std::string Title(WindowId window, std::size_t max_units) = 0;
};

enum class BoxIcon { kNone, kError, kQuestion, kWarning, kInformation };
enum class BoxButtons {
  kOk,
  kYesNo,
  /// Yes and No with No as the default button, for a question whose Yes
  /// replaces data: Enter alone must not do it.
  kYesNoDefaultNo,
};
enum class BoxAnswer { kOk, kYes, kNo };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  /// A modal message box; returns the button pressed.
  virtual BoxAnswer ShowMessage(const std::string& title,
                                const std::string& text, BoxIcon icon,
                                BoxButtons buttons) = 0;
  /// Boxes shown from now on close by themselves after `ms` milliseconds,
  /// answered with their default button (OK, Yes, or No for
  /// kYesNoDefaultNo); 0 means never.
  virtual void SetAutoCloseMs(uint32_t ms) = 0;
};

/// The texts of the password dialog. Without `confirm_label` it has one
/// entry field.
struct PasswordPrompt {
  std::string title;
  std::string prompt;
  std::string confirm_label;
  std::string warning;  // may be empty
  std::string ok;
  std::string cancel;
};

/// What was typed into the password dialog's fields.
struct PasswordEntry {
  std::string password;
  std::string confirmation;  // empty with a single field
};

/// One line of a tree of check boxes: its text and how deep it stands (0 at
/// the top, each line at most one deeper than the one before).
struct TreeRow {
  std::string text;
  int depth = 0;
};

/// The texts and lines of a dialog that lets the user tick lines of a tree.
struct TreePrompt {
  std::string title;
  std::string prompt;
  std::string ok;
  std::string cancel;
  std::vector<TreeRow> rows;
};

enum class Payload { kSevenZipExe, kSevenZipDll };

/// Process-level services: the command line, the registered message, the
/// single-instance mutex, the locale and the embedded data blocks.
class System {
 public:
  virtual ~System() = default;
  /// The whole command line, program name included.
  virtual std::string CommandLine() = 0;
  /// Identifier of a registered window message; 0 on failure.
  virtual uint32_t RegisterMessage(const std::string& name) = 0;
  /// Creates the named mutex, initially owned, and keeps it until the process
  /// ends. Returns the platform's error code for the call: 0 for a new mutex;
  /// non-zero when it already existed or could not be created.
  virtual uint32_t CreateOwnedMutex(const std::string& name) = 0;
  /// Asks the main window of the instance already running to come forward,
  /// out of the tray too. False when no such window can be reached (yet).
  virtual bool AskRunningInstanceToShow() = 0;
  /// The display name of the user locale's language (e.g. "German
  /// (Germany)").
  virtual std::string UserLanguageName() = 0;
  /// The complete content of an embedded data block.
  virtual std::string_view PayloadData(Payload which) = 0;
  /// When the Task Scheduler will next start the task of that name, in
  /// local time; nothing when there is no such task, it has no next run or
  /// the scheduler cannot tell.
  virtual std::optional<LocalTime> NextTaskRun(const std::string& task_name) = 0;
};

/// Keeps a secret so that only the current user on this computer can read it
/// back (on Windows, the data protection API for the user, without a prompt).
class Secrets {
 public:
  virtual ~Secrets() = default;
  /// The protected form of `plain`; empty when the platform refuses.
  virtual std::string Protect(std::string_view plain) = 0;
  /// The plain bytes again; nothing when they cannot be recovered: another
  /// user or computer protected them, or they are damaged.
  virtual std::optional<std::string> Unprotect(std::string_view sealed) = 0;
};

/// Every port the core uses, bundled for passing by reference.
struct Platform {
  Environment& env;
  Clock& clock;
  TextServices& text;
  FileSystem& fs;
  Launcher& launcher;
  ProcessList& processes;
  WindowList& windows;
  Dialogs& dialogs;
  System& system;
  Secrets& secrets;
};

}  // namespace qv
