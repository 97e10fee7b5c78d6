#include "app/unattended.h"

#include "i18n/language.h"
#include "jobs/activity_log.h"
#include "jobs/backup.h"
#include "jobs/paths.h"
#include "settings/settings.h"

namespace qv {

BackupRequest UnattendedBackupRequest(AppState& app) {
  Platform& p = app.platform;
  bool read = false;
  const Settings settings = LoadSettings(app.prefs, &read);
  if (!read && p.fs.Stat(kSettingsFile) != PathKind::kNone) {
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogSettingsUnread",
                                p.env.CurrentDirectory() + kSettingsFile));
  }
  return BackupRequestFor(settings, ProfileFolder(p.env), [&app] {
    return ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1;
  });
}

JobOutcome RunScheduledBackup(AppState& app) {
  DetectLanguage(app.platform, app.prefs, app.strings);
  UnattendedHost host(app.platform.dialogs);
  return RunUnattendedBackup(app, UnattendedBackupRequest(app), host);
}

}  // namespace qv
