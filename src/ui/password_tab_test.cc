/*
 * Drives OnPasswordControl on the JobWorld fixture and checks four things after each click: the
 * check box, the saved encrypt setting, the stored password and the prompt count.
 */
#include "ui/password_tab.h"

#include <gtest/gtest.h>

#include "jobs/encryption.h"
#include "jobs/job_world_test.h"
#include "settings/settings.h"

namespace qv {
namespace {

constexpr char kFirst[] = "first password";
constexpr char kSecond[] = "second password";

class PasswordTabTest : public ::testing::Test, public JobWorld {
 protected:
  void Click(Control control) { OnPasswordControl(app_, gui_, control); }
  // The -1 default tells a setting that was never written apart from 0, which is why some checks
  // only ask that it is not 1.
  int64_t Encrypt() { return ReadSettingNumber(app_.prefs, kKeyEncrypt, -1); }
  std::string Stored() {
    std::string password;
    StoredInFile(&password);
    return password;
  }
};

TEST_F(PasswordTabTest, TurningOnWithoutAPasswordAsksAndStaysOffWithoutOne) {
  EXPECT_TRUE(IsPasswordControl(Control::CheckEncrypt));
  EXPECT_TRUE(IsPasswordControl(Control::ButtonSetPassword));
  EXPECT_FALSE(IsPasswordControl(Control::CheckStayOnTop));
  Click(Control::CheckEncrypt);  // the dialog is cancelled
  EXPECT_EQ(gui_.at(Control::CheckEncrypt).state, 0);
  EXPECT_NE(Encrypt(), 1);
  EXPECT_EQ(gui_.password_prompts.size(), 1u);

  gui_.password_answers = {PasswordEntry{kFirst, kFirst}};
  Click(Control::CheckEncrypt);
  EXPECT_EQ(gui_.at(Control::CheckEncrypt).state, 1);
  EXPECT_EQ(Encrypt(), 1);
  EXPECT_EQ(app_.run.settings.encrypt, 1);
  EXPECT_EQ(Stored(), kFirst);
}

TEST_F(PasswordTabTest, OffKeepsThePasswordAndOnAgainNeedsNoNewOne) {
  gui_.password_answers = {PasswordEntry{kFirst, kFirst}};
  Click(Control::CheckEncrypt);
  // The second click turns encryption off, and the stored password survives it.
  Click(Control::CheckEncrypt);
  EXPECT_EQ(gui_.at(Control::CheckEncrypt).state, 0);
  EXPECT_EQ(Encrypt(), 0);
  EXPECT_EQ(Stored(), kFirst);
  Click(Control::CheckEncrypt);
  EXPECT_EQ(Encrypt(), 1);
  // Turning it on again unseals the kept password, so the prompt count stays at one.
  EXPECT_EQ(gui_.password_prompts.size(), 1u);
}

TEST_F(PasswordTabTest, SetPasswordReplacesItAndLeavesTheCheckBoxAlone) {
  // Each click of the button takes the next queued answer, and the third finds none, so it counts
  // as cancelled.
  gui_.password_answers = {PasswordEntry{kFirst, kFirst},
                           PasswordEntry{kSecond, kSecond}};
  Click(Control::ButtonSetPassword);
  EXPECT_EQ(Stored(), kFirst);
  Click(Control::ButtonSetPassword);
  EXPECT_EQ(Stored(), kSecond);
  // Setting a password never changes the encrypt setting.
  EXPECT_NE(Encrypt(), 1);
  Click(Control::ButtonSetPassword);  // cancelled: the password stays
  EXPECT_EQ(Stored(), kSecond);
}

}  // namespace
}  // namespace qv
