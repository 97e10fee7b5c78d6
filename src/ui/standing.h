// The Main tab's line on where the backups stand, read from the history of
// runs, and the notification that says it once a day when it warns.
#pragma once

#include <optional>
#include <string>

#include "jobs/run_history.h"
#include "platform/gui.h"
#include "state/app_state.h"

namespace qv {

struct StandingLine {
  std::string text;  // empty before the first backup
  bool warning = false;
};

/// The line for `standing` at `now`: the last successful backup (when, how
/// long ago, which archive and how large), or a warning when the newest
/// backup failed or none succeeded within the warning age. `next_run`, the
/// scheduled task's next start, follows unless a failure is told.
StandingLine StandingLineOf(StringTable& strings, const BackupStanding& standing,
                            const LocalTime& now,
                            const std::optional<LocalTime>& next_run = {});

/// Reads the history (and the task's next run while a task is there) and
/// shows the line on the Main tab, with the warning sign when it warns.
StandingLine ShowStanding(AppState& app, Gui& gui);

/// At start-up: a warning comes as a notification from the tray icon once a
/// day; while the window is shown, an icon with `tooltip` is put up for it
/// until it ends.
void AnnounceStanding(AppState& app, Gui& gui, const StandingLine& line,
                      const std::string& tooltip);

}  // namespace qv
