/*
 * Tests the backup password through the job world's fakes. One table drives PasswordProblem,
 * others check the sealed form in the fake preferences file and how per-user Secrets tells missing
 * values from damaged ones. The new-password dialog is fed queued answers, with its error boxes
 * and prompts recorded. Full backups run in both window and unattended forms, checking every
 * recorded archiver start and the log for where the password appears. Unreadable or missing stored
 * passwords make unattended runs end with kExitPasswordUnusable and no archive.
 */
#include "jobs/encryption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "jobs/backup.h"
#include "jobs/job_world_test.h"
#include "settings/settings.h"

namespace qv {
namespace {

// Eight characters of two bytes each, and a sign of three.
constexpr char kCyrillic[] = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"
                             "\xD0\x96\xC3\xA4";
// Plain ASCII, thirteen characters with a space, so it passes the length rule.
constexpr char kSecret[] = "correct horse";

TEST(PasswordProblem, LengthCountsCharactersAndBothEntriesMustMatch) {
  struct Case {
    std::string password;
    std::string confirmation;
    const char* problem;
  } cases[] = {
      {"abcdefgh", "abcdefgh", ""},
      {"abcdefg", "abcdefg", "PasswordTooShort"},
      {"", "", "PasswordTooShort"},
      {kCyrillic, kCyrillic, ""},
      // Seven characters in fourteen bytes are still too short.
      {std::string(kCyrillic, 14), std::string(kCyrillic, 14),
       "PasswordTooShort"},
      {"abcdefgh", "abcdefgH", "PasswordMismatch"},
      {"abcdefgh", "", "PasswordMismatch"},
      // The archiver reads one line.
      {"abcd\nefgh", "abcd\nefgh", "PasswordControl"},
      {"abcd\tefgh", "abcd\tefgh", "PasswordControl"},
  };
  for (const Case& c : cases) {
    // The brace pair fills PasswordEntry as password, then confirmation, so swapping the fields
    // would change every mismatch case.
    EXPECT_EQ(PasswordProblem({c.password, c.confirmation}), c.problem)
        << c.password;
  }
}

struct PasswordWorld : JobWorld {
  std::string Setting(const char* key) {
    return ReadSettingText(app_.prefs, key, "<none>");
  }
  void TurnOn(const std::string& password) {
    // Goes through the real StorePassword and stops the test if protection is refused, before
    // encryption is switched on.
    ASSERT_TRUE(StorePassword(app_, password));
    ChangeSetting(app_.prefs, app_.run.settings, &Settings::encrypt, 1);
  }
};

class PasswordTest : public ::testing::Test, public PasswordWorld {};

TEST_F(PasswordTest, FileHoldsOnlyTheProtectedFormWhichOnlyThisUserReads) {
  ASSERT_TRUE(StorePassword(app_, kCyrillic));
  const std::string file = fake_.fs.Text("C:\\app\\quillvault.prefs");
  // Checks the raw file text, not just the setting, for the plain bytes.
  EXPECT_EQ(file.find(kCyrillic), std::string::npos) << file;
  const std::optional<std::string> sealed =
      Base64Decode(Setting(kKeyPasswordDpapi));
  ASSERT_TRUE(sealed);
  // Decoding the setting and unprotecting it with the fake gives back the plain text, so the kept
  // form is Base64 of Protect's output.
  EXPECT_EQ(fake_.secrets.Unprotect(*sealed), kCyrillic);

  std::string password;
  EXPECT_EQ(StoredInFile(&password), StoredPassword::kReady);
  EXPECT_EQ(password, kCyrillic);
  // Switching the fake's user makes the same stored value unusable rather than missing.
  fake_.secrets.user = "someone else";
  EXPECT_EQ(StoredInFile(&password), StoredPassword::kUnusable);
}

TEST_F(PasswordTest, MissingOrDamagedValuesAreToldApart) {
  struct Case {
    std::string value;
    StoredPassword state;
  } cases[] = {
      {"", StoredPassword::kNone},
      {"not base64!", StoredPassword::kUnusable},
      {Base64Encode("random bytes"), StoredPassword::kUnusable},
      {Base64Encode(""), StoredPassword::kNone},
      {Base64Encode("sealed-for:user:"), StoredPassword::kUnusable},
  };
  for (const Case& c : cases) {
    SaveSetting(app_.prefs, kKeyPasswordDpapi, c.value);
    std::string password = "untouched";
    EXPECT_EQ(StoredInFile(&password), c.state) << c.value;
    // Every state leaves the output untouched, because UnsealPassword assigns only on kReady.
    EXPECT_EQ(password, "untouched");
  }
}

TEST_F(PasswordTest, AskNewPasswordRepeatsUntilAcceptableAndWarns) {
  // Three answers: five characters fail the length check, the next pair differs in its last byte,
  // and the third passes. That gives three prompts and two boxes.
  gui_.password_answers = {PasswordEntry{"short", "short"},
                           PasswordEntry{"abcdefgh", "abcdefgx"},
                           PasswordEntry{kSecret, kSecret}};
  EXPECT_TRUE(AskNewPassword(app_, host_, "PasswordPrompt"));
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "Error: The password needs at least 8 characters.",
                "Error: The two entries differ. Please enter the password "
                "again."}));
  ASSERT_EQ(gui_.password_prompts.size(), 3u);
  // The confirmation label and the warning are checked on the first prompt only.
  const PasswordPrompt& prompt = gui_.password_prompts[0];
  EXPECT_FALSE(prompt.confirm_label.empty());
  EXPECT_NE(prompt.warning.find("a lost password means a lost backup"),
            std::string::npos);
  std::string password;
  EXPECT_EQ(StoredInFile(&password), StoredPassword::kReady);
  EXPECT_EQ(password, kSecret);
}

TEST_F(PasswordTest, CancelOrARefusedProtectionStoresNothing) {
  // With no answers queued, the dialog is cancelled and shows no box, so Boxes later holds only
  // the refusal.
  EXPECT_FALSE(AskNewPassword(app_, host_, "PasswordPrompt"));  // cancelled
  fake_.secrets.refuse_protect = true;
  gui_.password_answers = {PasswordEntry{kSecret, kSecret}};
  EXPECT_FALSE(AskNewPassword(app_, host_, "PasswordPrompt"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Error: The password could not be protected for "
                         "this user, so it was not saved."});
  // After a refused protection the key is still absent, not written empty.
  EXPECT_EQ(Setting(kKeyPasswordDpapi), "<none>");
}

// ---------------------------------------------------------------------------
// Backups with encryption.

struct EncryptedWorld : PasswordWorld {
  EncryptedWorld() {
    fake_.fs.AddFolder("C:\\app\\Lang");
    UseStandInArchiver();
  }
  int RunUnattended() {
    AppState app(fake_.platform);
    const JobOutcome outcome = RunScheduledBackup(app);
    // A finished run maps to 0, and otherwise to the outcome's exit code, so callers can compare
    // it with kExitPasswordUnusable.
    return outcome.done() ? 0 : outcome.exit_code;
  }
  // Every archiver run: the password only on its input, never on its
  // command line; and the log never holds it.
  void ExpectPasswordOnlyOnInput(const std::string& password) {
    // Exactly two starts: the first makes the archive and the second tests it.
    ASSERT_EQ(fake_.launcher.starts.size(), 2u);
    for (const RecordedStart& start : fake_.launcher.starts) {
      EXPECT_EQ(start.parameters.find(password), std::string::npos);
      EXPECT_EQ(start.options.input, PasswordInput(password));
    }
    EXPECT_EQ(Log().find(password), std::string::npos);
  }
};

class EncryptedBackupTest : public ::testing::Test, public EncryptedWorld {};

TEST_F(EncryptedBackupTest, BothFormsEncryptAndTestWithThePasswordOnInput) {
  TurnOn(kCyrillic);
  // The first pass is the window form and the second the unattended one; starts are cleared
  // between them, so each is checked on its own.
  for (int unattended = 0; unattended < 2; ++unattended) {
    fake_.launcher.starts.clear();
    const int code = unattended ? RunUnattended()
                                : (WindowBackup().done() ? 0 : 1);
    EXPECT_EQ(code, 0);
    ExpectPasswordOnlyOnInput(kCyrillic);
    const std::vector<std::string> make =
        CommandWords(fake_.launcher.starts[0].parameters);
    const std::vector<std::string> test =
        CommandWords(fake_.launcher.starts[1].parameters);
    // The make command must carry -p, -mhe=on, which in 7-Zip also encrypts the archive headers,
    // and the UTF-8 console charset.
    for (const char* word : {"-p", "-mhe=on", "-sccUTF-8"}) {
      EXPECT_NE(std::find(make.begin(), make.end(), word), make.end()) << word;
    }
    // A bare -p on the test would mean the empty password.
    EXPECT_EQ(test, (std::vector<std::string>{"t", "-bso0", "-bsp1",
                                              "-sccUTF-8",
                                              make.at(make.size() - 2)}));
  }
  // Neither form prompted, because the stored password was readable.
  EXPECT_TRUE(gui_.password_prompts.empty());
}

TEST_F(EncryptedBackupTest, TurnedOffTheNextBackupsAreOpenAgain) {
  TurnOn(kSecret);
  ChangeSetting(app_.prefs, app_.run.settings, &Settings::encrypt, 0);
  EXPECT_EQ(RunUnattended(), 0);
  for (const RecordedStart& start : fake_.launcher.starts) {
    // With encryption off, no input is passed, empty input is set, and no -p word appears at all.
    EXPECT_EQ(start.options.input, std::nullopt);
    EXPECT_TRUE(start.options.empty_input);
    EXPECT_EQ(start.parameters.find("-p"), std::string::npos);
  }
  // The password stays for the archives made while it was on.
  EXPECT_NE(Setting(kKeyPasswordDpapi), "<none>");
}

// Encryption on never gives an archive without it: an unattended run
// without a readable password makes none and ends with code 5.
TEST_F(EncryptedBackupTest, UnattendedWithoutAReadablePasswordMakesNothing) {
  // Each case builds a fresh EncryptedWorld, so one case's user or setting cannot reach the next.
  struct Case {
    const char* name;
    std::function<void(EncryptedWorld&)> arrange;
    const char* log;
  } cases[] = {
      {"another user", [](EncryptedWorld& t) {
         t.fake_.secrets.user = "other";
       }, "the stored backup password cannot be read"},
      {"damaged", [](EncryptedWorld& t) {
         // '#' is not a Base64 character, so decoding fails and the state is kUnusable.
         SaveSetting(t.app_.prefs, kKeyPasswordDpapi, "AAAA####");
       }, "the stored backup password cannot be read"},
      {"none set", [](EncryptedWorld& t) {
         // An empty value reads as kNone and takes the no-password log line.
         SaveSetting(t.app_.prefs, kKeyPasswordDpapi, "");
       }, "no backup password is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncryptedWorld t;
    t.TurnOn(kSecret);
    c.arrange(t);
    EXPECT_EQ(t.RunUnattended(), kExitPasswordUnusable);
    EXPECT_TRUE(t.fake_.launcher.starts.empty());
    EXPECT_NE(t.Log().find(c.log), std::string::npos) << t.Log();
    // Exactly one box is recorded even though the run is unattended.
    EXPECT_EQ(t.fake_.dialogs.boxes.size(), 1u);
    EXPECT_EQ(t.fake_.fs.ListFiles("D:\\Backups\\", "*"),
              std::vector<std::string>{});
  }
}

TEST_F(EncryptedBackupTest, WindowAsksAgainForAPasswordItCannotRead) {
  TurnOn(kSecret);
  // The user changes after storing, so unsealing fails with kUnusable and the prompt uses
  // "PasswordAgain", whose text says the password cannot be read.
  fake_.secrets.user = "other";  // as if another user had stored it
  gui_.password_answers = {PasswordEntry{kCyrillic, kCyrillic}};
  EXPECT_TRUE(WindowBackup().done());
  ASSERT_EQ(gui_.password_prompts.size(), 1u);
  EXPECT_NE(gui_.password_prompts[0].prompt.find("cannot be read"),
            std::string::npos);
  // Both archiver starts carry the newly entered password, not the old one.
  ExpectPasswordOnlyOnInput(kCyrillic);
  // The new password is kept for the backups that follow.
  std::string stored;
  EXPECT_EQ(StoredInFile(&stored), StoredPassword::kReady);
  EXPECT_EQ(stored, kCyrillic);
}

TEST_F(EncryptedBackupTest, WindowMakesNothingWhenThePasswordIsNotGiven) {
  TurnOn(kSecret);
  SaveSetting(app_.prefs, kKeyPasswordDpapi, "damaged");
  // No answers are queued, so the dialog is cancelled and the job ends as cancelled.
  const JobOutcome outcome = WindowBackup();  // dialog cancelled
  EXPECT_EQ(outcome.end, JobEnd::kCancelled);
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_NE(Log().find("the stored backup password cannot be read"),
            std::string::npos);
  // Nothing was stored, so the damaged value stays as it was.
  EXPECT_EQ(Setting(kKeyPasswordDpapi), "damaged");
}

}  // namespace
}  // namespace qv
