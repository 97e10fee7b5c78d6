// The program's own Win32 ports in the test's process, with message boxes
// recorded instead of shown, so nothing waits for a person.
#pragma once

#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"

namespace qv::e2e {

struct Win32Ports {
  Win32Environment env;
  Win32Clock clock;
  Win32Text text;
  Win32FileSystem fs;
  Win32Launcher launcher;
  Win32ProcessList processes;
  Win32WindowList windows;
  FakeDialogs dialogs;
  Win32System system;
  Win32Secrets secrets;
  Platform platform{env,       clock,   text,    fs,      launcher,
                    processes, windows, dialogs, system, secrets};
};

}  // namespace qv::e2e
