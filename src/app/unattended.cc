/*
 * Runs Unattended mode's jobs. Each entry point picks the language, wraps the dialogs in an
 * UnattendedHost and runs one job whose request comes from the Settings file. A scheduled backup
 * first finishes any restore that was cut off.
 */
#include "app/unattended.h"

#include "i18n/language.h"
#include "jobs/activity_log.h"
#include "jobs/backup.h"
#include "jobs/paths.h"
#include "jobs/restore_journal.h"
#include "jobs/verify.h"
#include "settings/settings.h"

namespace qv {

BackupRequest UnattendedBackupRequest(AppState& app) {
  Platform& p = app.platform;
  bool read = false;
  const Settings settings = LoadSettings(app.prefs, &read);
  // Here, read being false while the file exists means the file is there but could not be read.
  // Its full path is logged.
  if (!read && p.fs.Stat(kSettingsFile) != PathKind::kNone) {
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogSettingsUnread",
                                p.env.CurrentDirectory() + kSettingsFile));
  }
  // The reopen setting is read lazily through the callable, only when the backup asks for it. Only
  // 1 counts, and a missing value reads as 0.
  return BackupRequestFor(settings, ProfileFolder(p.env), [&app] {
    return ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1;
  });
}

JobOutcome RunScheduledBackup(AppState& app) {
  Platform& p = app.platform;
  DetectLanguage(p, app.prefs, app.strings);
  UnattendedHost host(p.dialogs);
  // A restore cut off by a power cut is finished first; nobody watches this
  // run, so a box says it (and closes by itself).
  const RecoveryOutcome recovered =
      FinishInterruptedRestore(p, app.strings, ProfileFolder(p.env));
  // An empty notice means there was nothing to recover. A failed recovery shows a warning icon;
  // any other outcome shows an information icon.
  if (!recovered.notice.empty()) {
    host.Ask(app.strings.GetText("MainWindow", "WinTitle"), recovered.notice,
             recovered.what == Recovery::kFailed ? BoxIcon::kWarning
                                                 : BoxIcon::kInformation,
             BoxButtons::kOk);
  }
  return RunUnattendedBackup(app, UnattendedBackupRequest(app), host);
}

JobOutcome RunUnattendedVerify(AppState& app) {
  DetectLanguage(app.platform, app.prefs, app.strings);
  UnattendedHost host(app.platform.dialogs);
  return RunVerify(app, RestoreRequestFor(LoadSettings(app.prefs)), host);
}

}  // namespace qv
