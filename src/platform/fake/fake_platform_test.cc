// The fakes stand in for Windows in every core test, so the Windows rules
// they model (sharing, case-insensitive names) are checked here.
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FakeFileSystem, NamesIgnoreCaseAndKeepFirstSpelling) {
  FakeFileSystem fs;
  {
    auto f = fs.Open("C:\\w\\Backup.log", OpenMode::kAppendShareAll);
    ASSERT_TRUE(f);
    f->Append("x");
  }
  // A lookup that differs only in case reaches the same node that the open created.
  EXPECT_EQ(fs.Content("c:\\W\\backup.LOG"), "x");
  // ListFiles returns the spelling used when the file was first created, not the case of the
  // pattern or of a later lookup.
  EXPECT_EQ(fs.ListFiles("C:\\w\\", "*.log"),
            std::vector<std::string>{"Backup.log"});
}

TEST(FakeFileSystem, SharingFollowsWindowsRules) {
  FakeFileSystem fs;
  fs.AddFile("C:\\a.prefs", "x");
  auto holder = fs.Open("C:\\a.prefs", OpenMode::kReadWriteShareRead);
  ASSERT_TRUE(holder);
  // The holder shares only reading, so a second open that wants to write is refused.
  EXPECT_FALSE(fs.Open("C:\\a.prefs", OpenMode::kReadWriteShareRead));
  // A reader must let the holder go on writing.
  EXPECT_FALSE(fs.Open("C:\\a.prefs", OpenMode::kReadShareRead));
  // This reader shares writing, so it can open alongside the writing holder.
  EXPECT_TRUE(fs.Open("C:\\a.prefs", OpenMode::kReadShareReadWrite));
  EXPECT_FALSE(fs.Remove("C:\\a.prefs"));
  holder.reset();
  // Once reset releases the only handle, the same exclusive open that was refused above succeeds.
  EXPECT_TRUE(fs.Open("C:\\a.prefs", OpenMode::kReadWriteShareRead));
}

TEST(FakeFileSystem, FullMediumStopsShort) {
  FakeFileSystem fs;
  fs.space_left = 3;
  auto f = fs.Open("C:\\f", OpenMode::kCreateAlways);
  ASSERT_TRUE(f);
  // With three bytes of space left, the six-byte rewrite stores "abc" and then reports failure, as
  // a full disk would.
  EXPECT_FALSE(f->Rewrite("abcdef"));
  EXPECT_EQ(fs.Content("C:\\f"), "abc");
}

TEST(FakeFileSystem, RenameMovesATreeButNotOntoAnotherOrWhileAFileIsOpen) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\R\\A");
  fs.AddFile("C:\\R\\A\\sub\\f", "x");
  fs.AddFile("C:\\R\\AB", "neighbour");
  fs.AddFolder("C:\\R\\B");
  // Renaming onto a folder that already exists is refused.
  EXPECT_FALSE(fs.Rename("C:\\R\\A", "C:\\R\\B"));
  {
    auto held = fs.Open("C:\\R\\A\\sub\\f", OpenMode::kReadShareRead);
    EXPECT_EQ(fs.FindUndeletableFile("C:\\R\\A"), "C:\\R\\A\\sub\\f");
    // An open handle anywhere below the folder blocks both the move and the tree removal.
    EXPECT_FALSE(fs.Rename("C:\\R\\A", "C:\\R\\C"));
    EXPECT_FALSE(fs.RemoveTree("C:\\R\\A"));
    EXPECT_TRUE(fs.HasFile("C:\\R\\A\\sub\\f"));
  }
  EXPECT_EQ(fs.FindUndeletableFile("C:\\R\\A"), "");
  // Rename calls are counted from 1, so the calls above were the first and second, and the next
  // call is the third, which is refused.
  fs.refused_renames = {3};  // the third call
  EXPECT_FALSE(fs.Rename("C:\\R\\A", "C:\\R\\C"));
  EXPECT_TRUE(fs.Rename("C:\\R\\A", "C:\\R\\C"));
  EXPECT_EQ(fs.Stat("C:\\R\\C"), PathKind::kFolder);
  EXPECT_EQ(fs.Content("C:\\R\\C\\sub\\f"), "x");
  EXPECT_EQ(fs.Stat("C:\\R\\A"), PathKind::kNone);
  // AB only shares a name prefix with A and is not below it, so moving A leaves it in place.
  EXPECT_EQ(fs.Content("C:\\R\\AB"), "neighbour");
  EXPECT_TRUE(fs.RemoveTree("C:\\R\\C"));
  EXPECT_FALSE(fs.HasFile("C:\\R\\C\\sub\\f"));
  EXPECT_TRUE(fs.HasFile("C:\\R\\AB"));
}

// A refused hold tells why: in the words scripted for that file, else in
// those of a sharing violation; a hold that got every file tells nothing.
TEST(FakeFileSystem, HoldTellsWhyItWasRefused) {
  FakeFileSystem fs;
  fs.AddFile("C:\\P\\a\\Inbox", "x");
  fs.AddFile("C:\\P\\prefs.js", "x");
  EXPECT_EQ(fs.HoldFiles("C:\\P")->RefusalReason(), "");
  {
    // This reader does not share writing, so the hold cannot take this file.
    auto open = fs.Open("C:\\P\\a\\Inbox", OpenMode::kReadShareRead);
    auto hold = fs.HoldFiles("C:\\P");
    EXPECT_EQ(hold->FirstRefused(), "C:\\P\\a\\Inbox");
    EXPECT_EQ(hold->RefusalReason(), FakeFileSystem::kInUseReason);
  }
  // The locked entry and the reason are looked up ignoring case, while FirstRefused reports the
  // path in its stored spelling.
  fs.locked.insert("c:\\p\\PREFS.JS");
  fs.refusal_reasons["C:\\P\\prefs.js"] = "Access is denied.";
  auto hold = fs.HoldFiles("C:\\P");
  EXPECT_EQ(hold->FirstRefused(), "C:\\P\\prefs.js");
  EXPECT_EQ(hold->RefusalReason(), "Access is denied.");
}

TEST(FakeText, Windows1252ByDefault) {
  FakeText text;
  EXPECT_EQ(text.AnsiToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");
  // A character with no byte in the code page becomes default_char.
  EXPECT_EQ(text.Utf8ToAnsi("\xE2\x82\xAC\xD0\x96"), "\x80?");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(FakePlatform, RelativePathsResolveAgainstCurrentDirectory) {
  FakePlatform fake;
  fake.env.current_directory = "C:\\app\\";
  // The relative name resolves through the current_directory pointer that FakePlatform's
  // constructor sets.
  fake.fs.AddFile("quillvault.prefs", "x");
  EXPECT_TRUE(fake.fs.HasFile("C:\\app\\quillvault.prefs"));
  fake.fs.AddFile("C:\\app\\Lang\\dutch.lng", "y");
  // The doubled separator still reaches the same file.
  EXPECT_EQ(fake.fs.Content("C:\\app\\\\Lang\\dutch.lng"), "y");
  EXPECT_EQ(fake.fs.ListFiles(".\\Lang", "*.lng"),
            std::vector<std::string>{"dutch.lng"});
}

}  // namespace
}  // namespace qv
