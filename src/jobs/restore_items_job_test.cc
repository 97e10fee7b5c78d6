/*
 * Tests the restore-items job on a fake platform whose 7-Zip replays a recorded two-profile
 * listing and extracts fake files from it; SizeText is also checked on its own. The fixture gives
 * each listed file a fake content, replaces the profile files the reading parses with recorded
 * ones, and places a live profile in the fake file system. The tests steer the fake dialogs and
 * the listing's exit codes, then check the boxes, the log and the files left behind.
 */
#include "jobs/restore_items_job.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "jobs/job_world_test.h"
#include "jobs/restore_items.h"

namespace qv {
namespace {

// Reads a testdata file as raw bytes; a file that cannot be opened gives an empty string.
std::string Recorded(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/src/jobs/testdata/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr char kTop[] = "Thunderbird\\Profiles\\ab12cd.default-release";
// The picker's answer; the date in its name becomes the day 2025-03-07 in the restored names.
constexpr char kDated[] = "D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z";

TEST(SizeText, Units) {
  // Covers each unit's edge: 1023 stays in bytes, 1024 is the first KB, and 5000 TB shows that TB
  // is the top unit.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {5u << 20, "5.0 MB"},
      {3670016, "3.5 MB"},
      {uint64_t{3} << 30, "3.0 GB"},
      {uint64_t{2} << 40, "2.0 TB"},
      {uint64_t{5000} << 40, "5000.0 TB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text);
}

// The window's Restore items with a stand-in 7-Zip that lists the recorded
// archive and extracts from it.
class RestoreItemsJobTest : public ::testing::Test, public JobWorld {
 protected:
  RestoreItemsJobTest() {
    const std::string listing = Recorded("two_profiles_listing.txt");
    // Splits the recorded listing into lines without their CR, which the fake 7-Zip prints as its
    // list output.
    for (size_t at = 0; at < listing.size();) {
      size_t end = listing.find('\n', at);
      if (end == std::string::npos) end = listing.size();
      std::string line = listing.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
      at = end + 1;
    }
    for (const ArchiveEntry& e : ReadArchiveListing(listing)) {
      // Each listed file gets a distinct fake content, and folders are remembered so Extract makes
      // them as folders.
      contents_[e.path] = e.folder ? "" : "archived " + e.path;
      if (e.folder) folders_.push_back(e.path);
    }
    // These four files are what the reading extracts to build the tree, so they carry recorded
    // contents describing both profiles.
    contents_["Thunderbird\\profiles.ini"] =
        Recorded("two_profiles_profiles.ini");
    contents_["Profiles-elsewhere\\index.txt"] =
        Recorded("two_profiles_index.txt");
    contents_["Profiles-elsewhere\\1\\prefs.js"] =
        Recorded("two_profiles_elsewhere_prefs.js");
    contents_[std::string(kTop) + "\\prefs.js"] =
        Recorded("two_profiles_prefs.js");
    live_ = std::string(kProfile) + "\\Profiles\\ab12cd.default-release";
    // The live profile already holds prefs.js and today's Inbox, next to which the restored items
    // are added.
    AddTree(fake_.fs, live_ + "\\prefs.js", Recorded("two_profiles_prefs.js"));
    AddTree(fake_.fs, live_ + "\\Mail\\Local Folders\\Inbox", "today");
    // Only 7-Zip is scripted. A list command takes its exit code from the front of list_exits_, or
    // 0 once the queue is empty, and prints the listing only on 0. Any other command extracts each
    // operand after the command and the archive into the -o folder.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      const std::vector<std::string> operands =
          CommandOperands(start.parameters);
      FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
      script.output.clear();
      if (operands.at(0) == "l") {
        script.exit_code = list_exits_.empty() ? 0 : list_exits_.front();
        if (!list_exits_.empty()) list_exits_.erase(list_exits_.begin());
        if (script.exit_code == 0) script.output = lines_;
        return;
      }
      script.exit_code = 0;
      std::string staging;
      for (const std::string& word : CommandWords(start.parameters)) {
        if (word.rfind("-o", 0) == 0) staging = word.substr(2);
      }
      for (size_t i = 2; i < operands.size(); ++i)
        Extract(staging, operands[i]);
    };
    gui_.file_answers = {kDated};
  }

  // Writes every fake entry equal to `part` or below it into staging. A folder is made by adding
  // and then removing a placeholder file in it, so it exists but stays empty.
  void Extract(const std::string& staging, const std::string& part) {
    for (const auto& [path, content] : contents_) {
      if (path != part && path.rfind(part + "\\", 0) != 0) continue;
      const bool folder =
          std::find(folders_.begin(), folders_.end(), path) != folders_.end();
      if (folder) {
        AddTree(fake_.fs, staging + "\\" + path + "\\x", "");
        fake_.fs.Remove(staging + "\\" + path + "\\x");
      } else {
        AddTree(fake_.fs, staging + "\\" + path, content);
      }
    }
  }

  // The index of the dialog's line with this text.
  size_t Line(const std::string& text) {
    const std::vector<TreeRow>& rows = gui_.tree_prompts.back().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].text == text) return i;
    }
    // A missing text fails the test and returns an index past the rows, which ChosenItems ignores.
    ADD_FAILURE() << text;
    return rows.size();
  }

  JobOutcome Run() {
    return RunRestoreItems(app_, RestoreRequestFor(app_.run.settings), host_);
  }

  std::vector<std::string> lines_;
  std::map<std::string, std::string> contents_;
  std::vector<std::string> folders_;
  std::vector<int> list_exits_;
  std::string live_;
};

TEST_F(RestoreItemsJobTest, TheDialogShowsTheTree) {
  const JobOutcome outcome = Run();  // the dialog is cancelled
  EXPECT_EQ(outcome.end, JobEnd::kCancelled);
  ASSERT_EQ(gui_.tree_prompts.size(), 1u);
  std::string drawn;
  for (const TreeRow& row : gui_.tree_prompts[0].rows) {
    // Two spaces per depth draw the tree as text for comparison.
    drawn += std::string(2 * row.depth, ' ') + row.text + "\n";
  }
  const std::string start =
      "work\n"
      "  Local Folders\n"
      "    Saved (68 B)\n"
      "default-release\n"
      "  anna@example.com\n"
      "    Inbox (68 B)\n"
      "    Projekte (74 B)\n"
      "      Alpha (68 B)\n";
  // The start is compared exactly, while the books are searched for anywhere in the drawing.
  EXPECT_EQ(drawn.substr(0, start.size()), start);
  EXPECT_NE(drawn.find("  Address books\n"
                       "    Familie \"M\xC3\xBCller\" (3 KB)\n"),
            std::string::npos);
  EXPECT_NE(gui_.tree_prompts[0].prompt.find(kDated), std::string::npos);
  // Only the listing and the small files were asked of 7-Zip.
  ASSERT_EQ(fake_.launcher.starts.size(), 2u);
  // Six operands: the command, the archive and the four recorded profile files.
  EXPECT_EQ(CommandOperands(fake_.launcher.starts[1].parameters).size(), 6u);
}

TEST_F(RestoreItemsJobTest, AnAccountAndTheBooksComeBack) {
  // TEMP points at an empty fake folder, so the end of the test can check that the reading left
  // nothing there.
  fake_.fs.AddFolder("C:\\Temp");
  fake_.env.vars["TEMP"] = "C:\\Temp";
  // A first run, its dialog cancelled, shows which line is which.
  Run();
  // The indices come from the first run's dialog, which shows the same lines.
  const size_t account = Line("anna@example.com");
  const size_t books = Line("Address books");
  gui_.file_answers = {kDated};
  // Ticking the account and the books heading brings back all of its folders and every book.
  gui_.tree_answers.push_back(std::vector<size_t>{account, books});
  fake_.dialogs.boxes.clear();
  const JobOutcome outcome = Run();
  ASSERT_TRUE(outcome.done()) << outcome.reason;
  EXPECT_EQ(outcome.archive, kDated);
  const std::string sbd =
      live_ + "\\Mail\\Local Folders\\Restored 2025-03-07.sbd\\";
  for (const char* name :
       {"Inbox", "Projekte", "Sent", "Projekte.sbd\\Alpha"}) {
    // Sent and Projekte's subfolder Alpha come back as well, inside the new .sbd folder named with
    // the archive's day.
    EXPECT_EQ(fake_.fs.Stat(sbd + name), PathKind::kFile) << name;
  }
  for (const char* file :
       {"abook-2.sqlite", "abook-3.sqlite", "abook-4.sqlite"}) {
    EXPECT_EQ(fake_.fs.Stat(live_ + "\\" + file), PathKind::kFile) << file;
  }
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0],
            "Success: The mail folders are back in Local Folders, in the "
            "folder \"Restored 2025-03-07\". The address book \"Familie "
            "\"M\xC3\xBCller\" (restored 2025-03-07)\" is back. The address "
            "book \"Collected Addresses (restored 2025-03-07)\" is back. The "
            "address book \"Personal Address Book (restored 2025-03-07)\" is "
            "back.");
  EXPECT_NE(Log().find("Items restored from \"" + std::string(kDated) + "\""),
            std::string::npos);
  // Nothing of the reading or the extraction is left.
  EXPECT_TRUE(fake_.fs.ListFolders("C:\\Temp", "*").empty());
  // No staging folder matching "*.items-*" is left beside the profiles after the move.
  EXPECT_TRUE(
      fake_.fs.ListFolders(std::string(kProfile) + "\\Profiles", "*.items-*")
          .empty());
}

TEST_F(RestoreItemsJobTest, RefusedWhileThunderbirdRuns) {
  fake_.processes.executables = {"thunderbird.exe"};
  const JobOutcome outcome = Run();
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  // 7-Zip is never started, because the mail client check comes before the picker.
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{
                "Error: Thunderbird must be closed before restoring data."});
}

TEST_F(RestoreItemsJobTest, AnEncryptedArchiveAsksForItsPassword) {
  // The first listing stops at 7-Zip's password question; the queue is then empty, so the repeated
  // listing succeeds.
  list_exits_ = {kArchiverStopped};
  gui_.password_answers.push_back(PasswordEntry{"pw", ""});
  Run();
  ASSERT_EQ(gui_.password_prompts.size(), 1u);
  ASSERT_GE(fake_.launcher.starts.size(), 2u);
  // starts[1] is the repeated listing, which gets the typed password on its input.
  EXPECT_EQ(fake_.launcher.starts[1].options.input, PasswordInput("pw"));
  EXPECT_EQ(gui_.tree_prompts.size(), 1u);
}

TEST_F(RestoreItemsJobTest, AFailedListingSaysWhy) {
  // With no password given, exit code 2 is not taken as a refused password, so the generic
  // exit-code message is shown.
  list_exits_ = {2};
  const JobOutcome outcome = Run();
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  EXPECT_TRUE(gui_.tree_prompts.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  // The not-changed sentence is added because nothing was restored.
  EXPECT_EQ(Boxes()[0],
            "Error: 7-Zip ended with exit code 2 while extracting \"" +
                std::string(kDated) +
                "\". Your Thunderbird data has not been changed.");
  EXPECT_NE(Log().find("Restoring items failed"), std::string::npos);
}

}  // namespace
}  // namespace qv
