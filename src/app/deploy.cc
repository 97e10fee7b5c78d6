#include "app/deploy.h"

#include <cstdint>
#include <string>

namespace qv {

namespace {

// The file is built under a temporary name and renamed into place, so an
// interrupted write (full medium, killed process) never leaves a short
// archiver behind that every later start would keep, since only existence is
// tested. The rename also replaces an older file in one step.
bool WriteInPlace(FileSystem& fs, const std::string& name,
                  std::string_view data) {
  const std::string temp = name + ".part";
  bool complete = false;
  {
    auto file = fs.Open(temp, OpenMode::kCreateAlways);
    if (!file) return false;
    complete = file->Rewrite(data) && file->Flush();
  }
  if (complete && fs.Replace(temp, name)) return true;
  fs.Remove(temp);
  return false;
}

void WriteIfMissing(FileSystem& fs, const std::string& name,
                    std::string_view data) {
  if (fs.Stat(name) != PathKind::kNone || data.empty()) return;
  WriteInPlace(fs, name, data);
}

// The size is compared first, so that a different archiver of another
// release is told apart without reading it.
bool SameContent(FileSystem& fs, const std::string& name,
                 std::string_view data) {
  auto file = fs.Open(name, OpenMode::kReadShareRead);
  std::uint64_t size = 0;
  if (!file || !file->Size(&size) || size != data.size()) return false;
  std::string content;
  return file->ReadAll(&content) && content == data;
}

bool WriteIfDifferent(FileSystem& fs, const std::string& name,
                      std::string_view data) {
  if (data.empty()) return false;
  switch (fs.Stat(name)) {
    case PathKind::kFolder:
      return false;
    case PathKind::kFile:
      if (SameContent(fs, name, data)) return true;
      break;
    case PathKind::kNone:
      break;
  }
  return WriteInPlace(fs, name, data);
}

}  // namespace

void DeployArchiver(FileSystem& fs, System& system) {
  WriteIfMissing(fs, kArchiverExe, system.PayloadData(Payload::kSevenZipExe));
  WriteIfMissing(fs, kArchiverDll, system.PayloadData(Payload::kSevenZipDll));
}

bool RefreshArchiver(FileSystem& fs, System& system) {
  // 7z.exe loads 7z.dll: a 7z.exe that cannot be replaced (a backup runs
  // it) keeps the 7z.dll of its own release beside it.
  return WriteIfDifferent(fs, kArchiverExe,
                          system.PayloadData(Payload::kSevenZipExe)) &&
         WriteIfDifferent(fs, kArchiverDll,
                          system.PayloadData(Payload::kSevenZipDll));
}

}  // namespace qv
