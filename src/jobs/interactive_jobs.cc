#include "jobs/interactive_jobs.h"

#include <memory>

#include "jobs/activity_log.h"
#include "jobs/backup.h"
#include "jobs/mail_client.h"
#include "jobs/restore.h"
#include "jobs/retention.h"
#include "settings/settings.h"

namespace qv {

namespace {

constexpr uint32_t kClientEndPauseMs = 500;
constexpr uint32_t kClientGonePollMs = 100;
constexpr uint32_t kClientGoneLimitMs = 10000;
constexpr int kMaxDots = 10;

BoxAnswer Box(AppState& app, const char* title_group, const char* title_key,
              const std::string& text, BoxIcon icon,
              BoxButtons buttons = BoxButtons::kOk) {
  return app.platform.dialogs.ShowMessage(
      app.strings.GetText(title_group, title_key), text, icon, buttons);
}

std::string Text(AppState& app, const char* group, const char* key) {
  return app.strings.GetText(group, key);
}

// taskkill returns before the client has gone, and 7-Zip cannot read files
// the client still holds; so wait, within a limit, until it has left.
void WaitForClientToLeave(Platform& p) {
  for (uint32_t waited = 0;
       waited < kClientGoneLimitMs &&
       IsProcessRunning(p.processes, p.text, kMailClientExe);
       waited += kClientGonePollMs) {
    p.clock.SleepMs(kClientGonePollMs);
  }
}

// Asks before ending a running client. False when the user keeps it.
bool CloseClient(AppState& app) {
  Platform& p = app.platform;
  if (!IsProcessRunning(p.processes, p.text, kMailClientExe)) return true;
  if (Box(app, "Messages", "Error", Text(app, "Messages", "CloseError"),
          BoxIcon::kError, BoxButtons::kYesNo) != BoxAnswer::kYes) {
    WriteLog(p, kLogName, Text(app, "LogMessages", "LogFailure"));
    return false;
  }
  EndMailClient(p.launcher, /*wait=*/false);
  p.clock.SleepMs(kClientEndPauseMs);
  WaitForClientToLeave(p);
  return true;
}

// The nested wait while the archiver runs: progress ticks move the dots,
// every other event is dropped. The window still repaints meanwhile.
void ShowProgressUntilEnd(AppState& app, Gui& gui, Program& archiver) {
  for (;;) {
    const Event event = gui.WaitEvent(kWaitForever, &archiver);
    if (event.kind == EventKind::kProgramEnded) return;
    if (event.kind != EventKind::kTimer) continue;
    if (!archiver.StillRunning()) {
      gui.SetStatusText(Text(app, "MainWindow", "StatusBarText"));
      return;
    }
    gui.SetStatusText(Text(app, "Messages", "StatusBackup") +
                      std::string(static_cast<size_t>(app.dot_count), '.'));
    app.dot_count = app.dot_count >= kMaxDots ? 0 : app.dot_count + 1;
  }
}

BackupInputs InteractiveInputs(AppState& app, int64_t level,
                               const std::string& computer) {
  Platform& p = app.platform;
  BackupInputs in;
  in.level = level;
  in.computer = computer;
  in.date = ArchiveDate(p.clock.Now());
  in.user = p.env.GetVar("USERNAME");
  in.folder = app.backup_folder_path;
  in.profile = app.profile_folder_path;
  return in;
}

}  // namespace

void RunBackup(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  const int64_t level = ReadSettingNumber(app.prefs, kKeyCompression, 0);
  const std::string computer = p.env.GetVar("COMPUTERNAME");
  if (!CloseClient(app)) return;
  const BackupInputs in = InteractiveInputs(app, level, computer);
  gui.SetStatusText(Text(app, "Messages", "StatusBackup"));

  SetAsideCutOffArchive(p, app.strings, in);
  const ArchiveFilesBefore before = NoteArchiveFiles(p.fs, in);
  std::unique_ptr<Program> archiver =
      StartArchiver(p.launcher, BackupParameters(in));
  if (archiver) {
    ShowProgressUntilEnd(app, gui, *archiver);
    archiver->WaitForExit();
  }
  const ArchiverOutcome outcome = ArchiverResult(archiver.get());
  archiver.reset();
  gui.SetStatusText(Text(app, "MainWindow", "StatusBarText"));
  const std::string message = OutcomeLogMessage(app.strings, in, outcome);
  WriteLog(p, kLogName, message);
  if (outcome.succeeded()) {
    KeepNewestArchives(app, in);
  } else {
    RemoveUnfinishedArchive(p.fs, in, before);
    Box(app, "Messages", "Error", message, BoxIcon::kError);
  }
  // The client was ended by this job, so it comes back after a failure too.
  if (ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1) {
    if (outcome.succeeded()) {
      Box(app, "Messages", "SuccessMsg", Text(app, "Messages", "MsgSuccess"),
          BoxIcon::kInformation);
    }
    RestartMailClient(p.launcher, kRestartInteractive);
  }
}

namespace {

void ShowCancelled(AppState& app) {
  Box(app, "RestoreMsgs", "Cancelled", Text(app, "RestoreMsgs", "Cancelled2"),
      BoxIcon::kInformation);
}

// Clicks and menu choices made while the window did not react are not acted
// on afterwards.
void DropQueuedEvents(Gui& gui) {
  while (gui.WaitEvent(0, nullptr).kind != EventKind::kNone) {
  }
}

// The two questions around the file choice. Returns the archive, or empty
// when the user stopped: No to a question shows the cancellation notice, a
// cancelled dialog ends silently.
std::string AskForArchive(AppState& app, Gui& gui) {
  if (Box(app, "RestoreMsgs", "Restore",
          Text(app, "RestoreMsgs", "RestoreQuest"), BoxIcon::kQuestion,
          BoxButtons::kYesNo) != BoxAnswer::kYes) {
    ShowCancelled(app);
    return "";
  }
  std::string archive =
      gui.OpenFileDialog(Text(app, "RestoreMsgs", "RestoreBkup"),
                         app.backup_folder_path, "7-Zip (*.7z)", "*.7z");
  if (archive.empty()) return "";
  if (Box(app, "RestoreMsgs", "Warning", Text(app, "RestoreMsgs", "Warning1"),
          BoxIcon::kWarning, BoxButtons::kYesNo) != BoxAnswer::kYes) {
    ShowCancelled(app);
    return "";
  }
  return archive;
}

}  // namespace

void RunRestore(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  if (IsProcessRunning(p.processes, p.text, kMailClientExe)) {
    Box(app, "Messages", "Error", Text(app, "Messages", "ErrNotClosed"),
        BoxIcon::kError);
    WriteLog(p, kLogName, Text(app, "LogMessages", "LogFailure2"));
    return;
  }
  const std::string archive = AskForArchive(app, gui);
  if (archive.empty()) return;
  const std::string destination =
      p.env.GetVar("USERPROFILE") + R"(\AppData\Roaming\)";
  gui.SetStatusText(Text(app, "RestoreMsgs", "StatusText1"));
  const RestoreOutcome outcome = RestoreProfile(p, destination, archive);
  DropQueuedEvents(gui);
  gui.SetStatusText(Text(app, "MainWindow", "StatusBarText"));
  if (outcome.succeeded()) {
    WriteLog(p, kLogName, Text(app, "LogMessages", "LogSuccess2"));
    Box(app, "Messages", "SuccessMsg", Text(app, "RestoreMsgs", "Completed"),
        BoxIcon::kInformation);
    return;
  }
  const std::string reason =
      RestoreFailureReason(app.strings, destination, archive, outcome);
  // Only a profile left under another name is not as it was; its reason
  // says where it is.
  const bool unchanged = outcome.failure != RestoreFailure::kLeftAside;
  WriteLog(p, kLogName,
           Fill(Text(app, "LogMessages",
                     unchanged ? "LogRestoreFailed" : "LogRestoreLeftAside"),
                reason, ""));
  Box(app, "Messages", "Error",
      unchanged ? reason + " " + Text(app, "RestoreMsgs", "NotChanged")
                : reason,
      BoxIcon::kError);
}

}  // namespace qv
