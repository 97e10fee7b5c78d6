// Test helper: stands in for 7z.exe and records every command line it gets,
// one UTF-8 line each, in "commands.txt" beside itself; then runs the
// genuine "7z-genuine.exe" beside it with the same parameters and the same
// standard handles, so it reads the same input, and ends with its exit code.
#include <windows.h>

#include <string>

namespace {

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::wstring folder(path, n);
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                    static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

// The parameters: the command line after the program's own name.
std::wstring Parameters(const std::wstring& line) {
  size_t end = 0;
  if (!line.empty() && line[0] == L'"') {
    end = line.find(L'"', 1);
    end = end == std::wstring::npos ? line.size() : end + 1;
  } else {
    end = line.find(L' ');
    if (end == std::wstring::npos) end = line.size();
  }
  while (end < line.size() && line[end] == L' ') ++end;
  return line.substr(end);
}

}  // namespace

int main() {
  const std::wstring folder = OwnFolder();
  const std::wstring line = GetCommandLineW();
  HANDLE record = CreateFileW((folder + L"commands.txt").c_str(),
                              FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (record == INVALID_HANDLE_VALUE) return 90;
  const std::string text = Utf8(line) + "\n";
  DWORD written = 0;
  WriteFile(record, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  CloseHandle(record);

  std::wstring command =
      L"\"" + folder + L"7z-genuine.exe\" " + Parameters(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &info)) {
    return 91;
  }
  CloseHandle(info.hThread);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 92;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}
