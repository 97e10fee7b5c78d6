#include "platform/win32/win32_platform.h"

#include <wincrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_util.h"
#include "res/resource_ids.h"

namespace qv {

std::string Win32Environment::GetVar(const std::string& name) {
  const std::wstring wname = Widen(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(got < n ? got : 0);
  return Narrow(value);
}

std::string Win32Environment::CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, dir.data());
  dir.resize(got < n ? got : 0);
  if (dir.empty() || dir.back() != L'\\') dir.push_back(L'\\');
  return Narrow(dir);
}

std::string Win32Environment::ProgramFolder() {
  // The path can exceed MAX_PATH; grow the buffer until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(),
                                         static_cast<DWORD>(path.size()));
    if (got == 0) return "";
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1));
}

bool Win32Environment::ChangeDirectory(const std::string& folder) {
  return SetCurrentDirectoryW(Widen(folder).c_str()) != 0;
}

std::string Win32Environment::KnownFolder(UserFolder which) {
  PWSTR path = nullptr;
  const HRESULT got = SHGetKnownFolderPath(
      which == UserFolder::kDesktop ? FOLDERID_Desktop : FOLDERID_Documents,
      KF_FLAG_DEFAULT, nullptr, &path);
  std::string folder = SUCCEEDED(got) && path != nullptr ? Narrow(path) : "";
  CoTaskMemFree(path);
  return folder;
}

LocalTime Win32Clock::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

LocalTime Win32Clock::NowUtc() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void Win32Clock::SleepMs(uint32_t ms) { Sleep(ms); }

std::string Win32Text::AnsiToUtf8(std::string_view ansi) {
  return Narrow(ToWide(CP_ACP, ansi));
}

std::string Win32Text::Utf8ToAnsi(std::string_view utf8) {
  return FromWide(CP_ACP, Widen(utf8));
}

std::string Win32Text::ToUpper(std::string_view utf8) {
  std::wstring wide = Widen(utf8);
  if (!wide.empty()) {
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  }
  return Narrow(wide);
}

// ---------------------------------------------------------------------------

namespace {

class Win32File : public File {
 public:
  explicit Win32File(UniqueHandle handle) : handle_(std::move(handle)) {}

  bool ReadAll(std::string* content) override {
    content->clear();
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle_.get(), zero, nullptr, FILE_BEGIN)) {
      return false;
    }
    char buffer[64 * 1024];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(handle_.get(), buffer, sizeof buffer, &got, nullptr)) {
        return false;
      }
      if (got == 0) return true;
      content->append(buffer, got);
    }
  }

  bool ReadStart(size_t count, std::string* bytes) override {
    bytes->clear();
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle_.get(), zero, nullptr, FILE_BEGIN)) {
      return false;
    }
    char buffer[4096];
    while (bytes->size() < count) {
      const DWORD want = static_cast<DWORD>(
          std::min<size_t>(sizeof buffer, count - bytes->size()));
      DWORD got = 0;
      if (!ReadFile(handle_.get(), buffer, want, &got, nullptr)) return false;
      if (got == 0) break;
      bytes->append(buffer, got);
    }
    return true;
  }

  bool Size(uint64_t* size) override {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle_.get(), &length)) return false;
    *size = static_cast<uint64_t>(length.QuadPart);
    return true;
  }

  bool Rewrite(std::string_view bytes) override {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle_.get(), zero, nullptr, FILE_BEGIN)) {
      return false;
    }
    const bool written = WriteAll(bytes);
    return SetEndOfFile(handle_.get()) && written;
  }

  bool Append(std::string_view bytes) override {
    // The handle was opened for appending only, so every write lands at the
    // end the file has at that moment, even with other writers. Wine finds
    // that end and writes in two steps, so appenders in several processes
    // take turns through a lock on one byte far past any data.
    OVERLAPPED turn{};
    turn.Offset = 0xFFFFFFF0u;
    turn.OffsetHigh = 0x7FFFFFFFu;
    const bool locked =
        LockFileEx(handle_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
    const bool written = WriteAll(bytes);
    if (locked) UnlockFileEx(handle_.get(), 0, 1, 0, &turn);
    return written;
  }

  bool Flush() override { return FlushFileBuffers(handle_.get()) != 0; }

 private:
  bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto chunk = static_cast<DWORD>(
          bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
      DWORD done = 0;
      if (!WriteFile(handle_.get(), bytes.data(), chunk, &done, nullptr) ||
          done == 0) {
        return false;
      }
      bytes.remove_prefix(done);
    }
    return true;
  }

  UniqueHandle handle_;
};

struct ModeFlags {
  DWORD access;
  DWORD share;
  DWORD disposition;
};

ModeFlags FlagsFor(OpenMode mode) {
  constexpr DWORD kRw = GENERIC_READ | GENERIC_WRITE;
  switch (mode) {
    case OpenMode::kReadWriteShareRead:
    case OpenMode::kReadWriteExisting:
      return {kRw, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::kReadShareRead:
      return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::kReadShareReadWrite:
      return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
    case OpenMode::kCreateAlways:
      return {kRw, FILE_SHARE_READ, CREATE_ALWAYS};
    case OpenMode::kAppendShareAll:
      return {GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
              OPEN_ALWAYS};
  }
  return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
}

}  // namespace

namespace {

// A "\\?\" path is taken literally, so a doubled separator would name a
// different file: parts are joined with exactly one.
std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

// "\\?\C:\" keeps its separator: without it, it would name the volume.
std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 1 && path.back() == L'\\' &&
         path[path.size() - 2] != L':') {
    path.pop_back();
  }
  return path;
}

}  // namespace

PathKind Win32FileSystem::Stat(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder
                                                 : PathKind::kFile;
}

// "C:\" of "C:\x\y", "\\server\share\" of "\\server\share\x": the
// part of a path that names its volume.
bool Win32FileSystem::RootExists(const std::string& path) {
  std::wstring wide = Widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::wstring root;
  if (wide.size() >= 2 && wide[1] == L':') {
    root = wide.substr(0, 2) + L'\\';
  } else if (wide.rfind(L"\\\\", 0) == 0) {
    const size_t server_end = wide.find(L'\\', 2);
    if (server_end == std::wstring::npos) return false;
    const size_t share_end = wide.find(L'\\', server_end + 1);
    root = wide.substr(0, share_end) + L'\\';
  } else {
    return true;  // relative: on the current directory's volume
  }
  return GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<File> Win32FileSystem::Open(const std::string& path,
                                            OpenMode mode) {
  const ModeFlags f = FlagsFor(mode);
  UniqueHandle handle(CreateFileW(WidePath(path).c_str(), f.access, f.share,
                                  nullptr, f.disposition, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
  if (!handle.valid()) return nullptr;
  return std::make_unique<Win32File>(std::move(handle));
}

bool Win32FileSystem::Replace(const std::string& from, const std::string& to) {
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

// A turn gives up after this long, so that a process hanging in the middle
// of its session cannot hold every other one forever.
constexpr DWORD kTurnWaitMs = 10000;

class Win32Turn : public FileTurn {
 public:
  explicit Win32Turn(UniqueHandle mutex) : mutex_(std::move(mutex)) {}
  ~Win32Turn() override { ReleaseMutex(mutex_.get()); }

 private:
  UniqueHandle mutex_;
};

// The turn is named after the full path, upper-cased as the file system
// matches names, so every spelling of one file shares it. "Global" reaches
// a scheduled run in another session too.
std::wstring TurnName(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(got < n ? got : 0);
  if (full.empty()) full = wide;
  if (!full.empty()) {
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  }
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (wchar_t c : full) {
    hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
  }
  std::wstring name = L"Global\\Quillvault.turn.";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back(L"0123456789abcdef"[(hash >> shift) & 0xF]);
  }
  return name;
}

}  // namespace

std::unique_ptr<FileTurn> Win32FileSystem::TakeTurn(const std::string& path) {
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, TurnName(path).c_str()));
  if (!mutex.valid()) return nullptr;
  const DWORD waited = WaitForSingleObject(mutex.get(), kTurnWaitMs);
  // A turn left by a process that ended in the middle is taken over: the
  // file itself is whole, since a write-back replaces it in one step.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return nullptr;
  return std::make_unique<Win32Turn>(std::move(mutex));
}

bool Win32FileSystem::Remove(const std::string& path) {
  return DeleteFileW(WidePath(path).c_str()) != 0;
}

std::vector<std::string> Win32FileSystem::ListFiles(
    const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  // The pattern is added after the conversion: its wildcards are no part of
  // a path to normalise.
  const std::wstring query = Joined(WidePath(folder), Widen(pattern));
  WIN32_FIND_DATAW data;
  const UniqueFind find(FindFirstFileW(query.c_str(), &data));
  if (!find.valid()) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      names.push_back(Narrow(data.cFileName));
    }
  } while (FindNextFileW(find.get(), &data));
  return names;
}

namespace {

/// Calls `visit` with the full path and the find data of every entry of
/// `folder` but "." and "..". Stops early when `visit` returns false.
template <typename Visit>
bool ForEachEntry(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW data;
  const UniqueFind find(FindFirstFileW(Joined(folder, L"*").c_str(), &data));
  if (!find.valid()) return true;
  bool go_on = true;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    go_on = visit(Joined(folder, name), data);
  } while (go_on && FindNextFileW(find.get(), &data));
  return go_on;
}

// A linked folder (junction, symbolic link) is not entered: the delete
// removes the link itself, and what it points to is not ours.
bool IsRealFolder(const WIN32_FIND_DATAW& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(data);
}

bool RemoveTreeW(const std::wstring& folder) {
  bool all = true;
  ForEachEntry(folder,
               [&](const std::wstring& path, const WIN32_FIND_DATAW& data) {
                 // Only the read-only mark stands in the way; a call for
                 // every entry would open each file once more.
                 if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
                   SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                 }
                 if (IsRealFolder(data)) {
                   all = RemoveTreeW(path) && all;
                 } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                   all = RemoveDirectoryW(path.c_str()) && all;
                 } else {
                   all = DeleteFileW(path.c_str()) && all;
                 }
                 return true;
               });
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  return RemoveDirectoryW(folder.c_str()) && all;
}

}  // namespace

bool Win32FileSystem::MakeFolder(const std::string& path) {
  return CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

bool Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                     MOVEFILE_WRITE_THROUGH) != 0;
}

bool Win32FileSystem::RemoveTree(const std::string& path) {
  // An empty path would walk the current folder.
  if (path.empty()) return false;
  return RemoveTreeW(WithoutTrailingSeparator(WidePath(path)));
}

// ---------------------------------------------------------------------------

namespace {

// The message box of this thread: a dialog-class window that is visible.
BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The button the pending automatic answer presses; one box at a time per
// thread.
thread_local int t_auto_answer = IDOK;

// A thread timer (no window) is dispatched by the box's own modal loop, so
// it needs neither a hook nor a second thread. It keeps ticking until it has
// found the box; the KillTimer after the box ends it in any case.
void CALLBACK PressDefaultButton(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox,
                    reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(t_auto_answer, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, t_auto_answer)));
}

// Runs the timer for the length of one box. `answer` is the box's default
// button, the one Enter would press.
class AutoCloseTimer {
 public:
  AutoCloseTimer(uint32_t ms, int answer) {
    t_auto_answer = answer;
    id_ = ms == 0 ? 0 : SetTimer(nullptr, 0, ms, PressDefaultButton);
  }
  ~AutoCloseTimer() {
    if (id_ != 0) KillTimer(nullptr, id_);
  }
  AutoCloseTimer(const AutoCloseTimer&) = delete;
  AutoCloseTimer& operator=(const AutoCloseTimer&) = delete;

 private:
  UINT_PTR id_ = 0;
};

}  // namespace

BoxAnswer Win32Dialogs::ShowMessage(const std::string& title,
                                    const std::string& text, BoxIcon icon,
                                    BoxButtons buttons) {
  UINT flags = MB_OK;
  int default_answer = IDOK;
  if (buttons == BoxButtons::kYesNo) {
    flags = MB_YESNO;
    default_answer = IDYES;
  } else if (buttons == BoxButtons::kYesNoDefaultNo) {
    flags = MB_YESNO | MB_DEFBUTTON2;
    default_answer = IDNO;
  }
  switch (icon) {
    case BoxIcon::kNone:
      break;
    case BoxIcon::kError:
      flags |= MB_ICONERROR;
      break;
    case BoxIcon::kQuestion:
      flags |= MB_ICONQUESTION;
      break;
    case BoxIcon::kWarning:
      flags |= MB_ICONWARNING;
      break;
    case BoxIcon::kInformation:
      flags |= MB_ICONINFORMATION;
      break;
  }
  // Without a window a box must still come to the front for the user.
  if (owner_ == nullptr) flags |= MB_SETFOREGROUND | MB_TASKMODAL;
  const std::wstring wide_text = Widen(text);
  const std::wstring wide_title = Widen(title);
  const AutoCloseTimer timer(auto_close_ms_, default_answer);
  const int answer =
      MessageBoxW(owner_, wide_text.c_str(), wide_title.c_str(), flags);
  if (answer == IDYES) return BoxAnswer::kYes;
  if (answer == IDNO) return BoxAnswer::kNo;
  return BoxAnswer::kOk;
}

std::string Win32System::CommandLine() { return Narrow(GetCommandLineW()); }

uint32_t Win32System::RegisterMessage(const std::string& name) {
  return RegisterWindowMessageW(Widen(name).c_str());
}

uint32_t Win32System::CreateOwnedMutex(const std::string& name) {
  SetLastError(0);
  // The handle is kept on purpose: the mutex must live as long as the
  // process, and the system releases it when the process ends.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, Widen(name).c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) return error != 0 ? error : ERROR_INVALID_HANDLE;
  // cppcheck-suppress resourceLeak ; kept open on purpose, see above
  return error;
}

bool Win32System::AskRunningInstanceToShow() {
  HWND window = FindWindowW(kMainWindowClass, nullptr);
  if (window == nullptr) return false;
  const UINT message = RegisterWindowMessageW(kShowRequestMessage);
  if (message == 0) return false;
  // The user has just started this process, so it may come to the front;
  // it hands that right on to the window it asks.
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != 0) AllowSetForegroundWindow(owner);
  return PostMessageW(window, message, 0, 0) != FALSE;
}

std::string Win32System::UserLanguageName() {
  std::vector<wchar_t> buffer(999, L'\0');
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE,
                               buffer.data(), static_cast<int>(buffer.size()));
  if (n <= 0) return "";
  return Narrow(std::wstring_view(buffer.data(), static_cast<size_t>(n - 1)));
}

std::string_view Win32System::PayloadData(Payload which) {
  const int id = which == Payload::kSevenZipExe ? IDR_7Z_EXE : IDR_7Z_DLL;
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (info == nullptr) return {};
  HGLOBAL data = LoadResource(nullptr, info);
  if (data == nullptr) return {};
  const DWORD size = SizeofResource(nullptr, info);
  return {static_cast<const char*>(LockResource(data)), size};
}

namespace {

// Frees what CryptProtectData and CryptUnprotectData hand back.
struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  LocalBlob() = default;
  LocalBlob(const LocalBlob&) = delete;
  LocalBlob& operator=(const LocalBlob&) = delete;
  ~LocalBlob() {
    if (blob.pbData == nullptr) return;
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
  std::string Bytes() const {
    return {reinterpret_cast<const char*>(blob.pbData), blob.cbData};
  }
};

DATA_BLOB InputBlob(std::string_view bytes) {
  // The API takes a non-const pointer but only reads the input.
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

std::string Win32Secrets::Protect(std::string_view plain) {
  DATA_BLOB in = InputBlob(plain);
  LocalBlob out;
  // The scheduled run of the same user must read it without anyone there.
  if (!CryptProtectData(&in, L"Quillvault", nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
    return "";
  }
  return out.Bytes();
}

std::optional<std::string> Win32Secrets::Unprotect(std::string_view sealed) {
  if (sealed.empty()) return std::nullopt;
  DATA_BLOB in = InputBlob(sealed);
  LocalBlob out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
    return std::nullopt;
  }
  return out.Bytes();
}

}  // namespace qv
