// An interactive instance and an unattended run share the Settings file and
// the Activity log. Two processes save settings and append log lines at the
// same time; afterwards both files must be whole and nothing may be lost.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"
#include "settings/pref_store.h"
#include "settings/settings.h"
#include "tests/win/desktop/desktop_support.h"

namespace qv {
namespace {

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start != bytes.size()) lines.push_back(bytes.substr(start) + "<cut>");
  return lines;
}

class SharedFilesWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetCurrentDirectoryW(temp_.path().c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(OwnFolder().c_str());
    EndProcessesNamed({L"qv_settings_writer.exe"});
  }
  // Runs two writers at once, each `count` times.
  void RunTwoWriters(int count) {
    Win32Launcher launcher;
    StartOptions options;
    options.hidden = true;
    options.keep_handle = true;
    const std::string writer = Narrow(OwnFolder()) + "qv_settings_writer.exe";
    StartResult a = launcher.StartProgram(writer, std::to_string(count) + " A",
                                          temp_.utf8(), options);
    StartResult b = launcher.StartProgram(writer, std::to_string(count) + " B",
                                          temp_.utf8(), options);
    ASSERT_TRUE(a.started && b.started);
    a.program->WaitForExit();
    b.program->WaitForExit();
  }

  TempFolder temp_;
};

TEST_F(SharedFilesWinTest, TwoProcessesSavingAndLoggingLoseNothing) {
  constexpr int kCount = 200;
  RunTwoWriters(kCount);

  // Every log line is whole and each of the 400 is there once.
  const std::regex log_form(
      "([AB]) ([0-9]+) [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  std::set<std::string> seen;
  // Both writers found no log; it got its UTF-8 mark once.
  const std::string bytes_of_log = ReadBytes(temp_.path() + L"Backup.log");
  ASSERT_EQ(bytes_of_log.substr(0, 3), "\xEF\xBB\xBF");
  const std::vector<std::string> log = CrLfLines(bytes_of_log.substr(3));
  for (const std::string& line : log) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, log_form)) << line;
    seen.insert(match[1].str() + match[2].str());
  }
  EXPECT_EQ(log.size(), 2u * kCount);
  EXPECT_EQ(seen.size(), 2u * kCount);

  // The Settings file is in its written form throughout: the mark, the empty
  // first line, and nothing but whole key lines.
  const std::string bytes = ReadBytes(temp_.path() + L"quillvault.prefs");
  ASSERT_EQ(bytes.substr(0, 5), "\xEF\xBB\xBF\r\n");
  const std::vector<std::string> lines = CrLfLines(bytes.substr(5));
  const std::regex key_form("(BkUpDir|ACount|BCount) = (.*)");
  std::set<std::string> keys;
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, key_form)) << line;
    EXPECT_TRUE(keys.insert(match[1].str()).second) << line;
  }
  // The folder one of them saved, and the last count of each: no save was
  // dropped or undone by the other process.
  Win32FileSystem fs;
  Win32Text text;
  PrefStore prefs(fs, text);
  const std::string folder = ReadSettingText(prefs, kKeyBkUpDir, "");
  const std::string last = std::to_string(kCount - 1) + "\\";
  EXPECT_TRUE(folder == "D:\\A " + last || folder == "D:\\B " + last) << folder;
  EXPECT_EQ(ReadSettingNumber(prefs, "ACount", -1), kCount - 1);
  EXPECT_EQ(ReadSettingNumber(prefs, "BCount", -1), kCount - 1);
  EXPECT_EQ(
      GetFileAttributesW((temp_.path() + L"quillvault.prefs.tmp").c_str()),
      INVALID_FILE_ATTRIBUTES);
}

// The turn of one file, under any spelling of its name, is held by one
// session at a time; another file's turn is free meanwhile.
TEST_F(SharedFilesWinTest, TurnOfAFileIsHeldByOneSessionAtATime) {
  Win32FileSystem fs;
  std::unique_ptr<FileTurn> held = fs.TakeTurn("quillvault.prefs");
  ASSERT_NE(held, nullptr);
  // Mutexes count per thread, so the others wait on threads of their own.
  std::atomic<bool> same_taken{false};
  std::atomic<bool> other_taken{false};
  std::thread other(
      [&] { other_taken = fs.TakeTurn("other.prefs") != nullptr; });
  other.join();
  EXPECT_TRUE(other_taken);
  std::thread same([&] {
    same_taken = fs.TakeTurn(temp_.utf8() + "QUILLVAULT.PREFS") != nullptr;
  });
  Sleep(1000);
  EXPECT_FALSE(same_taken);
  held.reset();
  same.join();
  EXPECT_TRUE(same_taken);
}

}  // namespace
}  // namespace qv
