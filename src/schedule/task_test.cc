/*
 * Checks the scheduled-task helpers: the argument text for deleting a task, the zero padding of
 * time fields, and TaskExists, which starts "schtasks /query" through the fake launcher and looks
 * for the name in the scripted listing lines. Each TaskExists case builds its own FakePlatform, so
 * the recorded starts hold that case's launch only.
 */
#include "schedule/task.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_platform.h"
#include "schedule/task_listing_test.h"

namespace qv {
namespace {

TEST(DeleteTaskArguments, NameAsItIs) {
  EXPECT_EQ(DeleteTaskArguments("Quillvault"), "/delete /tn Quillvault /f");
  // The name goes in unquoted, blanks and all, between the switches.
  EXPECT_EQ(DeleteTaskArguments("My Task"), "/delete /tn My Task /f");
}

TEST(PaddedTimeText, ShortTextsGetALeadingZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"7", "07"},
      {"07", "07"},
      {"23", "23"},
      {"", "0"},
      {"123", "123"},
      {"0", "00"},
      {" 7", " 7"},
      {"x", "0x"},
      // One character, two bytes: it counts as one.
      {"\xD9\xA7", "0\xD9\xA7"},
  };
  // Padding counts characters rather than bytes: only a one-character text gains a zero, an empty
  // text becomes "0", and a blank counts as a character of its own.
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(PaddedTimeText(text), expected) << text;
  }
}

TEST(TaskExists, SubstringOfAnyLineIgnoringCase) {
  struct Case {
    const char* what;
    std::vector<std::string> output;
    std::string name;
    bool expected;
  } cases[] = {
      {"the task's row",
       Listing({"Quillvault                               N/A   Ready"}),
       "Quillvault", true},
      {"another task whose name contains it",
       Listing({"MyQuillvaultCopy                         N/A   Ready"}),
       "Quillvault", true},
      {"other letter case", Listing({"QUILLVAULT  N/A  Ready"}), "quillvault",
       true},
      {"Cyrillic in another case",
       Listing({"\xD0\x9A\xD0\x92\xD0\x98\xD0\x9B\xD0\x9B  N/A  Ready"}),
       "\xD0\xBA\xD0\xB2\xD0\xB8\xD0\xBB\xD0\xBB", true},
      {"only other tasks", Listing({"Defrag  N/A  Ready"}), "Quillvault",
       false},
      {"an empty listing", {}, "Quillvault", false},
      {"an empty name", Listing({"Quillvault  N/A  Ready"}), "", false},
      {"a name split over two lines", {"Quill", "vault"}, "Quillvault", false},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.launcher.scripts["schtasks"].output = c.output;
    fake.launcher.scripts["schtasks"].running_polls = 2;
    EXPECT_EQ(TaskExists(fake.launcher, fake.text, c.name), c.expected)
        << c.what;
    // Exactly one launch per check, whatever the outcome.
    ASSERT_EQ(fake.launcher.starts.size(), 1u);
    const RecordedStart& start = fake.launcher.starts[0];
    EXPECT_EQ(start.file, "schtasks");
    EXPECT_EQ(start.parameters, "/query");
    EXPECT_EQ(start.folder, "");
    // The tool must run hidden, with its output read and its handle kept, and without a blocking
    // wait.
    EXPECT_TRUE(start.options.hidden && start.options.keep_handle &&
                start.options.read_output && !start.options.wait);
  }
}

TEST(TaskExists, FalseWhenTheToolCannotStart) {
  FakePlatform fake;
  fake.launcher.scripts["schtasks"].start_fails = true;
  // A tool that fails to start reads as no task.
  EXPECT_FALSE(TaskExists(fake.launcher, fake.text, "Quillvault"));
}

}  // namespace
}  // namespace qv
