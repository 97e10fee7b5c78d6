// The values of one run that outlive a single event: the user's choices, the
// task tab's selections and what the start-up found. Plain values only; the
// ports and the window are passed to whoever needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i18n/language.h"
#include "settings/settings.h"

namespace qv {

/// What the task tab has chosen, as the fixed English tokens; empty until an
/// option of the group is clicked.
struct Schedule {
  std::string kind;     // "Daily", "Weekly", "Monthly" or empty
  std::string day;      // "Sun" .. "Sat" or empty
  std::string ordinal;  // "First" .. "Last", "LastDay" or empty
  std::string hour;
  std::string minute;
};

struct RunState {
  /// The user's choices, loaded once at start-up and changed only through
  /// ChangeSetting, which writes the Settings file as well.
  Settings settings;
  Schedule schedule;
  /// The Profile folder of the user, whether or not it exists yet; empty in
  /// Unattended mode.
  std::string profile_folder;
  uint32_t taskbar_created_message = 0;
  /// The box about a setting that could not be saved was shown.
  bool settings_warned = false;
  /// Progress dots of the interactive jobs; kept across jobs.
  int dot_count = 0;
  /// The Profile folder was there at the last look. Without one the window
  /// still opens, for a restore onto a new computer.
  bool profile_present = true;
  /// The status bar says how the last job ended, or another outcome, until
  /// the next action.
  bool job_status_shown = false;
  /// Said once by the status line when the window first rests: what the
  /// start-up finished of a restore that was cut off.
  std::string notice;
  /// The tray icon was put up only to carry a notice while the window is
  /// shown; it goes when the notice ends.
  bool notice_icon = false;
  /// The scheduled task was there at the last look.
  bool task_present = false;
  /// The language list's choices after its prompt, in the list's order.
  std::vector<LanguageChoice> languages;
};

}  // namespace qv
