// Paths past MAX_PATH: the conversion into the "\\?\" form, and the file
// system port's operations on a folder whose path is longer than 260
// characters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "tests/win/desktop/desktop_support.h"

namespace qv {
namespace {

class LongPathWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetCurrentDirectoryW(temp_.path().c_str()));
  }
  void TearDown() override { SetCurrentDirectoryW(OwnFolder().c_str()); }
  TempFolder temp_;
};

TEST_F(LongPathWinTest, ConvertsEveryFormOfPath) {
  // The current folder without its trailing backslash, and its drive.
  const std::wstring here = temp_.path().substr(0, temp_.path().size() - 1);
  const std::wstring drive = here.substr(0, 2);
  const std::wstring deep(300, L'd');
  struct Case {
    std::wstring given;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
      {L"C:/a/b", L"\\\\?\\C:\\a\\b"},
      {L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
      {L"C:\\a\\\\b", L"\\\\?\\C:\\a\\b"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"C:\\folder\\", L"\\\\?\\C:\\folder\\"},
      {L"C:\\" + deep + L"\\x", L"\\\\?\\C:\\" + deep + L"\\x"},
      {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {L"//server/share/a/../x", L"\\\\?\\UNC\\server\\share\\x"},
      // Relative paths are resolved against the current folder first.
      {L"Backup.log", L"\\\\?\\" + here + L"\\Backup.log"},
      {L"sub\\..\\sub\\f", L"\\\\?\\" + here + L"\\sub\\f"},
      {L".", L"\\\\?\\" + here},
      {L"\\top", L"\\\\?\\" + drive + L"\\top"},
      // Already in a literal form: untouched.
      {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
      {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(LongPath(c.given)), Narrow(c.expected))
        << Narrow(c.given);
  }
  EXPECT_EQ(WidePath("C:\\\xD0\x96\xE6\x97\xA5"), L"\\\\?\\C:\\\x0416\x65E5");
}

// Every operation of the port on a profile-like tree deeper than MAX_PATH,
// reached by the plain path the core builds.
TEST_F(LongPathWinTest, FileOperationsWorkPastMaxPath) {
  Win32FileSystem fs;
  std::string folder = temp_.utf8() + "Thunderbird";
  ASSERT_TRUE(fs.MakeFolder(folder));
  for (int i = 0; folder.size() < 300; ++i) {
    folder += "\\" + std::string(40, static_cast<char>('a' + i));
    ASSERT_TRUE(fs.MakeFolder(folder)) << folder.size();
  }
  const std::string file = folder + "\\Inbox";
  {
    std::unique_ptr<File> created = fs.Open(file, OpenMode::kCreateAlways);
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->Rewrite("mail"));
  }
  EXPECT_EQ(fs.Stat(file), PathKind::kFile);
  EXPECT_EQ(fs.Stat(folder + "\\"), PathKind::kFolder);
  EXPECT_EQ(fs.ListFiles(folder + "\\", "In*"),
            std::vector<std::string>{"Inbox"});
  {
    std::unique_ptr<File> read = fs.Open(file, OpenMode::kReadShareRead);
    ASSERT_NE(read, nullptr);
    std::string content;
    ASSERT_TRUE(read->ReadAll(&content));
    EXPECT_EQ(content, "mail");
  }
  {
    std::unique_ptr<File> temp = fs.Open(file + ".tmp", OpenMode::kCreateAlways);
    ASSERT_NE(temp, nullptr);
    ASSERT_TRUE(temp->Rewrite("new mail"));
  }
  ASSERT_TRUE(fs.Replace(file + ".tmp", file));
  ASSERT_TRUE(fs.Rename(file, file + ".msf"));
  EXPECT_EQ(fs.Stat(file), PathKind::kNone);
  ASSERT_TRUE(fs.Rename(file + ".msf", file));

  // The held file is named in the caller's spelling, with or without the
  // folder's trailing backslash.
  const std::string top = temp_.utf8() + "Thunderbird";
  {
    UniqueHandle held(CreateFileW(LongPath(Widen(file)).c_str(), GENERIC_READ,
                                  0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(fs.FindUndeletableFile(top), file);
    EXPECT_EQ(fs.FindUndeletableFile(top + "\\"), file);
    EXPECT_FALSE(fs.RemoveTree(top));
  }
  EXPECT_EQ(fs.FindUndeletableFile(top), "");
  ASSERT_TRUE(fs.Open(file + ".log", OpenMode::kAppendShareAll) != nullptr);
  EXPECT_TRUE(fs.Remove(file + ".log"));
  EXPECT_EQ(fs.Stat(file + ".log"), PathKind::kNone);
  // A read-only file deep down goes with the tree.
  SetFileAttributesW(LongPath(Widen(file)).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(fs.RemoveTree(top + "\\"));
  EXPECT_EQ(fs.Stat(top), PathKind::kNone);
}

// The restore's check of an old profile: its files held so no one else
// opens them, deleted through the same handles, a read-only one left for
// the tree's removal; refused by a file another program holds, and why.
TEST_F(LongPathWinTest, HoldKeepsFilesAndDeletesThroughItsHandles) {
  Win32FileSystem fs;
  const std::string top = temp_.utf8() + "Thunderbird.replaced-1";
  std::string folder = top;
  ASSERT_TRUE(fs.MakeFolder(folder));
  for (int i = 0; folder.size() < 300; ++i) {
    folder += "\\" + std::string(40, static_cast<char>('a' + i));
    ASSERT_TRUE(fs.MakeFolder(folder)) << folder.size();
  }
  const std::string inbox = folder + "\\Inbox";
  const std::string kept = top + "\\kept.txt";
  for (const std::string& path : {inbox, kept, top + "\\prefs.js"}) {
    std::unique_ptr<File> created = fs.Open(path, OpenMode::kCreateAlways);
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->Rewrite("x"));
  }
  {
    UniqueHandle held(CreateFileW(LongPath(Widen(inbox)).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());
    std::unique_ptr<FileHold> refused = fs.HoldFiles(top + "\\");
    EXPECT_EQ(refused->FirstRefused(), inbox);
    // Told in the system's words, trimmed, rather than by number.
    const std::string reason = refused->RefusalReason();
    EXPECT_EQ(reason, Win32ErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(!reason.empty() && reason != "error 32" &&
                reason.back() != '\n' && reason.back() != ' ')
        << reason;
  }
  // Let go without deleting: everything stays.
  EXPECT_EQ(fs.HoldFiles(top)->FirstRefused(), "");
  EXPECT_EQ(fs.Stat(inbox), PathKind::kFile);

  ASSERT_TRUE(SetFileAttributesW(LongPath(Widen(kept)).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  std::unique_ptr<FileHold> hold = fs.HoldFiles(top);
  ASSERT_EQ(hold->FirstRefused(), "");
  EXPECT_EQ(fs.Open(inbox, OpenMode::kReadShareRead), nullptr);
  hold->DeleteAll();
  EXPECT_EQ(fs.Stat(inbox), PathKind::kNone);
  EXPECT_EQ(fs.Stat(top + "\\" + std::string(40, 'a')), PathKind::kNone);
  EXPECT_EQ(fs.Stat(top + "\\prefs.js"), PathKind::kNone);
  EXPECT_EQ(fs.Stat(kept), PathKind::kFile);
  hold.reset();
  EXPECT_TRUE(fs.RemoveTree(top));
  EXPECT_EQ(fs.Stat(top), PathKind::kNone);
}

// An empty path names no folder; made absolute it would be the current one.
TEST_F(LongPathWinTest, EmptyPathRemovesNothing) {
  Win32FileSystem fs;
  ASSERT_TRUE(WriteBytes(temp_.path() + L"kept.txt", "kept"));
  EXPECT_FALSE(fs.RemoveTree(""));
  EXPECT_EQ(ReadBytes(temp_.path() + L"kept.txt"), "kept");
  UniqueHandle held(CreateFileW((temp_.path() + L"kept.txt").c_str(),
                                GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  EXPECT_EQ(fs.FindUndeletableFile(""), "");
}

}  // namespace
}  // namespace qv
