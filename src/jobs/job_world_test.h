// The fakes of one job run, shared by the backup and the restore tests: the
// settings, the environment and the folders of user1 on OFFICE-PC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/unattended.h"
#include "base/text.h"
#include "jobs/backup.h"
#include "jobs/encryption.h"
#include "jobs/restore.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings.h"
#include "state/app_state.h"
#include "ui/job_window.h"

namespace qv {

inline constexpr char kStamp[] = " 03/07/2025 14:05:09\r\n";
inline constexpr char kRoaming[] = "C:\\Users\\user1\\AppData\\Roaming";
inline constexpr char kProfile[] = "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird";
inline constexpr char kArchive[] = "D:\\Backups\\x.7z";

/// The words of a command line as 7-Zip splits it: at blanks outside
/// quotes, the quotes themselves dropped.
inline std::vector<std::string> CommandWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

/// The archiver's command and its operands (the archive, then the paths),
/// without its switches.
inline std::vector<std::string> CommandOperands(const std::string& line) {
  std::vector<std::string> operands;
  bool switches_ended = false;
  for (const std::string& word : CommandWords(line)) {
    if (!switches_ended && word == "--") {
      switches_ended = true;
    } else if (switches_ended || word.empty() || word[0] != '-') {
      operands.push_back(word);
    }
  }
  return operands;
}

/// A 7z archive whose start header points at an end header within the file.
inline std::string CompleteSevenZip(const std::string& body) {
  std::string bytes("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  bytes += std::string(4, '\x11');
  const uint64_t length = 1;
  const uint64_t offset = body.size() - 1;
  for (uint64_t v : {offset, length}) {
    for (int i = 0; i < 8; ++i) {
      bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
  }
  bytes += std::string(4, '\x22');
  return bytes + body;
}

/// A file and every folder above it, up to the drive.
inline void AddTree(FakeFileSystem& fs, const std::string& file,
                    const std::string& content) {
  for (size_t s = 3; (s = file.find('\\', s)) != std::string::npos; ++s) {
    fs.AddFolder(file.substr(0, s));
  }
  fs.AddFile(file, content);
}

inline Event MakeEvent(EventKind kind, Control control = Control::kCount,
                MenuItem item = MenuItem::kCount) {
  Event e;
  e.kind = kind;
  e.control = control;
  e.item = item;
  return e;
}

struct JobWorld {
  JobWorld() : app_(fake_.platform) {
    fake_.env.vars = {{"COMPUTERNAME", "OFFICE-PC"},
                      {"USERNAME", "user1"},
                      {"USERPROFILE", "C:\\Users\\user1"}};
    app_.strings.BuildDefaults();
    app_.run.settings.bkupdir = "D:\\Backups\\";
    app_.run.profile_folder = kProfile;
    SettingsFile(5, 0);
    gui_.trace = &fake_.trace;
    // A wait on the archiver ends when the script runs out; a drain ends
    // with "no event".
    gui_.on_wait = [this](uint32_t, Program* program) {
      waited_on_program_ = program != nullptr;
    };
    gui_.on_dry = [this] {
      gui_.events.push_back(MakeEvent(
          waited_on_program_ ? EventKind::kProgramEnded : EventKind::kNone));
    };
  }
  void SettingsFile(int level, int reopen,
                    const std::string& folder = "D:\\Backups\\") {
    fake_.fs.AddFile("quillvault.prefs",
                     "\xEF\xBB\xBF\r\nBkUpDir = " + folder +
                         "\r\nCompression = " + std::to_string(level) +
                         "\r\nReopenTB = " + std::to_string(reopen) +
                         "\r\nLanguage = 1\r\n");
  }
  // The stand-in 7-Zip of a backup: "a" writes the archive it names, a
  // complete one unless its scripted exit code says it failed half-way;
  // "t" ends with `test_exit_`.
  void UseStandInArchiver() {
    fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini", "[General]");
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (!EqualsIgnoreAsciiCase(start.file, "7z.exe")) return;
      const std::vector<std::string> words = CommandOperands(start.parameters);
      FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
      if (words.at(0) == "a" && !script.start_fails) {
        fake_.fs.AddFile(words.at(1),
                         script.exit_code == 0 ? CompleteSevenZip(fresh_bytes_)
                                               : std::string("cut off"));
        written_ = words.at(1);
      } else if (words.at(0) == "t") {
        script.exit_code = test_exit_;
      }
    };
  }
  std::vector<std::string> Starts() const {
    std::vector<std::string> out;
    for (const auto& s : fake_.launcher.starts) {
      out.push_back(s.file + (s.parameters.empty() ? "" : " " + s.parameters));
    }
    return out;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : fake_.dialogs.boxes)
      out.push_back(b.title + ": " + b.text);
    return out;
  }
  size_t IndexOf(const std::string& prefix, size_t from = 0) const {
    for (size_t i = from; i < fake_.trace.size(); ++i) {
      if (fake_.trace[i].rfind(prefix, 0) == 0) return i;
    }
    return fake_.trace.size();
  }
  std::string Log() const { return fake_.fs.Text("C:\\app\\Backup.log"); }

  /// A click on Backup, with the choices the window loaded from the
  /// Settings file at its start.
  JobOutcome WindowBackup() {
    app_.run.settings = LoadSettings(app_.prefs);
    WindowJobHost host(app_, gui_);
    return RunBackup(app_, WindowBackupRequest(app_), host);
  }
  /// The mail client runs until taskkill ends it.
  void ClientRunning() {
    fake_.processes.executables = {"thunderbird.exe"};
    const auto earlier = fake_.launcher.on_start;
    fake_.launcher.on_start = [this, earlier](const RecordedStart& start) {
      if (EqualsIgnoreAsciiCase(start.file, "taskkill")) {
        fake_.processes.executables.clear();
      }
      if (earlier) earlier(start);
    };
  }
  /// What the Settings file holds as the backup password, recovered.
  StoredPassword StoredInFile(std::string* password) {
    return UnsealPassword(fake_.secrets,
                          ReadSettingText(app_.prefs, kKeyPasswordDpapi, ""),
                          password);
  }
  /// A click on Restore.
  JobOutcome WindowRestore() {
    WindowJobHost host(app_, gui_);
    return RunRestore(app_, RestoreRequestFor(app_.run.settings), host);
  }

  FakePlatform fake_;
  AppState app_;
  FakeGui gui_;
  /// The window as the host of a job that a test starts by itself.
  WindowJobHost host_{app_, gui_};
  int test_exit_ = 0;
  std::string fresh_bytes_ = "fresh archive";
  std::string written_;  // the archive the stand-in's last "a" wrote
  bool waited_on_program_ = false;
};

}  // namespace qv
