#include "jobs/activity_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

TEST(ActivityLogTest, FormatsTheTimeWithEveryFieldPadded) {
  struct Case {
    LocalTime time;
    const char* expected;
  };
  const Case cases[] = {
      {{2025, 3, 7, 14, 5, 9}, "03/07/2025 14:05:09"},
      {{2024, 12, 31, 23, 59, 59}, "12/31/2024 23:59:59"},
      {{2026, 1, 1, 0, 0, 0}, "01/01/2026 00:00:00"},
      {{999, 10, 10, 10, 10, 10}, "10/10/0999 10:10:10"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogTime(c.time), c.expected);
}

class WriteLogTest : public ::testing::Test {
 protected:
  void Write(const std::string& message) {
    WriteLog(fake_.platform, kLogName, message);
  }
  std::string Log() { return fake_.fs.Content("C:\\app\\Backup.log"); }
  FakePlatform fake_;
};

constexpr char kMark[] = "\xEF\xBB\xBF";
// U+00FC is in the ANSI code page; U+0416 is not.
constexpr char kNonLatin[] =
    "R\xC3\xBC"
    "ck \xD0\x96!";

TEST_F(WriteLogTest, NewLogIsUtf8WithOneMarkAndKeepsEveryCharacter) {
  EXPECT_EQ(LogFileName(kLogName), "Backup.log");
  Write("Database backup successfully saved to \"D:\\My Backups\\\"");
  fake_.clock.now = {2025, 3, 7, 14, 5, 10};
  Write(kNonLatin);
  EXPECT_EQ(Log(), std::string(kMark) +
                       "Database backup successfully saved to \"D:\\My "
                       "Backups\\\" 03/07/2025 14:05:09\r\n" +
                       kNonLatin + " 03/07/2025 14:05:10\r\n");
  // Closed again after each line; no temporary file is made for a new log.
  EXPECT_EQ(fake_.fs.OpenHandles("Backup.log"), 0);
  EXPECT_TRUE(fake_.fs.replaces.empty());
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Backup.log.tmp"));
}

// What a line does to a log that is there already, and when an old log in
// the ANSI code page can be converted.
TEST_F(WriteLogTest, ContinuesAnExistingLogInOneEncoding) {
  const std::string line = std::string(kNonLatin) + " 03/07/2025 14:05:09\r\n";
  const std::string ansi_line = "R\xFC" "ck ?! 03/07/2025 14:05:09\r\n";
  const std::string old_ansi = "Gr\xFC\xDF" "e 01/02/2025 10:00:00\r\n";
  const std::string old_utf8 = "Gr\xC3\xBC\xC3\x9F" "e 01/02/2025 10:00:00\r\n";
  struct Case {
    const char* what;
    std::string before;
    std::function<void(FakeFileSystem&)> setup;
    std::string after;
  };
  const Case cases[] = {
      {"empty file gets the mark", "", {}, kMark + line},
      {"UTF-8 log is appended to", kMark + old_utf8, {},
       kMark + old_utf8 + line},
      {"ANSI log is converted with its old lines", old_ansi, {},
       kMark + old_utf8 + line},
      {"replace refused: stays ANSI", old_ansi,
       [](FakeFileSystem& fs) { fs.refuse_replace = true; },
       old_ansi + ansi_line},
      {"folder takes no new file: stays ANSI", old_ansi,
       [](FakeFileSystem& fs) { fs.unwritable_folders.insert("C:\\app\\"); },
       old_ansi + ansi_line},
      {"no turn: stays ANSI", old_ansi,
       [](FakeFileSystem& fs) { fs.refuse_turns = true; },
       old_ansi + ansi_line},
      // The temporary copy fills the medium; the log keeps what it held.
      {"full medium: old lines stay", old_ansi,
       [](FakeFileSystem& fs) { fs.space_left = 20; }, old_ansi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.fs.AddFile("C:\\app\\Backup.log", c.before);
    if (c.setup) c.setup(fake.fs);
    WriteLog(fake.platform, kLogName, kNonLatin);
    EXPECT_EQ(fake.fs.Content("C:\\app\\Backup.log"), c.after);
    EXPECT_FALSE(fake.fs.HasFile("C:\\app\\Backup.log.tmp"));
    EXPECT_EQ(fake.fs.OpenHandles("C:\\app\\Backup.log"), 0);
    EXPECT_TRUE(fake.fs.turns_held.empty());
  }
}

// Two writers must not both convert, nor both add a mark: the log is looked
// at again, and replaced, only within the turn.
TEST_F(WriteLogTest, ConvertsWithinTheTurn) {
  fake_.fs.AddFile("C:\\app\\Backup.log", "old\r\n");
  Write("new");
  const Trace& t = fake_.trace;
  const auto at = [&](const std::string& step) {
    return std::find(t.begin(), t.end(), step) - t.begin();
  };
  const auto turn = at("turn Backup.log");
  const auto replace = at("replace Backup.log.tmp -> Backup.log");
  const auto end = at("end-turn Backup.log");
  ASSERT_LT(replace, static_cast<std::ptrdiff_t>(t.size()));
  EXPECT_LT(turn, replace);
  EXPECT_LT(replace, end);
  EXPECT_EQ(Log(), std::string(kMark) + "old\r\nnew 03/07/2025 14:05:09\r\n");
  // A second line finds the mark and needs no turn.
  fake_.trace.clear();
  Write("next");
  EXPECT_EQ(at("turn Backup.log"), static_cast<std::ptrdiff_t>(t.size()));
  EXPECT_EQ(Log(), std::string(kMark) +
                       "old\r\nnew 03/07/2025 14:05:09\r\n"
                       "next 03/07/2025 14:05:09\r\n");
}

TEST_F(WriteLogTest, KeepsWhatTheFileHeldAndSharesIt) {
  fake_.fs.AddFile("C:\\app\\backup.log", "old line\r\n");
  // Another process holds the file open for writing with full sharing, so
  // it cannot be converted now; the line is added as earlier lines were.
  auto other = fake_.fs.Open("backup.log", OpenMode::kAppendShareAll);
  ASSERT_NE(other, nullptr);
  Write("Restore Successful.");
  EXPECT_EQ(Log(), "old line\r\nRestore Successful. 03/07/2025 14:05:09\r\n");
}

// A full medium may cut the new line short; the lines before it stay.
TEST_F(WriteLogTest, FullMediumKeepsTheEarlierLines) {
  const std::string earlier =
      std::string(kMark) + "old line 01/02/2025 10:00:00\r\n";
  fake_.fs.AddFile("C:\\app\\Backup.log", earlier);
  fake_.fs.space_left = 10;
  Write("Backup failed, 7-Zip ended with exit code 2.");
  EXPECT_EQ(Log(), earlier + "Backup fai");
}

TEST_F(WriteLogTest, DropsTheLineSilentlyWhenTheFileCannotBeOpened) {
  fake_.fs.unwritable_folders.insert("C:\\app\\");
  Write("lost");
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Backup.log"));

  FakePlatform folder_case;
  folder_case.fs.AddFolder("C:\\app\\Backup.log");
  WriteLog(folder_case.platform, kLogName, "lost too");
  EXPECT_EQ(folder_case.fs.Stat("C:\\app\\Backup.log"), PathKind::kFolder);
}

}  // namespace
}  // namespace qv
