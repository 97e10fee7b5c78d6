// Test helper: what an interactive instance and an unattended run do to the
// shared files, many times over: saves settings and appends to the Activity
// log through the real Win32 ports.
//   settings_writer <count> <tag>
// Iteration i saves BkUpDir as "D:\<tag> <i>\", the key "<tag>Count" as i and
// appends the log line "<tag> <i>".
#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "jobs/activity_log.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "settings/pref_store.h"
#include "settings/settings.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  const long count = std::wcstol(argv[1], nullptr, 10);
  const std::string tag = qv::Narrow(argv[2]);
  LocalFree(argv);
  qv::Win32FileSystem fs;
  qv::Win32Clock clock;
  qv::Win32Text text;
  qv::PrefStore prefs(fs, text);
  for (long i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    qv::SaveSetting(prefs, qv::kKeyBkUpDir, "D:\\" + tag + " " + n + "\\");
    qv::SaveSetting(prefs, tag + "Count", i);
    qv::WriteLog(fs, clock, text, qv::kLogName, tag + " " + n);
  }
  return 0;
}
