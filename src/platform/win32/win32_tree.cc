// The file system port's work on whole trees for the snapshot of a backup
// (copy, size, room) and for the restore (holding a profile's files).
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace qv {

namespace {

// A "\\?\" path is taken literally: parts are joined with one separator.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

// "\\?\C:\" keeps its separator: without it, it would name the volume.
std::wstring Trimmed(std::wstring path) {
  while (path.size() > 1 && path.back() == L'\\' &&
         path[path.size() - 2] != L':') {
    path.pop_back();
  }
  return path;
}

// A path below `wide` (the long form of `spelled`) told in the caller's
// spelling, so that a log line shows the path the user knows.
std::string Spelled(const std::wstring& path, const std::wstring& wide,
                    const std::string& spelled) {
  if (path.compare(0, wide.size(), wide) != 0) return Narrow(path);
  std::string rest = Narrow(std::wstring_view(path).substr(wide.size()));
  if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  if (rest.empty()) return spelled;
  if (!spelled.empty() && spelled.back() == '\\') return spelled + rest;
  return spelled + '\\' + rest;
}

bool IsFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Calls `visit` with the full path and find data of each entry of `folder`
// but "." and "..". False when the folder cannot be listed to its end or
// `visit` returned false.
template <typename Visit>
bool Walk(const std::wstring& folder, Visit visit) {
  WIN32_FIND_DATAW data;
  const UniqueFind find(FindFirstFileExW(
      Join(folder, L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
      nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find.valid()) return false;
  bool ok = true;
  for (;;) {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") ok = visit(Join(folder, name), data);
    if (!ok) break;
    if (!FindNextFileW(find.get(), &data)) {
      ok = GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
  }
  return ok;
}

// What SetFileAttributes and CreateFile take of a file's attributes.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                            FILE_ATTRIBUTE_TEMPORARY;

struct Stamp {
  DWORD attributes;
  FILETIME created, accessed, written;
};

Stamp StampOf(const WIN32_FIND_DATAW& data) {
  return {data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime,
          data.ftLastWriteTime};
}

class Copier {
 public:
  // The first path that could not be read or written, in the long form.
  std::wstring failed;

  bool Folder(const std::wstring& from, const std::wstring& to,
              const Stamp& stamp) {
    if (!CreateDirectoryW(to.c_str(), nullptr)) return Fail(to);
    const bool copied = Walk(from, [&](const std::wstring& path,
                                       const WIN32_FIND_DATAW& data) {
      const std::wstring target = Join(to, data.cFileName);
      // A link is neither followed nor copied: what it points to may lie
      // anywhere, even above the profile. The backup leaves it out.
      if (IsLink(data)) return true;
      if (IsFolder(data.dwFileAttributes)) {
        return Folder(path, target, StampOf(data));
      }
      return File(path, target, StampOf(data));
    });
    if (!copied) return failed.empty() ? Fail(from) : false;
    // Set last: every file made in the folder changed its times.
    UniqueHandle folder(CreateFileW(
        to.c_str(), FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid() || !SetFileTime(folder.get(), &stamp.created,
                                        &stamp.accessed, &stamp.written)) {
      return Fail(to);
    }
    folder.Close();
    const DWORD attributes = stamp.attributes & kSettable;
    if (attributes != 0 && !SetFileAttributesW(to.c_str(), attributes)) {
      return Fail(to);
    }
    return true;
  }

 private:
  bool Fail(const std::wstring& path) {
    failed = path;
    return false;
  }

  bool File(const std::wstring& from, const std::wstring& to,
            const Stamp& stamp) {
    // Read as the archiver reads: a file another program holds without
    // sharing it for reading cannot be copied, and that is a failure.
    UniqueHandle in(CreateFileW(from.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                nullptr));
    if (!in.valid()) return Fail(from);
    const DWORD attributes = stamp.attributes & kSettable;
    UniqueHandle out(CreateFileW(
        to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        (attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) |
            FILE_FLAG_SEQUENTIAL_SCAN,
        nullptr));
    if (!out.valid()) return Fail(to);
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(in.get(), buffer_.data(),
                    static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
        return Fail(from);
      }
      if (got == 0) break;
      DWORD put = 0;
      if (!WriteFile(out.get(), buffer_.data(), got, &put, nullptr) ||
          put != got) {
        return Fail(to);
      }
    }
    if (!SetFileTime(out.get(), &stamp.created, &stamp.accessed,
                     &stamp.written)) {
      return Fail(to);
    }
    out.Close();
    // A new file is marked for archiving; a source without the mark keeps
    // its attributes exactly.
    if (!(attributes & FILE_ATTRIBUTE_ARCHIVE) &&
        !SetFileAttributesW(
            to.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) {
      return Fail(to);
    }
    return true;
  }

  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 20);
};

bool SumSizes(const std::wstring& folder, uint64_t* bytes) {
  return Walk(folder, [&](const std::wstring& path,
                          const WIN32_FIND_DATAW& data) {
    if (IsLink(data)) return true;
    if (IsFolder(data.dwFileAttributes)) return SumSizes(path, bytes);
    *bytes += (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return true;
  });
}

// Handles kept open at once. Under Wine every open file costs a descriptor
// of the wineserver, which all programs of the prefix share under one limit,
// as low as 4096 where the kernel's default stands. A file past the bound is
// checked and closed again, and deleted by path later.
constexpr size_t kMostHeld = 1024;

// Opens every file below the folder as FindUndeletableFile does and keeps
// the first kMostHeld handles, so that those files can later be deleted
// through them without being opened again.
class Win32Hold : public FileHold {
 public:
  explicit Win32Hold(const std::string& folder)
      : wide_(Trimmed(WidePath(folder))) {
    if (!Open(wide_)) refused_ = Spelled(refused_wide_, wide_, folder);
  }
  Win32Hold(const Win32Hold&) = delete;
  Win32Hold& operator=(const Win32Hold&) = delete;

  std::string FirstRefused() override { return refused_; }
  std::string RefusalReason() override {
    return refused_.empty() ? "" : Win32ErrorText(refused_error_);
  }

  void DeleteAll() override {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    // A read-only file refuses; it stays for the caller.
    for (const UniqueHandle& file : handles_) {
      SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone,
                                 sizeof gone);
    }
    // The files go as their last handles close.
    handles_.clear();
    // Each folder is listed after what it holds; one that still holds a
    // file not kept open stays.
    for (const std::wstring& folder : folders_) {
      RemoveDirectoryW(folder.c_str());
    }
    RemoveDirectoryW(wide_.c_str());
  }

 private:
  bool Open(const std::wstring& folder) {
    Walk(folder, [&](const std::wstring& path, const WIN32_FIND_DATAW& data) {
      // A link is not opened: that may reach what it points to (Wine opens
      // the target), and the removal of the tree takes the link itself.
      if (IsLink(data)) return true;
      if (IsFolder(data.dwFileAttributes)) {
        const bool held = Open(path);
        folders_.push_back(path);
        return held;
      }
      UniqueHandle file(CreateFileW(path.c_str(), DELETE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
      if (!file.valid()) {
        refused_error_ = GetLastError();
        refused_wide_ = path;
        return false;
      }
      if (handles_.size() < kMostHeld) handles_.push_back(std::move(file));
      return true;
    });
    return refused_wide_.empty();
  }

  std::wstring wide_;
  std::wstring refused_wide_;
  std::string refused_;
  DWORD refused_error_ = ERROR_SUCCESS;
  std::vector<UniqueHandle> handles_;
  std::vector<std::wstring> folders_;
};

}  // namespace

// Windows refuses to rename a folder while a file in it is open without
// delete sharing; Wine renames it all the same. Opening every file for
// deletion without sharing finds those files on both.
std::string Win32FileSystem::FindUndeletableFile(const std::string& folder) {
  // An empty path would walk the current folder.
  if (folder.empty()) return "";
  return Win32Hold(folder).FirstRefused();
}

std::unique_ptr<FileHold> Win32FileSystem::HoldFiles(
    const std::string& folder) {
  return std::make_unique<Win32Hold>(folder);
}

namespace {

void AddLinks(const std::wstring& folder, const std::string& below,
              std::vector<std::string>* links) {
  Walk(folder, [&](const std::wstring& path, const WIN32_FIND_DATAW& data) {
    const std::string name = below + Narrow(data.cFileName);
    if (IsLink(data)) {
      links->push_back(name);
    } else if (IsFolder(data.dwFileAttributes)) {
      AddLinks(path, name + '\\', links);
    }
    return true;
  });
}

}  // namespace

std::vector<std::string> Win32FileSystem::ListLinks(const std::string& folder) {
  std::vector<std::string> links;
  if (!folder.empty()) AddLinks(Trimmed(WidePath(folder)), "", &links);
  return links;
}

std::vector<std::string> Win32FileSystem::ListFolders(
    const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  const std::wstring query = Join(WidePath(folder), Widen(pattern));
  WIN32_FIND_DATAW data;
  const UniqueFind find(FindFirstFileW(query.c_str(), &data));
  if (!find.valid()) return names;
  do {
    const std::wstring name = data.cFileName;
    if (IsFolder(data.dwFileAttributes) && name != L"." && name != L"..") {
      names.push_back(Narrow(name));
    }
  } while (FindNextFileW(find.get(), &data));
  return names;
}

bool Win32FileSystem::FreeSpace(const std::string& folder, uint64_t* bytes) {
  ULARGE_INTEGER available{};
  std::wstring path = WidePath(folder);
  if (path.empty()) return false;
  if (path.back() != L'\\') path.push_back(L'\\');
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) {
    return false;
  }
  *bytes = available.QuadPart;
  return true;
}

bool Win32FileSystem::TreeSize(const std::string& folder, uint64_t* bytes) {
  if (folder.empty()) return false;
  *bytes = 0;
  return SumSizes(Trimmed(WidePath(folder)), bytes);
}

bool Win32FileSystem::CopyTree(const std::string& from, const std::string& to,
                               std::string* failed) {
  if (from.empty() || to.empty()) return false;
  const std::wstring source = Trimmed(WidePath(from));
  const std::wstring target = Trimmed(WidePath(to));
  WIN32_FILE_ATTRIBUTE_DATA top{};
  Copier copier;
  if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &top)) {
    *failed = from;
    return false;
  }
  const Stamp stamp{top.dwFileAttributes, top.ftCreationTime,
                    top.ftLastAccessTime, top.ftLastWriteTime};
  if (copier.Folder(source, target, stamp)) return true;
  *failed = copier.failed.compare(0, target.size(), target) == 0
                ? Spelled(copier.failed, target, to)
                : Spelled(copier.failed, source, from);
  return false;
}

}  // namespace qv
