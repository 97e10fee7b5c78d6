#include "app/setup_steps.h"

#include "app/deploy.h"
#include "i18n/language.h"
#include "schedule/task.h"
#include "settings/settings.h"

namespace qv {

void EnterProgramFolder(Environment& env) {
  const std::string folder = env.ProgramFolder();
  if (!folder.empty() && folder != env.CurrentDirectory()) {
    env.ChangeDirectory(folder);
  }
}

int RemoveTaskStep(AppState& app) {
  Platform& p = app.platform;
  bool read = false;
  const Settings settings = LoadSettings(app.prefs, &read);
  // Without a Settings file the window would have made one in English
  // before it could create a task. No box: the uninstaller may run silently.
  const int64_t language = read ? settings.language : kLanguageAtCreation;
  app.strings.LoadLanguage(
      LanguageFilePath(p.env.CurrentDirectory(), language), app.prefs);
  const std::optional<bool> present =
      FindTask(p.launcher, p.text, TaskName(app));
  if (!present) return kExitSetupStepFailed;
  if (!*present) return 0;
  return DeleteTask(app) ? 0 : kExitSetupStepFailed;
}

int DeployStep(AppState& app) {
  Platform& p = app.platform;
  return RefreshArchiver(p.fs, p.system) ? 0 : kExitSetupStepFailed;
}

}  // namespace qv
