// The Main tab's line on where the backups stand, read from the history of
// runs, and the notification that says it once a day when it warns.
#pragma once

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
/// backup failed or none succeeded within the warning age.
StandingLine StandingLineOf(StringTable& strings, const BackupStanding& standing,
                            const LocalTime& now);

/// Reads the history and shows the line on the Main tab.
StandingLine ShowStanding(AppState& app, Gui& gui);

/// At start-up: a warning comes as a notification from the tray icon when
/// the window starts hidden, once a day.
void AnnounceStanding(AppState& app, Gui& gui, const StandingLine& line);

}  // namespace qv
