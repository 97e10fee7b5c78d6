// Entry point of quillvault.exe: builds the Win32 ports and runs the start-up.
#include <windows.h>

#include "app/startup.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_shell_link.h"

namespace {

// DLLs come from the system folder only. 7z.dll lies in the working folder
// for 7z.exe; this process must never load it or anything planted beside it.
// SetDefaultDllDirectories is looked up because older systems lack it.
void LoadDllsFromSystemOnly() {
  using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    auto set_default = reinterpret_cast<SetDefaultDirs>(reinterpret_cast<void*>(
        GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set_default != nullptr) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // Takes the current folder out of the search where the call above is
  // missing.
  SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  LoadDllsFromSystemOnly();
  qv::Win32Environment env;
  qv::Win32Clock clock;
  qv::Win32Text text;
  qv::Win32FileSystem fs;
  qv::Win32Launcher launcher;
  qv::Win32ProcessList processes;
  qv::Win32WindowList windows;
  qv::Win32Dialogs dialogs;
  qv::Win32System system;
  qv::Win32Secrets secrets;
  qv::Platform platform{env,       clock,   text,    fs,      launcher,
                        processes, windows, dialogs, system, secrets};
  int code = 0;
  {
    // Message boxes are owned by the main window once it exists.
    qv::Win32Gui gui(instance, &dialogs);
    qv::Win32ShellLinks links;
    qv::WindowShell shell(gui, links);
    qv::AppState app(platform);
    code = qv::RunStartup(app, &shell);
  }
  ExitProcess(static_cast<UINT>(code));
}
