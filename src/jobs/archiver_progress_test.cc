/*
 * Parameterised cases feed ArchiverProgress chunks of 7-Zip's progress output, cut at awkward
 * places, and check the last percentage it reads. A run in recorded shape is also split at every
 * byte to show the result does not depend on where chunks end.
 */
#include "jobs/archiver_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The wipe 7-Zip writes on Windows before each new progress text.
std::string Wipe(size_t width) {
  return "\r" + std::string(width, ' ') + "\r";
}

// Expected is -1 when no percentage should be read.
struct Case {
  const char* name;
  std::vector<std::string> chunks;
  int expected;
};

class ArchiverProgressCases : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiverProgressCases, ReadsTheLastPercentage) {
  ArchiverProgress progress;
  for (const std::string& chunk : GetParam().chunks) progress.Feed(chunk);
  EXPECT_EQ(progress.percent(), GetParam().expected);
}

// CutBeforeTheSign stays 42 because " 63" without its % is no percentage yet; the sign arriving in
// a later chunk makes it 63.
const Case kCases[] = {
    {"NothingYet", {}, -1},
    {"HeaderOnly", {"\n7-Zip 25.01 (x64) : Copyright (c) 1999-2025\n\n"}, -1},
    {"OneLine", {"  7% 12 + Thunderbird\\prefs.js"}, 7},
    {"Overwritten",
     {"  7% 12 + Thunderbird\\a" + Wipe(23) + " 42% 30 + Thunderbird\\b"}, 42},
    {"Backspaces",
     {"  7% 3" + std::string(6, '\b') + std::string(6, ' ') +
      std::string(6, '\b') + " 58% 4"},
     58},
    {"CutInsideTheNumber", {Wipe(4) + " 4", "2% 12 + x"}, 42},
    {"CutBeforeTheSign", {" 42% 1" + Wipe(6) + " 6", "3"}, 42},
    {"CutBeforeTheSignThenSign", {" 42% 1" + Wipe(6) + " 6", "3", "% 2"}, 63},
    {"WithoutATotal", {"  12M + Thunderbird\\a"}, -1},
    {"WithoutATotalKeepsTheLastPercentage",
     {" 30% 1" + Wipe(6) + "  12M 2"}, 30},
    {"Hundred", {"100% 40"}, 100},
    {"NoBlanksNoCommand", {"5%"}, 5},
    {"OverAHundredIsNotProgress", {"250% 3"}, -1},
    {"NumberInAMessage", {"Scanning the drive:\n3 folders, 12 files\n"}, -1},
    {"FileNameWithPercent", {"  9% 2 + Thunderbird\\50% off.eml"}, 9},
    {"LineFeedsToo", {" 10%\n 20%\n"}, 20},
    {"WipedAtTheEnd", {" 99% 3" + Wipe(6) + "\nEverything is Ok\n"}, 99},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(All, ArchiverProgressCases,
                         ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });

// As 7-Zip 25.01 writes it with -bso0 -bsp1 into a pipe: the scan in
// megabytes, then percentages, each wiped before the next.
TEST(ArchiverProgress, EveryCutOfARealRunGivesTheSameResult) {
  // The scan lines show megabytes, such as "0M", which leave the percentage alone until "  0%"
  // comes.
  const std::string output = "  0M Scan" + Wipe(9) + "  0%" + Wipe(4) +
                             "  0% + src\\a.bin" + Wipe(16) +
                             "  3% 1 + src\\a.bin" + Wipe(18) +
                             " 17% 4 + src\\b.bin" + Wipe(18) +
                             " 64% 9 + src\\b.bin";
  // Cuts run from 0 to the full size, so one Feed may be empty; each split must end at the last
  // line's 64.
  for (size_t cut = 0; cut <= output.size(); ++cut) {
    ArchiverProgress progress;
    progress.Feed(output.substr(0, cut));
    progress.Feed(output.substr(cut));
    EXPECT_EQ(progress.percent(), 64) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace qv
