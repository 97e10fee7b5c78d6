// Win32 implementations of the environment, clock, text, file, dialog and
// system ports.
#pragma once

#include <windows.h>

#include "platform/ports.h"

namespace qv {

class Win32Environment : public Environment {
 public:
  std::string GetVar(const std::string& name) override;
  std::string CurrentDirectory() override;
  std::string ProgramFolder() override;
  bool ChangeDirectory(const std::string& folder) override;
  std::string KnownFolder(UserFolder which) override;
};

class Win32Clock : public Clock {
 public:
  LocalTime Now() override;
  LocalTime NowUtc() override;
  void SleepMs(uint32_t ms) override;
};

class Win32Text : public TextServices {
 public:
  std::string AnsiToUtf8(std::string_view ansi) override;
  std::string Utf8ToAnsi(std::string_view utf8) override;
  std::string ToUpper(std::string_view utf8) override;
};

class Win32FileSystem : public FileSystem {
 public:
  PathKind Stat(const std::string& path) override;
  bool RootExists(const std::string& path) override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  /// A named mutex per file, shared by the sessions of every process.
  std::unique_ptr<FileTurn> TakeTurn(const std::string& path) override;
  std::vector<std::string> ListFiles(const std::string& folder,
                                     const std::string& pattern) override;
  bool MakeFolder(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RemoveTree(const std::string& path) override;
  std::string FindUndeletableFile(const std::string& folder) override;
  // In win32_tree.cc.
  /// The files are opened on a thread of its own.
  std::unique_ptr<FileHold> HoldFiles(const std::string& folder) override;
  std::vector<std::string> ListFolders(const std::string& folder,
                                       const std::string& pattern) override;
  bool FreeSpace(const std::string& folder, uint64_t* bytes) override;
  bool TreeSize(const std::string& folder, uint64_t* bytes) override;
  /// A linked folder below `from` is not followed: the copy fails there.
  std::vector<std::string> ListLinks(const std::string& folder) override;
  bool CopyTree(const std::string& from, const std::string& to,
                std::string* failed) override;
};

class Win32Dialogs : public Dialogs {
 public:
  BoxAnswer ShowMessage(const std::string& title, const std::string& text,
                        BoxIcon icon, BoxButtons buttons) override;
  /// A thread timer runs while the box is up; at its first tick it presses
  /// the box's default button.
  void SetAutoCloseMs(uint32_t ms) override { auto_close_ms_ = ms; }
  /// Boxes are owned by this window once it exists.
  void SetOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_ = nullptr;
  uint32_t auto_close_ms_ = 0;
};

/// CryptProtectData for the current user, never with a prompt.
class Win32Secrets : public Secrets {
 public:
  std::string Protect(std::string_view plain) override;
  std::optional<std::string> Unprotect(std::string_view sealed) override;
};

class Win32System : public System {
 public:
  std::string CommandLine() override;
  uint32_t RegisterMessage(const std::string& name) override;
  uint32_t CreateOwnedMutex(const std::string& name) override;
  bool AskRunningInstanceToShow() override;
  std::string UserLanguageName() override;
  std::string_view PayloadData(Payload which) override;
  std::optional<LocalTime> NextTaskRun(const std::string& task_name) override;
};

}  // namespace qv
