#include "jobs/retention.h"

#include <gtest/gtest.h>

#include "i18n/string_table.h"
#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

constexpr char kFolder[] = "D:\\Backups\\";

std::string Own(const std::string& date) {
  return "Quillvault_PC1_ann_" + date + ".7z";
}

class RetentionTest : public ::testing::Test {
 protected:
  void AddArchives(int first_day, int count) {
    for (int d = first_day; d < first_day + count; ++d) {
      fs().AddFile(kFolder + Own("202503" + std::to_string(d)), "7z");
    }
  }
  PruneOutcome Prune(int64_t keep, const std::string& today = Own("20250319")) {
    return PruneDailyArchives(fs(), fake_.text, kFolder, "PC1", "ann", today,
                              keep);
  }
  FakeFileSystem& fs() { return fake_.fs; }
  std::vector<std::string> Left() { return fs().ListFiles(kFolder, "*"); }

  FakePlatform fake_;
};

TEST_F(RetentionTest, KeepsTheNewestAndRemovesTheRest) {
  AddArchives(10, 10);  // 20250310 .. 20250319
  fs().AddFolder(kFolder);
  const PruneOutcome out = Prune(3);
  EXPECT_EQ(out.removed, 7);
  EXPECT_EQ(out.oldest_kept, Own("20250317"));
  EXPECT_TRUE(out.failed.empty());
  EXPECT_EQ(Left().size(), 3u);
  for (const char* d : {"20250317", "20250318", "20250319"}) {
    EXPECT_TRUE(fs().HasFile(kFolder + Own(d))) << d;
  }
}

TEST_F(RetentionTest, ZeroOrFewerArchivesThanKeptRemoveNothing) {
  AddArchives(10, 3);
  for (int64_t keep : {0, -1, 3, 5}) {
    const PruneOutcome out = Prune(keep, Own("20250312"));
    EXPECT_EQ(out.removed, 0) << keep;
    EXPECT_TRUE(out.oldest_kept.empty()) << keep;
  }
  EXPECT_EQ(Left().size(), 3u);
}

// Every file here looks like an archive of ours to a careless match; none of
// them may go.
TEST_F(RetentionTest, NeverTouchesNearMisses) {
  const std::vector<std::string> foreign = {
      "Quillvault_PC1_bob_20250301.7z",      // another user
      "Quillvault_PC2_ann_20250301.7z",      // another computer
      "Quillvault_PC1_ann_2025030.7z",       // seven digits
      "Quillvault_PC1_ann_202503011.7z",     // nine digits
      "Quillvault_PC1_ann_2025030a.7z",      // not a digit
      "Quillvault_PC1_ann_20250301.7z.tmp",  // an unfinished archive
      "Quillvault_PC1_ann_20250301.zip",
      "Quillvault_PC1_ann_20250301.7z.bak",
      "xQuillvault_PC1_ann_20250301.7z",
      "Quillvault_PC1_anna_20250301.7z",
      // Impossible dates would count as the newest and keep a place for ever.
      "Quillvault_PC1_ann_20241399.7z",
      "Quillvault_PC1_ann_20250230.7z",
      "Quillvault_PC1_ann_99999999.7z",
  };
  for (const std::string& name : foreign) fs().AddFile(kFolder + name, "x");
  fs().AddFolder(std::string(kFolder) + Own("20250302"));  // a folder
  AddArchives(17, 3);
  const PruneOutcome out = Prune(1);
  EXPECT_EQ(out.removed, 2);
  for (const std::string& name : foreign) {
    EXPECT_TRUE(fs().HasFile(kFolder + name)) << name;
  }
  EXPECT_EQ(fs().Stat(std::string(kFolder) + Own("20250302")),
            PathKind::kFolder);
  EXPECT_TRUE(fs().HasFile(kFolder + Own("20250319")));
}

// Computer PC_X with user anna and computer PC with user X_anna each keep
// their own archives; a name of an earlier version that either could have
// written is left alone.
TEST_F(RetentionTest, PairsWithUnderscoresKeepToTheirOwnArchives) {
  const std::vector<std::string> other_pair = {
      "Quillvault_PC_X+5Fanna_20250301.7z", "Quillvault_PC_X+5Fanna_20250302.7z"};
  const std::string ambiguous = "Quillvault_PC_X_anna_20250303.7z";
  for (const std::string& name : other_pair) fs().AddFile(kFolder + name, "x");
  fs().AddFile(kFolder + ambiguous, "x");
  for (const char* d : {"20250310", "20250311", "20250312"}) {
    fs().AddFile(std::string(kFolder) + "Quillvault_PC+5FX_anna_" + d + ".7z",
                 "7z");
  }
  const PruneOutcome out =
      PruneDailyArchives(fs(), fake_.text, kFolder, "PC_X", "anna",
                         "Quillvault_PC+5FX_anna_20250312.7z", 1);
  EXPECT_EQ(out.removed, 2);
  for (const std::string& name : other_pair) {
    EXPECT_TRUE(fs().HasFile(kFolder + name)) << name;
  }
  EXPECT_TRUE(fs().HasFile(kFolder + ambiguous));
  EXPECT_TRUE(
      fs().HasFile(std::string(kFolder) + "Quillvault_PC+5FX_anna_20250312.7z"));
}

TEST_F(RetentionTest, LetterCaseOfThePrefixIsIgnoredAsWindowsDoes) {
  fs().AddFile(std::string(kFolder) + "QUILLVAULT_pc1_ANN_20250301.7Z", "x");
  AddArchives(18, 2);
  const PruneOutcome out = Prune(2);
  EXPECT_EQ(out.removed, 1);
  EXPECT_FALSE(
      fs().HasFile(std::string(kFolder) + "QUILLVAULT_pc1_ANN_20250301.7Z"));
}

TEST_F(RetentionTest, TodaysArchiveIsKeptEvenWhenLaterOnesExist) {
  AddArchives(10, 3);                                 // 10, 11, 12
  fs().AddFile(kFolder + Own("20260101"), "future");  // clock was wrong
  const PruneOutcome out = Prune(2, Own("20250311"));
  EXPECT_TRUE(fs().HasFile(kFolder + Own("20250311")));
  EXPECT_TRUE(fs().HasFile(kFolder + Own("20260101")));
  EXPECT_EQ(out.removed, 2);
  EXPECT_EQ(out.oldest_kept, Own("20260101"));
}

TEST_F(RetentionTest, AnArchiveThatCannotBeRemovedIsReportedAndTheRestGoOn) {
  AddArchives(10, 4);
  auto held = fs().Open(kFolder + Own("20250310"), OpenMode::kReadShareRead);
  ASSERT_NE(held, nullptr);
  const PruneOutcome out = Prune(1, Own("20250313"));
  EXPECT_EQ(out.removed, 2);
  ASSERT_EQ(out.failed.size(), 1u);
  EXPECT_EQ(out.failed[0], Own("20250310"));

  StringTable strings;
  strings.BuildDefaults();
  const std::vector<std::string> lines = PruneLogLines(strings, out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Removed 2 old backup(s); the oldest kept is \"" +
                          Own("20250313") + "\".");
  EXPECT_EQ(lines[1],
            "Could not remove the old backup \"" + Own("20250310") + "\".");
}

TEST(RetentionLog, NothingRemovedWritesNoLine) {
  StringTable strings;
  strings.BuildDefaults();
  EXPECT_TRUE(PruneLogLines(strings, PruneOutcome{}).empty());
}

}  // namespace
}  // namespace qv
