// What the start-up, the jobs and the handlers of one run work with: the
// ports, the Settings file, the String table and the run's values. Owned by
// the entry point and passed by reference.
#pragma once

#include "i18n/string_table.h"
#include "platform/ports.h"
#include "settings/pref_store.h"
#include "state/run_state.h"

namespace qv {

struct AppState {
  explicit AppState(Platform& p) : platform(p), prefs(p.fs, p.text) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Platform& platform;
  PrefStore prefs;
  StringTable strings;
  RunState run;
};

}  // namespace qv
