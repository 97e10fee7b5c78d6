// The values of one run that outlive a single event: the user's choices, the
// task tab's selections and what the start-up found. Plain values only; the
// ports and the window are passed to whoever needs them.
#pragma once

#include <cstdint>
#include <string>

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
  /// The Profile folder that the start-up found; empty in Unattended mode.
  std::string profile_folder;
  uint32_t taskbar_created_message = 0;
  /// The box about a setting that could not be saved was shown.
  bool settings_warned = false;
  /// Progress dots of the interactive backup; kept across jobs.
  int dot_count = 0;
};

}  // namespace qv
