#include "ui/desktop.h"

#include "base/text.h"
#include "jobs/activity_log.h"

namespace qv {

namespace {

std::size_t Utf16Units(const std::string& utf8) {
  std::size_t units = 0;
  for (char32_t cp : DecodeUtf8(utf8)) units += cp > 0xFFFF ? 2 : 1;
  return units;
}

bool SomethingAt(FileSystem& fs, const std::string& path) {
  return fs.Stat(path) != PathKind::kNone;
}

void DisableShortcutButtonIfLinked(AppState& app, Gui& gui) {
  if (SomethingAt(app.platform.fs, ShortcutPath(app.platform.env))) {
    gui.SetEnabled(Control::ButtonDesktopShortcut, false);
  }
}

void StartDocument(AppState& app, const std::string& file,
                   const std::string& parameters) {
  app.platform.launcher.StartProgram(file, parameters, "", StartOptions{});
}

}  // namespace

int CreateShortcut(ShellLinks& links, const ShortcutProps& desc) {
  // A path the platform's buffer cannot hold whole would save a link
  // somewhere else; refuse it instead.
  if (Utf16Units(desc.link_path) >= kMaxLinkPath) return 1;
  std::unique_ptr<ShellLink> link = links.Create();
  if (!link) return 1;
  link->SetPath(desc.target);
  link->SetArguments(desc.arguments);
  link->SetWorkingDirectory(desc.working_directory);
  link->SetDescription(desc.description);
  link->SetShowCmd(desc.show_command);
  link->SetHotkey(0);
  link->SetIconLocation(desc.icon_path, desc.icon_index);
  return link->Save(desc.link_path) ? 0 : 1;
}

std::string ShortcutPath(Environment& env) {
  std::string desktop = env.KnownFolder(UserFolder::kDesktop);
  if (desktop.empty()) desktop = env.GetVar("USERPROFILE") + "\\Desktop";
  return desktop + kShortcutName;
}

void CheckShortcutAtStartup(AppState& app, Gui& gui) {
  DisableShortcutButtonIfLinked(app, gui);
}

void OnDesktopShortcut(AppState& app, Gui& gui, ShellLinks& links) {
  Environment& env = app.platform.env;
  const std::string folder = env.CurrentDirectory();
  ShortcutProps desc;
  desc.target = folder + kProgramFile;
  desc.link_path = ShortcutPath(env);
  desc.description = app.strings.GetText("Misc", "DesktopIconText");
  desc.working_directory = folder;
  desc.icon_path = desc.target;
  CreateShortcut(links, desc);
  DisableShortcutButtonIfLinked(app, gui);
}

void OpenFolder(AppState& app) {
  const std::string& folder = app.run.settings.bkupdir;
  if (folder.empty()) return;
  // The path the user chose reaches the shell quoted only when it holds a
  // blank.
  StartDocument(app, "explorer", QuotedIfBlank(folder));
}

void OnOpenLog(AppState& app) {
  const std::string log = LogFileName(kLogName);
  if (SomethingAt(app.platform.fs, log)) {
    StartDocument(app, log, "");
    return;
  }
  app.platform.dialogs.ShowMessage(
      app.strings.GetText("Messages", "Error"),
      app.strings.GetText("Messages", "BackupErrorRead"), BoxIcon::kWarning,
      BoxButtons::kOk);
}

void OnTaskScheduler(AppState& app) {
  StartDocument(app, kTaskSchedulerConsole, "");
}

}  // namespace qv
