/*
 * Tests of retention pruning and archive-name parsing, run against the file system and text
 * services of a FakePlatform. RetentionTest fills the folder with daily archives, calls
 * PruneDailyArchives for computer PC1 and user ann, and checks both the returned PruneOutcome and
 * the files left behind. ChainRetentionTest adds chains of full and differential archives to check
 * which full archives a kept differential one holds back. Separate tests cover the exact rules for
 * own names, the escaping of underscores, DaysBetween and the Activity-log lines.
 */
#include "jobs/retention.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/string_table.h"
#include "jobs/archive_name.h"
#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

// Paths are built by plain concatenation, so the folder keeps its trailing backslash.
constexpr char kFolder[] = "D:\\Backups\\";

// The full-archive name of PC1 and ann for an eight-digit date; neither name has an underscore, so
// nothing in it is escaped.
std::string Own(const std::string& date) {
  return "Quillvault_PC1_ann_" + date + ".7z";
}

class RetentionTest : public ::testing::Test {
 protected:
  // Adds one full archive per day of March 2025 from first_day on. Days must be 10 to 31, since a
  // one-digit day would give a seven-digit date that is not an own name.
  void AddArchives(int first_day, int count) {
    for (int d = first_day; d < first_day + count; ++d) {
      fs().AddFile(kFolder + Own("202503" + std::to_string(d)), "7z");
    }
  }
  // Today defaults to the 19th, the newest day that AddArchives(10, 10) writes.
  PruneOutcome Prune(int64_t keep, const std::string& today = Own("20250319")) {
    return PruneDailyArchives(fs(), fake_.text, kFolder, "PC1", "ann", today,
                              keep);
  }
  FakeFileSystem& fs() { return fake_.fs; }
  // Every file name left in the folder, so a test also sees anything that stayed unexpectedly.
  std::vector<std::string> Left() { return fs().ListFiles(kFolder, "*"); }

  FakePlatform fake_;
};

TEST_F(RetentionTest, KeepsTheNewestAndRemovesTheRest) {
  AddArchives(10, 10);  // 20250310 .. 20250319
  fs().AddFolder(kFolder);
  // Keeping 3 of the ten days 10..19, with today the 19th, keeps 17, 18 and 19 and removes the
  // seven older ones; the oldest kept is the 17th.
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
  // 0 and -1 keep everything; 3 and 5 are at least the three archives present. Either way nothing
  // is removed and oldest_kept stays empty.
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
  // A folder with an own archive's name is not a file and must survive too.
  fs().AddFolder(std::string(kFolder) + Own("20250302"));  // a folder
  AddArchives(17, 3);
  // Of the own archives 17, 18 and 19, keeping one removes exactly the 17th and 18th; no near miss
  // counts among them.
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
  // Underscores inside a computer or user name are written as +5F, so the pair PC and X_anna
  // produces these names, which cannot match PC_X and anna.
  const std::vector<std::string> other_pair = {
      "Quillvault_PC_X+5Fanna_20250301.7z",
      "Quillvault_PC_X+5Fanna_20250302.7z"};
  // Unescaped, this name could belong to either pair, so it is not an own archive of PC_X and
  // anna.
  const std::string ambiguous = "Quillvault_PC_X_anna_20250303.7z";
  for (const std::string& name : other_pair) fs().AddFile(kFolder + name, "x");
  fs().AddFile(kFolder + ambiguous, "x");
  for (const char* d : {"20250310", "20250311", "20250312"}) {
    fs().AddFile(std::string(kFolder) + "Quillvault_PC+5FX_anna_" + d + ".7z",
                 "7z");
  }
  // With keep 1 and today the 12th, only the 10th and 11th of PC_X and anna go.
  const PruneOutcome out =
      PruneDailyArchives(fs(), fake_.text, kFolder, "PC_X", "anna",
                         "Quillvault_PC+5FX_anna_20250312.7z", 1);
  EXPECT_EQ(out.removed, 2);
  for (const std::string& name : other_pair) {
    EXPECT_TRUE(fs().HasFile(kFolder + name)) << name;
  }
  EXPECT_TRUE(fs().HasFile(kFolder + ambiguous));
  EXPECT_TRUE(fs().HasFile(std::string(kFolder) +
                           "Quillvault_PC+5FX_anna_20250312.7z"));
}

TEST_F(RetentionTest, LetterCaseOfThePrefixIsIgnoredAsWindowsDoes) {
  // Prefix and extension in another letter case still count as own, so this oldest archive is the
  // one removed.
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
  // Today, the 11th, stays although it is not among the two newest; the future-dated archive takes
  // the other place. So the 10th and 12th go, and oldest_kept names the future one.
  const PruneOutcome out = Prune(2, Own("20250311"));
  EXPECT_TRUE(fs().HasFile(kFolder + Own("20250311")));
  EXPECT_TRUE(fs().HasFile(kFolder + Own("20260101")));
  EXPECT_EQ(out.removed, 2);
  EXPECT_EQ(out.oldest_kept, Own("20260101"));
}

TEST_F(RetentionTest, AnArchiveThatCannotBeRemovedIsReportedAndTheRestGoOn) {
  AddArchives(10, 4);
  // The test expects the removal of this held archive to fail while the 11th and 12th are still
  // removed.
  auto held = fs().Open(kFolder + Own("20250310"), OpenMode::kReadShareRead);
  ASSERT_NE(held, nullptr);
  const PruneOutcome out = Prune(1, Own("20250313"));
  EXPECT_EQ(out.removed, 2);
  ASSERT_EQ(out.failed.size(), 1u);
  EXPECT_EQ(out.failed[0], Own("20250310"));

  StringTable strings;
  strings.BuildDefaults();
  // The first line reports the count and the oldest kept; each archive that could not be removed
  // adds a line of its own.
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
  // An empty outcome, with no removals and no failures, yields no lines.
  EXPECT_TRUE(PruneLogLines(strings, PruneOutcome{}).empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A differential archive's name: its own date, then _diff_ and the date of the full archive it
// needs.
std::string Diff(const std::string& date, const std::string& base) {
  return "Quillvault_PC1_ann_" + date + "_diff_" + base + ".7z";
}

TEST(ArchiveNames, ADifferentialOneNamesItsDayAndItsFullArchivesDay) {
  BackupInputs in;
  in.computer = "PC_1";
  in.user = "ann";
  in.date = "20250310";
  // PC_1 is written as PC+5F1 in full and differential names alike, and parsing the differential
  // name gives back both dates.
  EXPECT_EQ(ArchiveName(in), "Quillvault_PC+5F1_ann_20250310.7z");
  in.base_date = "20250307";
  EXPECT_EQ(ArchiveName(in), "Quillvault_PC+5F1_ann_20250310_diff_20250307.7z");
  EXPECT_EQ(FullArchiveName(in.computer, in.user, in.base_date),
            "Quillvault_PC+5F1_ann_20250307.7z");
  OwnArchive own;
  FakePlatform fake;
  ASSERT_TRUE(
      ParseOwnArchive(fake.text, ArchiveName(in), in.computer, in.user, &own));
  EXPECT_EQ(own.date, "20250310");
  EXPECT_EQ(own.base_date, "20250307");
}

TEST(ArchiveNames, OnlyNamesThisProgramWritesAreOwn) {
  struct Case {
    std::string name;
    bool own;
    std::string base_date;
  } cases[] = {
      {"Quillvault_PC1_ann_20250310.7z", true, ""},
      {Diff("20250310", "20250307"), true, "20250307"},
      {"quillvault_pc1_ANN_20250310_DIFF_20250307.7Z", true, "20250307"},
      {Diff("20250310", "20250310"), false, ""},  // its own day as base
      {Diff("20250310", "20250311"), false, ""},  // a later base
      {Diff("20250310", "20250230"), false, ""},  // no such day
      {Diff("20250310", "2025030"), false, ""},
      {"Quillvault_PC1_ann_20250310_diff_20250307.7z.new-1.7z", false, ""},
      {"Quillvault_PC1_ann_20250310_full_20250307.7z", false, ""},
      {"Quillvault_PC1_ann_20250310_diff_.7z", false, ""},
      {"Quillvault_PC1_bob_20250310_diff_20250307.7z", false, ""},
  };
  FakePlatform fake;
  // A base date must be a real calendar day earlier than the archive's own date, and the name must
  // end right after it in .7z; _diff_ and the prefix compare without letter case.
  for (const Case& c : cases) {
    OwnArchive own;
    EXPECT_EQ(ParseOwnArchive(fake.text, c.name, "PC1", "ann", &own), c.own)
        << c.name;
    if (c.own) {
      EXPECT_EQ(own.base_date, c.base_date) << c.name;
    }
  }
}

TEST(ArchiveNames, DaysBetweenCountsAcrossMonthsYearsAndLeapDays) {
  EXPECT_EQ(DaysBetween("20250307", "20250307"), 0);
  EXPECT_EQ(DaysBetween("20250228", "20250301"), 1);
  EXPECT_EQ(DaysBetween("20240228", "20240301"), 2);
  EXPECT_EQ(DaysBetween("20241231", "20250101"), 1);
  EXPECT_EQ(DaysBetween("20250101", "20260101"), 365);
  EXPECT_EQ(DaysBetween("20000101", "20010101"), 366);
  // The count runs from the first date to the second, so an earlier second date gives a negative
  // count; 2024 is a leap year, so 28 Feb to 1 Mar is two days there.
  EXPECT_EQ(DaysBetween("20250310", "20250307"), -3);
}

// Backups every day from the 10th to the 19th with a full one every three
// days: full archives on the 10th, 13th, 16th and 19th.
class ChainRetentionTest : public RetentionTest {
 protected:
  // A full archive is written every `every` days counted from first_day; the other days become
  // differentials of the latest full one. With 10, 19 and 3: full on 10, 13, 16 and 19; 11 and 12
  // need 10, 14 and 15 need 13, 17 and 18 need 16.
  void AddChain(int first_day, int last_day, int every) {
    int base = first_day;
    for (int d = first_day; d <= last_day; ++d) {
      if ((d - first_day) % every == 0) base = d;
      const std::string date = "202503" + std::to_string(d);
      const std::string name =
          d == base ? Own(date) : Diff(date, "202503" + std::to_string(base));
      fs().AddFile(kFolder + name, "7z");
    }
  }
};

TEST_F(ChainRetentionTest, KeepsTheFullArchiveAKeptDifferentialNeeds) {
  struct Case {
    std::string today;
    int64_t keep;
    std::vector<std::string> left;
  } cases[] = {
      {Own("20250319"), 1, {Own("20250319")}},
      {Own("20250319"),
       2,
       {Own("20250316"), Diff("20250318", "20250316"), Own("20250319")}},
      {Own("20250319"),
       5,
       {Own("20250313"), Diff("20250315", "20250313"), Own("20250316"),
        Diff("20250317", "20250316"), Diff("20250318", "20250316"),
        Own("20250319")}},
  };
  // Keep 2 counts 19 and 18 as points; 18 needs 16, which stays uncounted, and 17 goes. Keep 5
  // counts 19 down to 15; 15 needs 13, while 14 falls outside the five and goes even though its
  // full archive stays.
  for (const Case& c : cases) {
    // Each case starts from an empty folder, since the previous case's prune changed it.
    fake_.fs.RemoveTree(std::string(kFolder));
    AddChain(10, 19, 3);
    Prune(c.keep, c.today);
    std::vector<std::string> left = Left();
    // Both lists are sorted so that only the set of names is compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = c.left;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.today << " keep " << c.keep;
  }
}

TEST_F(ChainRetentionTest, ADifferentialWithoutItsFullArchiveCountsForNothing) {
  // The 13th's full archive is gone: the 14th and 15th restore nothing.
  AddChain(10, 16, 3);
  // Without the 13th, the differentials of the 14th and 15th restore nothing.
  ASSERT_TRUE(fs().Remove(kFolder + Own("20250313")));
  const PruneOutcome out = Prune(2, Own("20250316"));
  std::vector<std::string> left = Left();
  std::sort(left.begin(), left.end());
  // Points: the 16th, then the 12th (its full archive, the 10th, stays);
  // the orphans lie between them and stay, the 11th goes.
  EXPECT_EQ(left, (std::vector<std::string>{
                      Own("20250310"), Diff("20250312", "20250310"),
                      Diff("20250314", "20250313"),
                      Diff("20250315", "20250313"), Own("20250316")}));
  // Only the 11th goes: it is older than the 12th, the oldest kept point, which is therefore
  // oldest_kept.
  EXPECT_EQ(out.removed, 1);
  EXPECT_EQ(out.oldest_kept, Diff("20250312", "20250310"));
}

}  // namespace
}  // namespace qv
