#include "app/startup.h"

#include "app/command_line.h"
#include "app/deploy.h"
#include "app/setup_steps.h"
#include "app/unattended.h"
#include "i18n/language.h"
#include "jobs/paths.h"
#include "jobs/restore_journal.h"
#include "settings/settings.h"

namespace qv {

namespace {

// A first instance that has just taken the mutex may not have its window
// yet; a second start gives it this long before it says so in a box.
constexpr int kShowAttempts = 20;
constexpr uint32_t kShowAttemptPauseMs = 100;

// True once the running instance was asked to show its window.
bool BringRunningInstanceForward(Platform& p) {
  for (int attempt = 0; attempt < kShowAttempts; ++attempt) {
    if (attempt > 0) p.clock.SleepMs(kShowAttemptPauseMs);
    if (p.system.AskRunningInstanceToShow()) return true;
  }
  return false;
}

// Interactive mode: reads the settings and the language, hands a second
// start over to the running instance, notes whether the Profile folder exists and hands over to
// the window; returns the exit code.
int RunInteractive(AppState& app, ParameterCursor& cursor,
                   InteractiveShell* shell) {
  Platform& p = app.platform;
  app.run.settings = LoadSettings(app.prefs);
  SelectStartupLanguage(p, app.prefs, app.strings, app.run.settings.language);

  if (p.system.CreateOwnedMutex(kInstanceMutex) != 0) {
    // The running window comes forward instead; the box only says that it
    // could not be reached.
    if (BringRunningInstanceForward(p)) return EndProgram(app);
    p.dialogs.ShowMessage(app.strings.GetText("Messages", "Error"),
                          app.strings.GetText("Misc", "AppRunning"),
                          BoxIcon::kWarning, BoxButtons::kOk);
    return EndProgram(app);
  }
  // A restore cut off by a power cut is finished before anything else
  // looks at the profile.
  app.run.notice =
      FinishInterruptedRestore(p, app.strings, ProfileFolder(p.env)).notice;
  // Without a profile the window opens all the same: a restore onto a new
  // computer needs it, and the window says why Backup cannot act.
  app.run.profile_folder = ProfileFolder(p.env);
  app.run.profile_present =
      p.fs.Stat(app.run.profile_folder) != PathKind::kNone;
  // Further parameters are ignored: the window is built whatever follows,
  // since a window-less event loop could never end.
  cursor.Next();
  if (shell != nullptr) shell->Run(app);
  return EndProgram(app);
}

}  // namespace

std::string UnattendedWorkFolder(Environment& env, FileSystem& fs) {
  std::string program = env.ProgramFolder();
  if (program.empty() || fs.Stat(kSettingsFile) == PathKind::kFile) return "";
  if (fs.Stat(program + kSettingsFile) != PathKind::kFile) return "";
  return program;
}

int RunStartup(AppState& app, InteractiveShell* shell) {
  Platform& p = app.platform;
  app.run.taskbar_created_message =
      p.system.RegisterMessage(kTaskbarCreatedMessage);
  ParameterCursor cursor(SplitParameters(p.system.CommandLine()));
  const StartMode mode = StartModeOf(cursor.Next());
  // Setup's steps come before the start-up's own files are made: an
  // uninstall must not leave a new Settings file behind.
  if (mode == StartMode::kRemoveTask || mode == StartMode::kDeploy) {
    EnterProgramFolder(p.env);
    return EndProgram(app, mode == StartMode::kRemoveTask ? RemoveTaskStep(app)
                                                          : DeployStep(app));
  }
  const bool verify = mode == StartMode::kVerify;
  const bool unattended = verify || mode == StartMode::kUnattended;
  if (unattended) {
    const std::string folder = UnattendedWorkFolder(p.env, p.fs);
    if (!folder.empty()) p.env.ChangeDirectory(folder);
  }
  PrepareSettings(app.prefs);
  DeployArchiver(p.fs, p.system);

  if (unattended) {
    p.dialogs.SetAutoCloseMs(kUnattendedBoxTimeoutMs);
    return EndProgram(app, ExitCodeOf(verify ? RunUnattendedVerify(app)
                                             : RunScheduledBackup(app)));
  }
  return RunInteractive(app, cursor, shell);
}

int ExitCodeOf(const JobOutcome& outcome) {
  return outcome.end == JobEnd::kFailed ? outcome.exit_code : 0;
}

int EndProgram(AppState& app, int exit_code) {
  app.prefs.Close();
  return exit_code;
}

}  // namespace qv
