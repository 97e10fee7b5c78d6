// Stands in for the shell's explorer.exe: writes the command line it was
// started with, as UTF-8, to "explorer-args.txt" beside itself and ends.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring out(self);
  out.resize(out.find_last_of(L'\\') + 1);
  out += L"explorer-args.txt";
  const wchar_t* command = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, command, -1, nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, command, -1, bytes.data(), size, nullptr,
                      nullptr);
  bytes.resize(bytes.size() - 1);  // the terminating null
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
            nullptr);
  CloseHandle(file);
  return 0;
}
