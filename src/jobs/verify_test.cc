/*
 * Runs RunVerify inside a JobWorld whose fake file system, launcher and dialogs record everything
 * it does. The fixture fills a backup folder and hooks each program start so that 7z.exe's exit
 * code is chosen per archive. Verify() then wraps kFolder and sealed_ into a RestoreRequest. The
 * tests compare the commands started, the outcome's end, exit code and reason, the log text, the
 * boxes shown, file contents before and after, and the run-history record.
 */
#include "jobs/verify.h"

#include <gtest/gtest.h>

#include <set>

#include "app/unattended.h"
#include "jobs/backup.h"
#include "jobs/encryption.h"
#include "jobs/job_world_test.h"
#include "jobs/paths.h"
#include "jobs/run_history.h"

namespace qv {
namespace {

// Ends in a backslash so that kFolder + name is a full path, and so that it appears exactly as
// written in the expected 7z.exe command lines.
constexpr char kFolder[] = "D:\\Backups\\";

// Archives of this pair (two days), one of another user, and a fresh one
// of a run: only the pair's daily archives are tested, newest first. The
// stand-in 7-Zip fails the test of the archives named in `damaged_`.
class VerifyTest : public ::testing::Test, public JobWorld {
 protected:
  VerifyTest() {
    // Of these five files only the two user1 daily archives may be tested: the user2 archive, the
    // ".new-1" archive and notes.txt must be skipped.
    for (const char* name : {"Quillvault_OFFICE-PC_user1_20250305.7z",
                             "Quillvault_OFFICE-PC_user1_20250307.7z",
                             "Quillvault_OFFICE-PC_user2_20250307.7z",
                             "Quillvault_OFFICE-PC_user1_20250307.new-1.7z",
                             "notes.txt"}) {
      fake_.fs.AddFile(std::string(kFolder) + name, "archive");
    }
    // The launcher calls on_start before it looks up the script for the file, so the exit code set
    // here applies to this same start.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      const std::vector<std::string> words = CommandOperands(start.parameters);
      // The archive path is the last operand. Its name is checked against damaged_, which gives
      // exit code 2 for a listed archive and 0 for any other.
      const bool bad = damaged_.count(NameOf(words.back())) > 0;
      fake_.launcher.scripts["7z.exe"].exit_code = bad ? 2 : 0;
    };
  }
  JobOutcome Verify(JobHost& host) {
    RestoreRequest request;
    request.backup_folder = kFolder;
    request.sealed_password = sealed_;
    return RunVerify(app_, request, host);
  }
  std::set<std::string> damaged_;
  std::string sealed_;
};

TEST_F(VerifyTest, EveryOwnArchiveIsTestedAndNamedNoneIsTouched) {
  damaged_ = {"Quillvault_OFFICE-PC_user1_20250305.7z"};
  const auto before = fake_.fs.nodes_;
  const JobOutcome outcome = Verify(host_);
  // Newest first: 20250307 is started before 20250305, and nothing else is started.
  EXPECT_EQ(Starts(),
            (std::vector<std::string>{
                "7z.exe t -bso0 -bsp1 D:\\Backups\\Quillvault_OFFICE-PC_user1_20250307.7z",
                "7z.exe t -bso0 -bsp1 D:\\Backups\\Quillvault_OFFICE-PC_user1_20250305.7z"}));
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(outcome.reason, "Backups verified: 1 of 2 are good.");
  EXPECT_EQ(Log(),
            std::string("The backup \"Quillvault_OFFICE-PC_user1_20250307.7z\" is good.") +
                kStamp +
                "The backup \"Quillvault_OFFICE-PC_user1_20250305.7z\" is "
                "damaged: it failed 7-Zip's test (exit code 2)." + kStamp +
                "Backups verified: 1 of 2 are good." + kStamp);
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
  for (const auto& [key, node] : before) {
    // The run writes its own log and history. Keys are upper-cased by the fake file system, so the
    // suffixes are written in capitals.
    if (key.ends_with(".LOG") || key.ends_with(".HISTORY")) continue;
    EXPECT_EQ(fake_.fs.Content(node.name), node.content) << node.name;
  }
  const std::vector<RunRecord> records = ReadRunHistory(fake_.fs);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, RunKind::kVerify);
  EXPECT_EQ(records[0].exit_code, 2);
}

TEST_F(VerifyTest, AllGoodIsDoneAndAScheduledRunShowsNoBox) {
  // UnattendedHost over the same dialogs plays a scheduled run. damaged_ is empty, so every test
  // exits 0 and no box may appear.
  UnattendedHost quiet(fake_.dialogs);
  const JobOutcome outcome = Verify(quiet);
  EXPECT_TRUE(outcome.done());
  EXPECT_EQ(outcome.reason, "Backups verified: 2 of 2 are good.");
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

TEST_F(VerifyTest, TheStoredPasswordGoesToEachTestOnItsInput) {
  // StorePassword fills sealed_, which Verify() passes in the request.
  ASSERT_TRUE(StorePassword(app_, "secret words", &sealed_));
  const JobOutcome outcome = Verify(host_);
  EXPECT_TRUE(outcome.done()) << outcome.reason;
  ASSERT_EQ(fake_.launcher.starts.size(), 2u);
  for (const RecordedStart& start : fake_.launcher.starts) {
    EXPECT_NE(start.parameters.find("-sccUTF-8"), std::string::npos);
    ASSERT_TRUE(start.options.input.has_value());
    EXPECT_EQ(*start.options.input, PasswordInput("secret words"));
  }
}

// 7-Zip ends a wrong password and damaged data with the same code; the
// verification tells them apart by listing. The stand-in follows 7-Zip:
// an archive with encrypted names asks for its password even to be listed
// (255 when its input has ended), and opens only with its own.
TEST_F(VerifyTest, APasswordItLacksIsNotCalledDamage) {
  const std::string name = "Quillvault_OFFICE-PC_user1_20250307.7z";
  struct Case {
    const char* archive_password;  // null: not encrypted
    bool damaged;
    const char* stored;            // null: none stored
    const char* said;
    int exit_code;
  };
  const Case cases[] = {
      {nullptr, false, nullptr, "is good.", 0},
      {"a", false, "a", "is good.", 0},
      {"a", false, nullptr,
       "is protected by a password that is not stored here, so it could not "
       "be tested.", 255},
      {"a", false, "b",
       "does not open with the stored password: it was made with another "
       "password, or it is damaged (exit code 2).", 2},
      {"a", true, "a", "is damaged: it failed 7-Zip's test (exit code 2).", 2},
      {nullptr, true, "a", "is damaged: it failed 7-Zip's test (exit code 2).", 2},
      {nullptr, true, nullptr, "is damaged: it failed 7-Zip's test (exit code 2).", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive_password ? c.archive_password : "-") +
                 (c.damaged ? " damaged, stored " : " whole, stored ") +
                 (c.stored ? c.stored : "-"));
    // Per case, an encrypted archive with no input exits 255 and one given another password exits
    // 2. Only a test ("t", the first operand) of a damaged archive fails once the password fits.
    // For example, {"a", false, "b"} fails both the listing and the test with 2 and must be
    // reported as a password mismatch. {"a", true, "a"} lists fine but fails the test, so it
    // counts as damage.
    fake_.launcher.on_start = [&](const RecordedStart& start) {
      const std::string command = CommandOperands(start.parameters).at(0);
      const std::optional<std::string> given = start.options.input;
      int code = 0;
      if (c.archive_password != nullptr) {
        if (!given) {
          code = 255;
        } else if (*given != PasswordInput(c.archive_password)) {
          code = 2;
        }
      }
      if (code == 0 && command == "t" && c.damaged) code = 2;
      fake_.launcher.scripts["7z.exe"].exit_code = code;
    };
    // Each case starts from a folder that holds only this archive, with no earlier boxes and with
    // no stored password unless the case stores one.
    fake_.fs.nodes_.clear();
    fake_.fs.AddFile(std::string(kFolder) + name, "archive");
    fake_.dialogs.boxes.clear();
    sealed_.clear();
    if (c.stored) {
      ASSERT_TRUE(StorePassword(app_, c.stored, &sealed_));
    }
    const JobOutcome outcome = Verify(host_);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    // host_ is a watched run, so every case, even a good one, must end with a box that names the
    // archive.
    ASSERT_FALSE(fake_.dialogs.boxes.empty());
    EXPECT_NE(fake_.dialogs.boxes.back().text.find(
                  "\"" + name + "\" " + c.said),
              std::string::npos)
        << fake_.dialogs.boxes.back().text;
    EXPECT_EQ(fake_.fs.Content(std::string(kFolder) + name), "archive");
  }
}

TEST_F(VerifyTest, NothingToTestOrNoFolderIsAFailure) {
  RestoreRequest none;
  // A request without a folder fails first. An existing folder with nothing to test gives
  // kExitNothingToVerify. The final check on starts covers all three calls.
  EXPECT_EQ(RunVerify(app_, none, host_).exit_code, kExitNoBackupFolder);
  RestoreRequest empty;
  empty.backup_folder = "D:\\Empty\\";
  const JobOutcome outcome = RunVerify(app_, empty, host_);
  EXPECT_EQ(outcome.exit_code, kExitNothingToVerify);
  EXPECT_EQ(outcome.reason,
            "There is no backup of this computer and user in \"D:\\Empty\\\" "
            "to verify.");
  // missing_roots makes RootExists report false for every path on D:, so kFolder is unreachable.
  fake_.fs.missing_roots = {"D:"};
  EXPECT_EQ(Verify(host_).exit_code, kExitBackupFolderUnreachable);
  EXPECT_TRUE(fake_.launcher.starts.empty());
}

}  // namespace
}  // namespace qv
