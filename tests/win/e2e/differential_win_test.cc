// Full and differential backups in this process under Wine with the genuine
// 7-Zip: a full backup, then a file added, one changed, one deleted and a
// folder deleted, then a differential one; its restore gives exactly the
// changed profile, a damaged full archive refuses it and changes nothing,
// and an encrypted chain comes back the same.
#include "jobs/differential.h"
#include "jobs/encryption.h"
#include "jobs_in_process.h"

namespace qv::e2e {
namespace {

constexpr char kPassword[] = "Chain-Passw0rd";

class DifferentialWin : public InProcessJobs {
 protected:
  void SetUp() override {
    InProcessJobs::SetUp();
    ASSERT_TRUE(WriteBytes(work_ + "\\quillvault.prefs",
                           "\xEF\xBB\xBF\r\nCompression = 1\r\nReopenTB = "
                           "0\r\nFullEvery = 7\r\n"));
  }
  std::string Base() const {
    return work_ + "\\backups\\" + ArchiveName("QV-PC", "tester", Yesterday());
  }
  std::string Differential() const {
    return work_ + "\\backups\\Quillvault_QV-PC_tester_" + Today() +
           "_diff_" + Yesterday() + ".7z";
  }
  static uint64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(path).c_str(), GetFileExInfoStandard, &data)) {
      return 0;
    }
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  // A full backup made yesterday, as far as its name tells, then the day's
  // changes, then the differential backup. Returns the changed profile.
  Tree MakeChain() {
    Backup();
    EXPECT_TRUE(MoveFileW(W(Archive()).c_str(), W(Base()).c_str()));
    const std::string local =
        profile_ + "\\Profiles\\k3x9a1.default-release\\Mail\\Local Folders";
    std::string inbox;
    EXPECT_TRUE(ReadBytes(local + "\\Inbox", &inbox));
    EXPECT_TRUE(WriteBytes(local + "\\Inbox",
                           inbox + "From - Mon\r\nSubject: new\r\n\r\nhi\r\n"));
    EXPECT_TRUE(WriteBytes(local + "\\Travel", "From - Tue\r\n\r\nnew box\r\n"));
    EXPECT_TRUE(DeleteFileW(W(local + "\\Inbox.msf").c_str()));
    RemoveTree(profile_ + "\\Crash Reports");
    const Tree changed = ReadTree(profile_);
    const JobOutcome outcome = WindowBackup();
    EXPECT_TRUE(outcome.done()) << outcome.reason;
    EXPECT_EQ(outcome.archive, NameOfPath(Differential()));
    EXPECT_TRUE(Exists(Differential()));
    EXPECT_TRUE(Exists(Base()));
    EXPECT_FALSE(Exists(Archive()));  // one archive a day
    // What did not change is not packed again.
    EXPECT_LT(SizeOf(Differential()) * 4, SizeOf(Base()));
    return changed;
  }
  static std::string NameOfPath(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
  }
  // The profile as the user has it before a restore: different again.
  void ChangeProfileAgain() {
    ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini", "changed later"));
    ASSERT_TRUE(WriteBytes(profile_ + "\\later.txt", "later"));
  }
};

TEST_F(DifferentialWin, RestoreOfTheDifferentialGivesExactlyTheChangedProfile) {
  const Tree changed = MakeChain();
  ChangeProfileAgain();
  Restore(Differential());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree restored = ReadTree(profile_);
  EXPECT_TRUE(restored == changed) << Differences(restored, changed);
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
}

TEST_F(DifferentialWin, ADamagedFullArchiveRefusesTheRestoreAndChangesNothing) {
  MakeChain();
  // The same size, bytes changed in the middle: only its extraction tells.
  std::string bytes;
  ASSERT_TRUE(ReadBytes(Base(), &bytes));
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i) {
    bytes[i] = static_cast<char>(~bytes[i]);
  }
  ASSERT_TRUE(WriteBytes(Base(), bytes));
  ChangeProfileAgain();
  const Tree current = ReadTree(profile_);
  Restore(Differential());
  EXPECT_EQ(LastBox().rfind("Error: The full backup \"" + Base() +
                                "\" that this differential backup needs "
                                "could not be read",
                            0),
            0u)
      << LastBox();
  const Tree after = ReadTree(profile_);
  EXPECT_TRUE(after == current) << Differences(after, current);
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});
}

TEST_F(DifferentialWin, AnEncryptedChainComesBackTheSame) {
  ASSERT_TRUE(StorePassword(app_, kPassword));
  ChangeSetting(app_.prefs, app_.run.settings, &Settings::encrypt, 1);
  const Tree changed = MakeChain();
  ChangeProfileAgain();
  Restore(Differential());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree restored = ReadTree(profile_);
  EXPECT_TRUE(restored == changed) << Differences(restored, changed);
  EXPECT_TRUE(gui_.password_prompts.empty());  // the stored one served
}

}  // namespace
}  // namespace qv::e2e
