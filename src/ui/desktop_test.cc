#include "ui/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

// The desktop has been moved away from the user's profile.
constexpr char kLink[] = "D:\\Sync\\Desktop\\Quillvault.lnk";

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() : app_(fake_.platform) {
    fake_.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    fake_.env.desktop = "D:\\Sync\\Desktop";
    app_.strings.BuildDefaults();
    links_.fs = &fake_.fs;
  }
  bool ButtonEnabled() {
    return gui_.at(Control::ButtonDesktopShortcut).enabled;
  }

  FakePlatform fake_;
  AppState app_;
  FakeGui gui_;
  FakeShellLinks links_;
};

TEST_F(DesktopTest, ShortcutIsMadeInOrderAndDisablesTheButton) {
  // Started from elsewhere: the link still names the current directory.
  fake_.env.current_directory = "D:\\Tools\\Quill vault\\";
  OnDesktopShortcut(app_, gui_, links_);
  const std::vector<std::string> expected = {
      "Create",
      "SetPath D:\\Tools\\Quill vault\\quillvault.exe",
      "SetArguments ",
      "SetWorkingDirectory D:\\Tools\\Quill vault\\",
      "SetDescription Quillvault",
      "SetShowCmd 1",
      "SetHotkey 0",
      "SetIconLocation D:\\Tools\\Quill vault\\quillvault.exe,0",
      std::string("Save ") + kLink,
  };
  EXPECT_EQ(links_.calls, expected);
  EXPECT_TRUE(fake_.fs.HasFile(kLink));
  EXPECT_FALSE(ButtonEnabled());
}

TEST_F(DesktopTest, ShortcutFailuresLeaveTheButtonEnabled) {
  struct Case {
    const char* name;
    bool create_fails;
    bool persist_missing;
    std::vector<std::string> calls_front;
  };
  const Case cases[] = {
      {"no link object", true, false, {"Create failed"}},
      {"no persist interface", false, true, {"Create", "SetPath"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShellLinks links;
    links.fs = &fake_.fs;
    links.create_fails = c.create_fails;
    links.persist_missing = c.persist_missing;
    gui_.SetEnabled(Control::ButtonDesktopShortcut, true);

    OnDesktopShortcut(app_, gui_, links);
    ASSERT_GE(links.calls.size(), c.calls_front.size());
    for (size_t i = 0; i < c.calls_front.size(); ++i) {
      EXPECT_EQ(links.calls[i].rfind(c.calls_front[i], 0), 0u) << i;
    }
    EXPECT_FALSE(fake_.fs.HasFile(kLink));
    EXPECT_TRUE(ButtonEnabled());
  }
}

TEST_F(DesktopTest, CreateShortcutResult) {
  ShortcutProps desc;
  desc.target = "C:\\app\\quillvault.exe";
  desc.link_path = kLink;
  EXPECT_EQ(CreateShortcut(links_, desc), 0);

  // The save was reached though no file came of it: still 0.
  FakeShellLinks silent;
  EXPECT_EQ(CreateShortcut(silent, desc), 0);
  EXPECT_FALSE(silent.calls.empty());

  FakeShellLinks no_object;
  no_object.create_fails = true;
  EXPECT_EQ(CreateShortcut(no_object, desc), 1);
  FakeShellLinks no_persist;
  no_persist.persist_missing = true;
  EXPECT_EQ(CreateShortcut(no_persist, desc), 1);
}

TEST_F(DesktopTest, LinkPathMustFitThePathLimitCountedInUtf16Units) {
  // "é" is two bytes of UTF-8 but one UTF-16 unit.
  const std::string suffix = std::string("\\Desktop") + kShortcutName;
  const auto profile_of_units = [&](size_t units) {
    const size_t fill = units - suffix.size() - 3;
    std::string profile = "C:\\";
    for (size_t i = 0; i < fill; ++i) profile += "\xC3\xA9";
    return profile;
  };
  struct Case {
    size_t units;
    bool made;
  };
  for (const Case c : {Case{kMaxLinkPath - 1, true}, Case{kMaxLinkPath, false},
                       Case{kMaxLinkPath + 40, false}}) {
    SCOPED_TRACE(c.units);
    FakeShellLinks links;
    links.fs = &fake_.fs;
    ShortcutProps desc;
    desc.link_path = profile_of_units(c.units) + suffix;
    EXPECT_EQ(CreateShortcut(links, desc), c.made ? 0 : 1);
    EXPECT_EQ(fake_.fs.HasFile(desc.link_path), c.made);
    // A refused path does not even create the link object.
    EXPECT_EQ(links.calls.empty(), !c.made);
  }
}

// The desktop the platform names wins over the profile's; without one the
// profile's Desktop folder is the place.
TEST_F(DesktopTest, ShortcutGoesToTheDesktopThePlatformNames) {
  struct Case {
    const char* known;
    const char* link;
  };
  for (const Case c :
       {Case{"D:\\Sync\\Desktop", kLink},
        Case{"C:\\Users\\ann\\OneDrive\\Bureau",
             "C:\\Users\\ann\\OneDrive\\Bureau\\Quillvault.lnk"},
        Case{"", "C:\\Users\\ann\\Desktop\\Quillvault.lnk"}}) {
    SCOPED_TRACE(c.link);
    fake_.env.desktop = c.known;
    EXPECT_EQ(ShortcutPath(fake_.env), c.link);
    FakeShellLinks links;
    links.fs = &fake_.fs;
    FakeGui gui;
    OnDesktopShortcut(app_, gui, links);
    EXPECT_TRUE(fake_.fs.HasFile(c.link));
    EXPECT_FALSE(gui.at(Control::ButtonDesktopShortcut).enabled);
  }
}

TEST_F(DesktopTest, TooLongDesktopPathKeepsTheButtonEnabled) {
  fake_.env.desktop = "C:\\" + std::string(300, 'u');
  OnDesktopShortcut(app_, gui_, links_);
  EXPECT_TRUE(links_.calls.empty());
  EXPECT_TRUE(ButtonEnabled());
}

TEST_F(DesktopTest, StartUpCheckDisablesForAFileOrAFolder) {
  struct Case {
    const char* name;
    PathKind at_link;
    bool enabled;
  };
  for (const Case& c : {Case{"nothing", PathKind::kNone, true},
                        Case{"a link file", PathKind::kFile, false},
                        Case{"a folder", PathKind::kFolder, false}}) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.env.vars["userprofile"] = "C:\\Users\\ann";
    fake.env.desktop = "D:\\Sync\\Desktop";
    if (c.at_link == PathKind::kFile) fake.fs.AddFile(kLink, "link");
    if (c.at_link == PathKind::kFolder) fake.fs.AddFolder(kLink);
    AppState app(fake.platform);
    FakeGui gui;
    CheckShortcutAtStartup(app, gui);
    EXPECT_EQ(gui.at(Control::ButtonDesktopShortcut).enabled, c.enabled);
  }
}

TEST_F(DesktopTest, OpenFolderQuotesOnlyAPathWithABlank) {
  struct Case {
    const char* folder;
    const char* argument;
  };
  for (const Case& c : {Case{"D:\\My Backups\\", "\"D:\\My Backups\\\""},
                        Case{"D:\\Backups\\", "D:\\Backups\\"},
                        Case{"\\\\server\\share\\", "\\\\server\\share\\"}}) {
    SCOPED_TRACE(c.folder);
    fake_.launcher.starts.clear();
    app_.run.settings.bkupdir = c.folder;
    OpenFolder(app_);
    ASSERT_EQ(fake_.launcher.starts.size(), 1u);
    const RecordedStart& s = fake_.launcher.starts[0];
    EXPECT_EQ(s.file, "explorer");
    EXPECT_EQ(s.parameters, c.argument);
    EXPECT_EQ(s.folder, "");
    EXPECT_FALSE(s.options.wait || s.options.hidden || s.options.keep_handle);
  }
}

TEST_F(DesktopTest, OpenFolderDoesNothingWithoutABackupFolder) {
  app_.run.settings.bkupdir.clear();
  OpenFolder(app_);
  EXPECT_TRUE(fake_.launcher.starts.empty());
}

TEST_F(DesktopTest, ViewLogOpensTheLogAsADocument) {
  fake_.fs.AddFile("C:\\app\\Backup.log", "Backup complete\r\n");
  OnOpenLog(app_);
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  EXPECT_EQ(fake_.launcher.starts[0].file, "Backup.log");
  EXPECT_EQ(fake_.launcher.starts[0].parameters, "");
  EXPECT_FALSE(fake_.launcher.starts[0].options.wait);
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

TEST_F(DesktopTest, ViewLogWithoutALogWarns) {
  fake_.fs.AddFile("D:\\elsewhere\\backup.log", "not the current folder");
  OnOpenLog(app_);
  EXPECT_TRUE(fake_.launcher.starts.empty());
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  const RecordedBox& box = fake_.dialogs.boxes[0];
  EXPECT_EQ(box.title, "Error");
  EXPECT_EQ(box.text,
            "Cannot open backup log. File has been deleted or no backup ran "
            "yet.");
  EXPECT_EQ(box.icon, BoxIcon::kWarning);
  EXPECT_EQ(box.buttons, BoxButtons::kOk);
}

TEST_F(DesktopTest, TaskSchedulerConsoleOpensWithoutOptions) {
  OnTaskScheduler(app_);
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  const RecordedStart& s = fake_.launcher.starts[0];
  EXPECT_EQ(s.file, "taskschd.msc");
  EXPECT_EQ(s.parameters, "");
  EXPECT_EQ(s.folder, "");
  EXPECT_FALSE(s.options.wait || s.options.hidden || s.options.keep_handle ||
               s.options.read_output);
}

}  // namespace
}  // namespace qv
