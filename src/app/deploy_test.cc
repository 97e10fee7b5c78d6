#include "app/deploy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

TEST(DeployArchiver, WritesBothFilesWhenMissing) {
  FakePlatform fake;
  DeployArchiver(fake.fs, fake.system);
  EXPECT_EQ(fake.fs.Content("C:\\app\\7z.exe"), fake.system.exe_payload);
  EXPECT_EQ(fake.fs.Content("C:\\app\\7z.dll"), fake.system.dll_payload);
  EXPECT_EQ(fake.fs.ListFiles("C:\\app", "*.part").size(), 0u);
}

TEST(DeployArchiver, LeavesAnythingPresentAlone) {
  FakePlatform fake;
  fake.fs.AddFile("7z.exe", "old");
  fake.fs.AddFolder("7z.dll");
  DeployArchiver(fake.fs, fake.system);
  EXPECT_EQ(fake.fs.Content("7z.exe"), "old");
  EXPECT_EQ(fake.fs.Stat("7z.dll"), PathKind::kFolder);
  EXPECT_TRUE(fake.fs.writes_opened.empty());
}

TEST(DeployArchiver, OnlyTheMissingFileIsWritten) {
  FakePlatform fake;
  fake.fs.AddFile("7z.exe", "");
  DeployArchiver(fake.fs, fake.system);
  EXPECT_EQ(fake.fs.Content("7z.exe"), "");
  EXPECT_EQ(fake.fs.Content("7z.dll"), fake.system.dll_payload);
}

TEST(DeployArchiver, FullMediumLeavesNoShortArchiver) {
  FakePlatform fake;
  fake.fs.space_left = 5;  // less than the first block
  DeployArchiver(fake.fs, fake.system);
  EXPECT_EQ(fake.fs.Stat("7z.exe"), PathKind::kNone);
  EXPECT_EQ(fake.fs.Stat("7z.dll"), PathKind::kNone);
  EXPECT_EQ(fake.fs.ListFiles("C:\\app", "*").size(), 0u);

  fake.fs.space_left = -1;  // the next start finds room and completes
  DeployArchiver(fake.fs, fake.system);
  EXPECT_EQ(fake.fs.Content("7z.exe"), fake.system.exe_payload);
}

TEST(DeployArchiver, UnwritableFolderIsSilent) {
  FakePlatform fake;
  fake.fs.unwritable_folders.insert("C:\\app");
  DeployArchiver(fake.fs, fake.system);
  EXPECT_EQ(fake.fs.Stat("7z.exe"), PathKind::kNone);
}

// What is under each name before Setup's step, and what must be there after.
TEST(RefreshArchiver, ReplacesOnlyWhatDiffersFromTheProgramsOwn) {
  const std::string exe = FakeSystem().exe_payload;
  const std::string dll = FakeSystem().dll_payload;
  // Same length as the program's, one byte different.
  std::string near_exe = exe;
  near_exe.back() = 'X';
  struct Case {
    const char* what;
    std::optional<std::string> exe_before, dll_before;
    std::vector<std::string> written;  // files opened for writing
  } cases[] = {
      {"nothing there", std::nullopt, std::nullopt,
       {"7z.exe.part", "7z.dll.part"}},
      {"both the program's", exe, dll, {}},
      {"an older 7-Zip", "MZ-7-Zip 24.09 exe", "MZ-7-Zip 24.09 dll",
       {"7z.exe.part", "7z.dll.part"}},
      {"same size, other bytes", near_exe, dll, {"7z.exe.part"}},
      {"an empty 7z.dll left by a cut-off start", exe, "", {"7z.dll.part"}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    if (c.exe_before) fake.fs.AddFile("C:\\app\\7z.exe", *c.exe_before);
    if (c.dll_before) fake.fs.AddFile("C:\\app\\7z.dll", *c.dll_before);
    EXPECT_TRUE(RefreshArchiver(fake.fs, fake.system)) << c.what;
    EXPECT_EQ(fake.fs.Content("C:\\app\\7z.exe"), exe) << c.what;
    EXPECT_EQ(fake.fs.Content("C:\\app\\7z.dll"), dll) << c.what;
    std::vector<std::string> written;
    for (const std::string& path : fake.fs.writes_opened) {
      written.push_back(path.substr(path.rfind('\\') + 1));
    }
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_TRUE(fake.fs.ListFiles("C:\\app", "*.part").empty()) << c.what;
  }
}

// A 7z.exe that a running backup holds cannot be replaced: it stays, and so
// does the 7z.dll it loads; the step says it failed.
TEST(RefreshArchiver, AnArchiverThatCannotBeReplacedStaysWhole) {
  FakePlatform fake;
  fake.fs.AddFile("C:\\app\\7z.exe", "MZ-old-exe");
  fake.fs.AddFile("C:\\app\\7z.dll", "MZ-old-dll");
  fake.fs.refuse_replace = true;
  EXPECT_FALSE(RefreshArchiver(fake.fs, fake.system));
  EXPECT_EQ(fake.fs.Content("C:\\app\\7z.exe"), "MZ-old-exe");
  EXPECT_EQ(fake.fs.Content("C:\\app\\7z.dll"), "MZ-old-dll");
  EXPECT_TRUE(fake.fs.ListFiles("C:\\app", "*.part").empty());

  FakePlatform folder;
  folder.fs.AddFolder("C:\\app\\7z.exe");
  EXPECT_FALSE(RefreshArchiver(folder.fs, folder.system));
  EXPECT_EQ(folder.fs.Stat("C:\\app\\7z.exe"), PathKind::kFolder);

  FakePlatform full;
  full.fs.AddFile("C:\\app\\7z.exe", "MZ-old-exe");
  full.fs.space_left = 5;
  EXPECT_FALSE(RefreshArchiver(full.fs, full.system));
  EXPECT_EQ(full.fs.Content("C:\\app\\7z.exe"), "MZ-old-exe");
  EXPECT_TRUE(full.fs.ListFiles("C:\\app", "*.part").empty());
}

}  // namespace
}  // namespace qv
