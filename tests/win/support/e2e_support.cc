#include "e2e_support.h"

#include <algorithm>
#include <cstdio>

namespace qv::e2e {

std::wstring W(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(),
                                    static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()),
                      out.data(), n);
  return out;
}

std::string U(const std::wstring& s) {
  if (s.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()),
                          nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The parent's environment with the requested changes, as a sorted block.
std::wstring EnvironmentBlock(const RunRequest& request) {
  std::vector<std::pair<std::wstring, std::wstring>> vars;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    std::wstring entry(p);
    const size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  FreeEnvironmentStringsW(block);
  auto drop = [&](const std::wstring& name) {
    vars.erase(
        std::remove_if(vars.begin(), vars.end(),
                       [&](const auto& v) { return SameName(v.first, name); }),
        vars.end());
  };
  for (const auto& name : request.unset_env) drop(W(name));
  for (const auto& [name, value] : request.set_env) {
    drop(W(name));
    vars.emplace_back(W(name), W(value));
  }
  std::sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) {
    return CompareStringOrdinal(a.first.c_str(), -1, b.first.c_str(), -1,
                                TRUE) == CSTR_LESS_THAN;
  });
  std::wstring out;
  for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
  out.push_back(L'\0');
  return out;
}

int DefaultAnswer(HWND box) {
  return GetDlgItem(box, IDYES) != nullptr ? IDYES : IDOK;
}

// Answers the boxes that are up now; returns how many were answered.
int AnswerBoxes(DWORD pid, const RunRequest& request,
                std::vector<HWND>* answered, RunResult* result) {
  int count = 0;
  for (HWND box : DialogsOf(pid)) {
    if (std::find(answered->begin(), answered->end(), box) != answered->end())
      continue;
    SeenBox seen = ReadBox(box);
    if (seen.text.empty()) continue;  // not laid out yet; next round
    const int button =
        request.answer ? request.answer(seen) : DefaultAnswer(box);
    result->boxes.push_back(seen);
    answered->push_back(box);
    PressButton(box, button);
    ++count;
  }
  return count;
}

void CloseMainWindow(DWORD pid, const RunRequest& request,
                     RunResult* result) {
  if (result->main_window_seen) return;
  const HWND window = MainWindowOf(pid, /*shown_only=*/true);
  if (window == nullptr) return;
  result->main_window_seen = true;
  if (request.on_main_window) request.on_main_window(window);
  PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

RunResult RunProgram(const RunRequest& request) {
  RunResult result;
  std::wstring command = L"\"" + W(request.program) + L"\"";
  if (!request.parameters.empty()) command += L" " + W(request.parameters);
  std::wstring env = EnvironmentBlock(request);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring folder = W(request.folder);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, env.data(),
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    return result;
  }
  result.started = true;
  std::vector<HWND> answered;
  const ULONGLONG deadline = GetTickCount64() + request.timeout_ms;
  for (;;) {
    if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
    AnswerBoxes(pi.dwProcessId, request, &answered, &result);
    if (request.close_main_window) {
      CloseMainWindow(pi.dwProcessId, request, &result);
    }
    if (GetTickCount64() > deadline) {
      result.timed_out = true;
      TerminateProcess(pi.hProcess, 999);
      WaitForSingleObject(pi.hProcess, 5000);
      break;
    }
  }
  GetExitCodeProcess(pi.hProcess, &result.exit_code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

std::string SettingsText(
    const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string text = "\xEF\xBB\xBF\r\n";
  for (const auto& [key, value] : lines) text += key + " = " + value + "\r\n";
  return text;
}

std::string FullSettings(const std::map<std::string, std::string>& changes) {
  std::vector<std::pair<std::string, std::string>> lines = {
      {"BkUpDir", ""},   {"CloseToTray", "0"}, {"Compression", "0"},
      {"OpenToTray", "0"}, {"ReopenTB", "0"},  {"StayOnTop", "0"},
      {"Language", "1"}};
  for (auto& [key, value] : lines) {
    const auto changed = changes.find(key);
    if (changed != changes.end()) value = changed->second;
  }
  return SettingsText(lines);
}

std::string Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return text;
}

std::string Yesterday() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  FILETIME file;
  SystemTimeToFileTime(&t, &file);
  ULARGE_INTEGER ticks;
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  ticks.QuadPart -= 24ULL * 3600 * 10000000;
  file.dwLowDateTime = ticks.LowPart;
  file.dwHighDateTime = ticks.HighPart;
  FileTimeToSystemTime(&file, &t);
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return text;
}

std::string ArchiveName(const std::string& computer, const std::string& user,
                        const std::string& date) {
  return "Quillvault_" + computer + "_" + user + "_" + date + ".7z";
}

std::string BuildPath(const std::string& unix_path) {
  std::string out = "Z:" + unix_path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string MakeTempFolder(const std::string& tag) {
  wchar_t base[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, base);
  static int counter = 0;
  for (;;) {
    const std::string path = U(base) + "qv-" + tag + "-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter);
    if (CreateDirectoryW(W(path).c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return path;
  }
}

void RemoveTree(const std::string& path) {
  // An empty path would name the root of the current drive.
  if (path.size() < 4) return;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(W(path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::string child = path + "\\" + U(name);
      // A link is not entered: what it points to is not the test's.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryW(W(child).c_str());
        DeleteFileW(W(child).c_str());
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        SetFileAttributesW(W(child).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(W(child).c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(W(path).c_str());
}

bool MakeFolders(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      CreateDirectoryW(W(path.substr(0, i)).c_str(), nullptr);
    }
  }
  return IsFolder(path);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = bytes.empty() ||
                  (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                             &done, nullptr) &&
                   done == bytes.size());
  CloseHandle(h);
  return ok;
}

bool ReadBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes->append(buffer, got);
  CloseHandle(h);
  return true;
}

std::string LogText(const std::string& path) {
  std::string bytes;
  ReadBytes(path, &bytes);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  return bytes;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(W(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(W(folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(U(name));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qv::e2e
