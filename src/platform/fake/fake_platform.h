// Recording test doubles for every port. A test sets the environment, files,
// processes, windows and message-box answers, runs the code, and asserts on
// what was recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace qv {

/// One list of what every fake was asked, in call order, so tests can check
/// the order of steps across ports. Fakes append only when it is set.
using Trace = std::vector<std::string>;

class FakeEnvironment : public Environment {
 public:
  std::string GetVar(const std::string& name) override;
  std::string CurrentDirectory() override { return current_directory; }
  std::string ProgramFolder() override { return program_folder; }
  bool ChangeDirectory(const std::string& folder) override;
  std::string KnownFolder(UserFolder which) override {
    return which == UserFolder::kDesktop ? desktop : documents;
  }

  std::map<std::string, std::string> vars;  // names matched ignoring case
  std::string desktop = R"(C:\Users\me\Desktop)";
  std::string documents = R"(C:\Users\me\Documents)";
  std::string current_directory = "C:\\app\\";
  std::string program_folder = "C:\\app\\";
  bool refuse_change = false;
  std::vector<std::string> directory_changes;
  Trace* trace = nullptr;
};

class FakeClock : public Clock {
 public:
  LocalTime Now() override { return now; }
  /// `now` less `utc_offset_hours`, within the day for the tests' times.
  LocalTime NowUtc() override {
    LocalTime utc = now;
    utc.hour -= utc_offset_hours;
    return utc;
  }
  void SleepMs(uint32_t ms) override;

  LocalTime now{2025, 3, 7, 14, 5, 9};
  int utc_offset_hours = 1;
  std::vector<uint32_t> sleeps;
  std::function<void(uint32_t)> on_sleep;  // lets a test advance the world
  Trace* trace = nullptr;
};

/// Windows-1252 as the ANSI code page unless `ansi_to_unicode` is replaced.
class FakeText : public TextServices {
 public:
  FakeText();
  std::string AnsiToUtf8(std::string_view ansi) override;
  std::string Utf8ToAnsi(std::string_view utf8) override;
  std::string ToUpper(std::string_view utf8) override;

  /// Code point of each byte value; 0xFFFD for an unmapped byte.
  std::vector<char32_t> ansi_to_unicode;
  char default_char = '?';
};

/// An in-memory, case-insensitive file system with Windows sharing rules.
class FakeFileSystem : public FileSystem {
 public:
  PathKind Stat(const std::string& path) override;
  /// False for a path on one of `missing_roots`.
  bool RootExists(const std::string& path) override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  std::unique_ptr<FileTurn> TakeTurn(const std::string& path) override;
  std::vector<std::string> ListFiles(const std::string& folder,
                                     const std::string& pattern) override;
  bool MakeFolder(const std::string& path) override;
  /// Refuses, as Windows does, to move anything that holds an open file,
  /// unless `renames_move_open_files`.
  bool Rename(const std::string& from, const std::string& to) override;
  bool RemoveTree(const std::string& path) override;
  /// Any open handle on a file below makes it undeletable.
  std::string FindUndeletableFile(const std::string& folder) override;
  /// Every file below is held (a handle that lets others read only with
  /// write sharing) unless one refuses, then none is.
  std::unique_ptr<FileHold> HoldFiles(const std::string& folder) override;
  std::vector<std::string> ListFolders(const std::string& folder,
                                       const std::string& pattern) override;
  /// `space_left`, or a terabyte when there is no limit.
  bool FreeSpace(const std::string& folder, uint64_t* bytes) override;
  bool TreeSize(const std::string& folder, uint64_t* bytes) override;
  std::vector<std::string> ListLinks(const std::string& folder) override;
  /// A file in `locked` cannot be read; `space_left` runs out as in writes.
  bool CopyTree(const std::string& from, const std::string& to,
                std::string* failed) override;

  // Test set-up and inspection.
  void AddFile(const std::string& path, std::string content);
  void AddFolder(const std::string& path);
  /// A symbolic link or junction: it holds nothing of its own, and what it
  /// points to is not below it in this file system.
  void AddLink(const std::string& path, bool to_folder);
  bool HasFile(const std::string& path) const;
  std::string Content(const std::string& path) const;  // empty if missing
  /// Content without a leading UTF-8 mark, as an editor shows the text.
  std::string Text(const std::string& path) const;
  int OpenHandles(const std::string& path) const;

  std::set<std::string> read_only;  // paths (any case) that refuse writing
  /// Paths no open reaches: a file the user may not read, or one another
  /// program holds while still sharing deletion, so a replace gets through.
  std::set<std::string> locked;
  /// Paths whose folder refuses new files (e.g. "C:\\locked\\").
  std::set<std::string> unwritable_folders;
  /// Drives and shares that are not there, e.g. "E:" or "\\\\nas\\backup".
  std::set<std::string> missing_roots;
  /// What a hold refused at a path (any case) gives as RefusalReason; a
  /// path not listed gives kInUseReason, the words of a sharing violation.
  std::map<std::string, std::string> refusal_reasons;
  static constexpr const char* kInUseReason =
      "The process cannot access the file because it is being used by "
      "another process.";
  bool refuse_replace = false;
  bool refuse_turns = false;  // TakeTurn gives up
  bool refuse_free_space = false;  // FreeSpace cannot tell
  /// Paths (by Key) whose turn is held now, with how many holders.
  std::map<std::string, int> turns_held;
  /// Bytes that may still be written before the medium is full; < 0: no limit.
  long long space_left = -1;
  /// Every path opened with a writing mode, in order.
  std::vector<std::string> writes_opened;
  std::vector<std::string> replaces;  // "from -> to"
  /// Wine moves a folder with the files open in it; Windows refuses.
  bool renames_move_open_files = false;
  /// Calls of Rename (counted from 1) that the platform refuses.
  std::set<int> refused_renames;
  std::vector<std::string> renames;  // "from -> to", refused ones too
  Trace* trace = nullptr;
  /// A power cut: after this many changes (a rename, replace, removal, new
  /// folder, file opened to be created or written, deletion through a hold)
  /// every further change is refused and does nothing, as if the program
  /// had stopped there. Below 0: no cut.
  int changes_until_cut = -1;
  int changes = 0;  // changes made so far
  /// Counts a change; false once the power is cut.
  bool Changing();

  struct Handle {
    bool write;
    bool share_write;
  };
  struct Node {
    bool folder = false;
    bool link = false;
    std::string name;  // spelling of the first creation
    std::string content;
    std::vector<Handle*> handles;
  };
  /// Relative paths resolve against this folder (the fake environment's).
  const std::string* current_directory = nullptr;
  std::string Key(const std::string& path) const;
  std::map<std::string, Node> nodes_;  // by Key()
 private:
  friend class FakeFile;
  friend class FakeHold;
  bool CanCreateIn(const std::string& key) const;
  /// Keys of the node at `key` and of every node below it.
  std::vector<std::string> KeysUnder(const std::string& key) const;
};

struct RecordedStart {
  std::string file;
  std::string parameters;
  std::string folder;
  StartOptions options;
};

/// What a scripted program does when it is started.
struct FakeProgramScript {
  bool start_fails = false;
  int exit_code = 0;
  std::vector<std::string> output;
  /// What TakeAvailableOutput hands out, one piece per call.
  std::vector<std::string> output_pieces;
  /// StillRunning answers true this many times before it turns false.
  int running_polls = 0;
  std::function<void()> on_start;  // e.g. the archiver writes its archive
  std::function<void()> on_terminate;
};

class FakeLauncher : public Launcher {
 public:
  StartResult StartProgram(const std::string& file,
                           const std::string& parameters,
                           const std::string& folder,
                           const StartOptions& options) override;
  /// The work runs only when the program is waited for (or its end asked),
  /// so a test sees what the window does meanwhile; "start-work" is traced.
  std::unique_ptr<Program> StartWork(
      const std::function<bool()>& work) override;

  /// Scripts by file name, matched ignoring case; others start and exit 0.
  std::map<std::string, FakeProgramScript> scripts;
  std::vector<RecordedStart> starts;
  std::function<void(const RecordedStart&)> on_start;
  Trace* trace = nullptr;
};

class FakeProcessList : public ProcessList {
 public:
  bool Snapshot(std::vector<std::string>* out) override;
  bool available = true;
  std::vector<std::string> executables;
  int snapshots = 0;
  Trace* trace = nullptr;
};

class FakeWindowList : public WindowList {
 public:
  WindowId Next(WindowId after) override;
  std::string Title(WindowId window, std::size_t max_units) override;
  std::vector<std::string> titles;  // window i+1 has titles[i]
  int probes = 0;
  Trace* trace = nullptr;
};

struct RecordedBox {
  std::string title;
  std::string text;
  BoxIcon icon;
  BoxButtons buttons;
  uint32_t auto_close_ms;  // the time-out in force when it was shown
};

class FakeDialogs : public Dialogs {
 public:
  BoxAnswer ShowMessage(const std::string& title, const std::string& text,
                        BoxIcon icon, BoxButtons buttons) override;
  void SetAutoCloseMs(uint32_t ms) override { auto_close_ms = ms; }
  std::vector<RecordedBox> boxes;
  uint32_t auto_close_ms = 0;
  std::deque<BoxAnswer> answers;  // default: kOk / kYes
  std::function<void(const RecordedBox&)> on_box;
  Trace* trace = nullptr;
};

class FakeSystem : public System {
 public:
  std::string CommandLine() override { return command_line; }
  uint32_t RegisterMessage(const std::string& name) override;
  uint32_t CreateOwnedMutex(const std::string& name) override;
  bool AskRunningInstanceToShow() override;
  std::string UserLanguageName() override { return language_name; }
  std::string_view PayloadData(Payload which) override;
  std::optional<LocalTime> NextTaskRun(const std::string& task_name) override {
    asked_next_runs.push_back(task_name);
    return next_task_run;
  }

  std::string command_line = "quillvault.exe";
  std::optional<LocalTime> next_task_run;
  std::vector<std::string> asked_next_runs;
  std::string language_name = "English (United States)";
  std::set<std::string> existing_mutexes;
  std::vector<std::string> registered;
  std::vector<std::string> mutexes_created;
  /// Answers of AskRunningInstanceToShow in turn; false once they run out.
  std::deque<bool> show_answers;
  int show_requests = 0;
  std::string exe_payload = "MZ-fake-7z-exe";
  std::string dll_payload = "MZ-fake-7z-dll";
  Trace* trace = nullptr;
};

/// Protects by a reversible mark that names the user, so that a test can
/// damage a value or hand it to "another user".
class FakeSecrets : public Secrets {
 public:
  std::string Protect(std::string_view plain) override;
  std::optional<std::string> Unprotect(std::string_view sealed) override;

  std::string user = "user";
  bool refuse_protect = false;
  int unprotects = 0;
};

/// All fakes together, with a Platform view of them.
struct FakePlatform {
  FakeEnvironment env;
  FakeClock clock;
  FakeText text;
  FakeFileSystem fs;
  FakeLauncher launcher;
  FakeProcessList processes;
  FakeWindowList windows;
  FakeDialogs dialogs;
  FakeSystem system;
  FakeSecrets secrets;
  Platform platform{env,       clock,   text,    fs,      launcher,
                    processes, windows, dialogs, system, secrets};
  Trace trace;
  FakePlatform() {
    fs.current_directory = &env.current_directory;
    env.trace = clock.trace = fs.trace = launcher.trace = processes.trace =
        &trace;
    windows.trace = dialogs.trace = system.trace = &trace;
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
};

}  // namespace qv
