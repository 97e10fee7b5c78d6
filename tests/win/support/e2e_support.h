// Support for the end-to-end tests under Wine: start a real program with its
// own environment and working folder, find and answer the message boxes it
// shows, and collect its exit code. Also small file helpers and the
// Settings files and archive names the tests write and expect.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "probe.h"

namespace qv::e2e {

/// The button to press: IDOK, IDYES or IDNO.
using BoxAnswerer = std::function<int(const SeenBox&)>;

struct RunRequest {
  std::string program;     // full Windows path
  std::string parameters;  // appended after the quoted program path
  std::string folder;      // working folder
  /// Variables to set ("" as value still sets an empty variable).
  std::map<std::string, std::string> set_env;
  std::vector<std::string> unset_env;
  BoxAnswerer answer;  // default: OK, or Yes for a question
  /// Asks the program's main window to close once it shows, as a user who
  /// ends an interactive start would.
  bool close_main_window = true;
  /// Called with the main window once it shows, before it is asked to close.
  std::function<void(HWND)> on_main_window;
  DWORD timeout_ms = 180000;
};

struct RunResult {
  bool started = false;
  bool timed_out = false;
  DWORD exit_code = 0;
  std::vector<SeenBox> boxes;
  bool main_window_seen = false;
};

/// Runs the program to its end, answering every message box it shows. A run
/// that exceeds the timeout is ended and reported as timed out.
RunResult RunProgram(const RunRequest& request);

/// A Windows path of a file of the build tree (given as a Unix path).
std::string BuildPath(const std::string& unix_path);
/// A new empty folder under the temporary folder; ends with no backslash.
std::string MakeTempFolder(const std::string& tag);
void RemoveTree(const std::string& path);
bool MakeFolders(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool ReadBytes(const std::string& path, std::string* bytes);
/// The text of an Activity log: its bytes without the leading UTF-8 mark;
/// empty when it cannot be read.
std::string LogText(const std::string& path);
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
std::vector<std::string> ListFolder(const std::string& folder);

/// A Settings file as the program writes it: the UTF-8 mark, an empty line,
/// then one "Key = value" line for each entry, in order.
std::string SettingsText(
    const std::vector<std::pair<std::string, std::string>>& lines);
/// A Settings file with the seven keys of the window in the program's order,
/// at the values of a first start (no Backup folder, English, every option
/// off), changed by `changes`.
std::string FullSettings(const std::map<std::string, std::string>& changes = {});

/// Today's date as an archive name carries it: YYYYMMDD.
std::string Today();
/// Yesterday's, in the same form.
std::string Yesterday();
/// The name of the archive of a computer and a user made on `date`.
std::string ArchiveName(const std::string& computer, const std::string& user,
                        const std::string& date = Today());

std::wstring W(const std::string& utf8);
std::string U(const std::wstring& wide);

}  // namespace qv::e2e
