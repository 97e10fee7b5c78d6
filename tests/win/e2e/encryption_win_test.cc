// Encrypted backups in this process under Wine, with the genuine 7-Zip, the
// platform's data protection and the real file system: the round trip with
// an ASCII and a non-ASCII password, the names hidden from a listing without
// it, a wrong password that leaves the profile as it was, no password on any
// command line or in the Settings file, and a protected value that cannot
// be read.
#include <algorithm>

#include "base/text.h"
#include "jobs/encryption.h"
#include "jobs/verify.h"
#include "jobs_in_process.h"
#include "settings/settings.h"

namespace qv::e2e {
namespace {

constexpr char kAscii[] = "Secret-Passw0rd";
// "pä€Жпароль": a Latin letter with a sign, the euro and Cyrillic.
constexpr char kNonAscii[] =
    "p\xC3\xA4\xE2\x82\xAC\xD0\x96\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB"
    "\xD1\x8C";

class EncryptionWin : public InProcessJobs {
 protected:
  void TurnOn(const std::string& password) {
    ASSERT_TRUE(StorePassword(app_, password));
    ChangeSetting(app_.prefs, app_.run.settings, &Settings::encrypt, 1);
  }
  struct Listing {
    int exit_code = -1;
    std::string output;
  };
  // 7-Zip run by the test itself, its output read; the password, when
  // given, on its input.
  Listing SevenZip(const std::string& parameters,
                   const std::optional<std::string>& input = std::nullopt) {
    StartOptions options;
    options.hidden = true;
    options.keep_handle = true;
    options.read_output = true;
    options.empty_input = true;
    options.input = input;
    StartResult started =
        ports_.launcher.StartProgram(work_ + "\\7z.exe", parameters, "", options);
    Listing listing;
    if (!started.started) return listing;
    std::string line;
    while (started.program->ReadOutputLine(&line)) listing.output += line + "\n";
    started.program->WaitForExit();
    started.program->ExitCode(&listing.exit_code);
    return listing;
  }
  std::string Settings() const {
    std::string bytes;
    ReadBytes(work_ + "\\quillvault.prefs", &bytes);
    return bytes;
  }
};

TEST_F(EncryptionWin, RoundTripWithAnAsciiAndANonAsciiPassword) {
  const Tree backed_up = ReadTree(profile_);
  for (const char* password : {kAscii, kNonAscii}) {
    SCOPED_TRACE(password);
    TurnOn(password);
    Backup();
    // The password is exactly the one typed: the command-line form, which
    // 7-Zip takes as UTF-16 whatever the code page, opens the archive.
    EXPECT_EQ(SevenZip("t \"-p" + std::string(password) + "\" \"" + Archive() +
                       "\"")
                  .exit_code,
              0);
    EXPECT_NE(SevenZip("t -pWrongPassword \"" + Archive() + "\"").exit_code, 0);

    ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini", "changed"));
    ASSERT_TRUE(WriteBytes(profile_ + "\\new.txt", "new"));
    Restore(Archive());
    EXPECT_EQ(LastBox(), "Success: Restore Completed");
    const Tree restored = ReadTree(profile_);
    EXPECT_TRUE(restored == backed_up) << Differences(restored, backed_up);
    EXPECT_TRUE(gui_.password_prompts.empty());  // the stored one served
    ASSERT_TRUE(DeleteFileW(W(Archive()).c_str()));
  }
}

TEST_F(EncryptionWin, NamesAreHiddenFromAListingWithoutThePassword) {
  Backup();  // encryption off: the names show
  const Listing open = SevenZip("l \"" + Archive() + "\"");
  EXPECT_EQ(open.exit_code, 0);
  EXPECT_NE(open.output.find("profiles.ini"), std::string::npos);
  ASSERT_TRUE(DeleteFileW(W(Archive()).c_str()));

  TurnOn(kAscii);
  Backup();
  const Listing locked = SevenZip("l \"" + Archive() + "\"");
  EXPECT_NE(locked.exit_code, 0);
  EXPECT_EQ(locked.output.find("profiles.ini"), std::string::npos)
      << locked.output;
  EXPECT_EQ(locked.output.find("Inbox"), std::string::npos);
  const Listing with =
      SevenZip("l -sccUTF-8 \"" + Archive() + "\"", PasswordInput(kAscii));
  EXPECT_EQ(with.exit_code, 0);
  EXPECT_NE(with.output.find("profiles.ini"), std::string::npos);
}

TEST_F(EncryptionWin, WrongPasswordLeavesTheProfileAsItWas) {
  TurnOn(kAscii);
  Backup();
  // Another password is stored now; the archive keeps its own.
  ASSERT_TRUE(StorePassword(app_, "another password"));
  ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini", "current"));
  const Tree current = ReadTree(profile_);

  gui_.password_answers = {PasswordEntry{"a wrong guess", ""}};
  Restore(Archive());
  EXPECT_EQ(LastBox(),
            "Error: The password is wrong: the archive \"" + Archive() +
                "\" could not be opened with it. Your Thunderbird data has "
                "not been changed.");
  EXPECT_EQ(gui_.password_prompts.size(), 1u);
  const Tree after = ReadTree(profile_);
  EXPECT_TRUE(after == current) << Differences(after, current);
  EXPECT_EQ(ListFolder(roaming_), std::vector<std::string>{"Thunderbird"});

  gui_.password_answers = {PasswordEntry{kAscii, ""}};
  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
}

// Verify with the genuine 7-Zip, which ends a wrong password and damaged
// data with the same code: an archive of another password, one damaged and
// one whose password is not stored are each named for what they are.
TEST_F(EncryptionWin, VerifyTellsAnotherPasswordFromDamage) {
  const std::string backups = work_ + "\\backups\\";
  const std::string other = "Quillvault_QV-PC_tester_20240101.7z";
  const std::string damaged = "Quillvault_QV-PC_tester_20240102.7z";
  TurnOn(kAscii);
  Backup();
  ASSERT_TRUE(MoveFileW(W(Archive()).c_str(), W(backups + other).c_str()));
  TurnOn("another password");
  Backup();
  std::string bytes;
  ASSERT_TRUE(ReadBytes(Archive(), &bytes));
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
  ASSERT_TRUE(WriteBytes(backups + damaged, bytes));
  const std::string today = Archive().substr(backups.size());

  auto verify = [&] {
    WindowJobHost host(app_, gui_);
    return RunVerify(app_, RestoreRequestFor(app_.run.settings), host);
  };
  const JobOutcome outcome = verify();
  EXPECT_EQ(outcome.exit_code, 2);
  const std::string said = LastBox();
  for (const std::string& line :
       {"\"" + today + "\" is good.",
        "\"" + damaged + "\" is damaged: it failed 7-Zip's test (exit code 2).",
        "\"" + other + "\" does not open with the stored password: it was "
                       "made with another password, or it is damaged (exit "
                       "code 2).",
        std::string("Backups verified: 1 of 3 are good.")}) {
    EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
  }

  // A password that cannot be read back, as after a reinstall of Windows.
  app_.run.settings.password_dpapi = "not a protected value";
  const JobOutcome unreadable = verify();
  EXPECT_NE(unreadable.exit_code, 0);
  EXPECT_NE(LastBox().find("\"" + today + "\" is protected by a password "
                           "that is not stored here, so it could not be "
                           "tested."),
            std::string::npos)
      << LastBox();
  EXPECT_EQ(ListFolder(backups).size(), 3u);
}

TEST_F(EncryptionWin, NoCommandLineAndNoSettingsLineHoldsThePassword) {
  // 7z.exe is the recording stand-in; the genuine one does the work.
  ASSERT_TRUE(MoveFileW(W(work_ + "\\7z.exe").c_str(),
                        W(work_ + "\\7z-genuine.exe").c_str()));
  std::string recorder;
  ASSERT_TRUE(ReadBytes(BuildPath(QV_RECORDING_ARCHIVER), &recorder));
  ASSERT_TRUE(WriteBytes(work_ + "\\7z.exe", recorder));

  TurnOn(kNonAscii);
  Backup();
  ASSERT_TRUE(StorePassword(app_, kAscii));  // the restore must ask
  gui_.password_answers = {PasswordEntry{kNonAscii, ""}};
  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");

  std::string commands;
  ASSERT_TRUE(ReadBytes(work_ + "\\commands.txt", &commands));
  // a and t of the backup; x with the stored password, without one, and
  // with the typed one.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), '\n'), 5)
      << commands;
  for (const char* password : {kAscii, kNonAscii}) {
    EXPECT_EQ(commands.find(password), std::string::npos) << commands;
  }
  EXPECT_NE(commands.find(" -p -mhe=on -sccUTF-8 "), std::string::npos);

  const std::string settings = Settings();
  for (const char* password : {kAscii, kNonAscii}) {
    EXPECT_EQ(settings.find(password), std::string::npos) << settings;
    const std::wstring wide = W(password);
    const std::string utf16(reinterpret_cast<const char*>(wide.data()),
                            wide.size() * sizeof(wchar_t));
    EXPECT_EQ(settings.find(utf16), std::string::npos);
  }
  EXPECT_NE(settings.find("PasswordDpapi = "), std::string::npos);
  const std::string log = LogText(work_ + "\\Backup.log");
  EXPECT_EQ(log.find(kAscii), std::string::npos);
  EXPECT_EQ(log.find(kNonAscii), std::string::npos);
}

// A value another user or computer protected, or one that was damaged: the
// unattended backup makes no archive, logs why and ends with code 5.
TEST_F(EncryptionWin, ProtectedValueThatCannotBeReadFailsCleanly) {
  TurnOn(kAscii);
  const std::string good = ReadSettingText(app_.prefs, kKeyPasswordDpapi, "");
  std::optional<std::string> sealed = Base64Decode(good);
  ASSERT_TRUE(sealed && sealed->size() > 40);
  std::string flipped = *sealed;
  flipped[flipped.size() - 10] =
      static_cast<char>(flipped[flipped.size() - 10] ^ 0x01);
  SaveSetting(app_.prefs, kKeyBkUpDir, app_.run.settings.bkupdir);
  for (const std::string& value :
       {Base64Encode(flipped), good.substr(0, good.size() / 2),
        std::string("not base64 at all")}) {
    SCOPED_TRACE(value);
    SaveSetting(app_.prefs, kKeyPasswordDpapi, value);
    const JobOutcome outcome = RunScheduledBackup(app_);
    EXPECT_FALSE(outcome.done());
    EXPECT_EQ(outcome.exit_code, kExitPasswordUnusable);
    EXPECT_NE(LastLogLine().find("the stored backup password cannot be read"),
              std::string::npos)
        << LastLogLine();
    EXPECT_EQ(ListFolder(work_ + "\\backups"), std::vector<std::string>{});
  }
  // The window asks for a new one and backs up with it.
  gui_.password_answers = {PasswordEntry{kNonAscii, kNonAscii}};
  Backup();
  EXPECT_EQ(gui_.password_prompts.size(), 1u);
  EXPECT_EQ(SevenZip("t \"-p" + std::string(kNonAscii) + "\" \"" + Archive() +
                     "\"")
                .exit_code,
            0);
}

// A profile kept outside the Thunderbird folder goes into the same
// encrypted archive, its name hidden too: each run that changes the archive
// after the first gets the password it asks for, and the restore brings it
// back.
TEST_F(EncryptionWin, ProfileKeptElsewhereInAnEncryptedArchive) {
  const std::string outside = home_ + "\\D\xC3\xA4ten\\work profile";
  ASSERT_TRUE(MakeFolders(outside));
  ASSERT_TRUE(MakeSampleProfile(outside, {16u << 10, 16u << 10}));
  ASSERT_TRUE(WriteBytes(profile_ + "\\profiles.ini",
                         "[Profile0]\r\nName=work\r\nIsRelative=0\r\nPath=" +
                             outside + "\r\n"));
  const Tree main = ReadTree(profile_);
  const Tree kept = ReadTree(outside);
  TurnOn(kNonAscii);
  Backup();
  const Listing bare = SevenZip("l \"" + Archive() + "\"");
  EXPECT_NE(bare.exit_code, 0);
  EXPECT_EQ(bare.output.find("Profiles-elsewhere"), std::string::npos);
  const Listing listing = SevenZip("l -sccUTF-8 \"" + Archive() + "\"",
                                   PasswordInput(kNonAscii));
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_NE(listing.output.find("Profiles-elsewhere\\1\\profiles.ini"),
            std::string::npos)
      << listing.output;

  ASSERT_TRUE(WriteBytes(profile_ + "\\new.txt", "new"));
  RemoveTree(outside);
  Restore(Archive());
  EXPECT_EQ(LastBox(), "Success: Restore Completed");
  const Tree main_after = ReadTree(profile_);
  const Tree kept_after = ReadTree(outside);
  EXPECT_TRUE(main_after == main) << Differences(main_after, main);
  EXPECT_TRUE(kept_after == kept) << Differences(kept_after, kept);
}

}  // namespace
}  // namespace qv::e2e
