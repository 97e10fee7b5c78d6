// The fakes of one job run, shared by the backup and the restore tests: the
// settings, the environment and the folders of user1 on OFFICE-PC.
#pragma once

#include <string>
#include <vector>

#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "state/app_state.h"

namespace qv {

inline constexpr char kStamp[] = " 03/07/2025 14:05:09\r\n";
inline constexpr char kRoaming[] = "C:\\Users\\user1\\AppData\\Roaming";
inline constexpr char kProfile[] = "C:\\Users\\user1\\AppData\\Roaming\\Thunderbird";
inline constexpr char kArchive[] = "D:\\Backups\\x.7z";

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

  FakePlatform fake_;
  AppState app_;
  FakeGui gui_;
  bool waited_on_program_ = false;
};

}  // namespace qv
