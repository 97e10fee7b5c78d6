/*
 * Tests RunEventLoop by handing a FakeGui a script of events and running an optional action just
 * before each event is handed out, then checking what the fakes recorded: control state, the
 * Settings file's bytes, launcher starts, dialogs, the tray and the trace. The fixture builds the
 * main window from a real Settings file. Then() keeps the fake's event queue and the fixture's
 * action queue in step, one entry each. EndWhenDry guards every loop against running past its
 * script. Tests that need a fresh start per row build their own FakePlatform, AppState and
 * FakeGui, and the last test runs the whole WindowShell.
 */
#include "ui/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jobs/job_request.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings.h"
#include "ui/main_window.h"
#include "ui/shell.h"

namespace qv {
namespace {

// The tooltip the default strings give the icon that a close to the tray adds; an icon put back
// after a taskbar restart has an empty one instead.
constexpr char kTooltip[] = "Quillvault - Click for Options";

// Events are built as {kind, control, item}; the field a kind does not use is set to kCount, and
// Dispatch reads the control only for kControl and the item only for kMenu.
Event Click(Control c) { return {EventKind::kControl, c, MenuItem::kCount}; }
Event Menu(MenuItem m) { return {EventKind::kMenu, Control::kCount, m}; }
Event Of(EventKind kind) { return {kind, Control::kCount, MenuItem::kCount}; }

// The fake answers a close request once its script has run out; should the
// loop not end, the box is unchecked so that the close ends it, and a loop
// that ignores even that stops the test program.
void EndWhenDry(FakeGui& gui) {
  gui.on_dry = [&gui] {
    // A loop still running at the second dry wait has already gone past one close; unchecking
    // Close to Tray makes the next close return kQuit from OnCloseRequest.
    if (gui.dry_waits == 2) {
      ADD_FAILURE() << "the loop did not end with its script";
      gui.SetState(Control::CheckClose, 0);
    }
    // A loop that ignores even an unchecked close would otherwise keep the test program waiting
    // for good.
    if (gui.dry_waits > 20) std::abort();
  };
}

// The window is built from a real Settings file; a test scripts the events
// and may run an action just before each one is handed out (the user moving
// a control, or the test looking at the state the previous handler left).
class EventLoopTest : public ::testing::Test {
 protected:
  // app_ is built on fake_.platform, so fake_ must stay declared before app_: members are
  // constructed in declaration order.
  EventLoopTest() : app_(fake_.platform) {
    // The folder dialog starts at this drive; ChoosingAFolder expects "C:" as its starting folder.
    fake_.env.vars["HOMEDRIVE"] = "C:";
    fake_.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    // The profile folder exists in the fake file system, so the inside-the-profile check and the
    // backup's look for profiles.ini have a real folder to work on.
    app_.run.profile_folder = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";
    fake_.fs.AddFolder(app_.run.profile_folder);
    app_.strings.BuildDefaults();
    PrepareSettings(app_.prefs);
    // GUI steps go into the platform's trace, so tray and paint steps can be ordered against
    // launcher starts in one list.
    gui_.trace = &fake_.trace;
    links_.fs = &fake_.fs;
    // Runs once per wait that still has events: the front action belongs to the front event,
    // because every Then() pushes one of each. A wait after the script ran out runs nothing, and a
    // null action is popped and skipped.
    gui_.on_wait = [this](uint32_t, Program*) {
      if (gui_.events.empty() || actions_.empty()) return;
      std::function<void()> action = std::move(actions_.front());
      actions_.pop_front();
      if (action) action();
    };
    EndWhenDry(gui_);
  }
  // The folder is written before LoadSettings so run.settings holds it when the window is built. A
  // failing ASSERT_TRUE here only returns from Build; the test body goes on.
  void Build(const std::string& bkupdir = "") {
    SaveSetting(app_.prefs, kKeyBkUpDir, bkupdir);
    app_.run.settings = LoadSettings(app_.prefs);
    ASSERT_TRUE(BuildMainWindow(app_, gui_));
  }
  // The action runs after the previous event's handler and the ApplyBackupFolderRule pass that
  // follows it, so it sees the window exactly as the loop left it.
  void Then(Event event, std::function<void()> before = nullptr) {
    gui_.events.push_back(event);
    actions_.push_back(std::move(before));
  }
  void Run() { RunEventLoop(app_, gui_, links_); }
  // -1 means the key is absent from the file; the start-up leaves some keys unwritten (see the
  // KeepBackups test).
  int64_t Setting(const char* key) {
    return ReadSettingNumber(app_.prefs, key, -1);
  }
  // The file's raw bytes, compared before and after to prove that no write reached the file.
  std::string SettingsBytes() {
    return fake_.fs.Content("C:\\app\\quillvault.prefs");
  }
  // Every job entry point is usable: true only once a Backup folder is set and the rule has run.
  bool JobsEnabled() {
    return gui_.at(Control::ButtonCreateBackup).enabled &&
           gui_.at(Control::ButtonRestore).enabled &&
           gui_.menu_enabled(MenuItem::Backup) &&
           gui_.menu_enabled(MenuItem::Restore) &&
           gui_.menu_enabled(MenuItem::OpenFolder);
  }
  // Restore needs no Backup folder and stays enabled.
  bool JobsDisabled() {
    return !gui_.at(Control::ButtonCreateBackup).enabled &&
           gui_.at(Control::ButtonRestore).enabled &&
           !gui_.menu_enabled(MenuItem::Backup) &&
           gui_.menu_enabled(MenuItem::Restore) &&
           !gui_.menu_enabled(MenuItem::OpenFolder);
  }
  // With no folder the Set button shows and the Open button is both hidden and disabled.
  bool SetLocationShown() {
    return gui_.at(Control::ButtonSetLocation).visible &&
           !gui_.at(Control::ButtonOpenLocation).visible &&
           !gui_.at(Control::ButtonOpenLocation).enabled;
  }
  // With a folder the two buttons swap: Open shows and is enabled, Set is hidden.
  bool OpenLocationShown() {
    return !gui_.at(Control::ButtonSetLocation).visible &&
           gui_.at(Control::ButtonOpenLocation).visible &&
           gui_.at(Control::ButtonOpenLocation).enabled;
  }

  // fake_ is declared first because app_ refers to its platform.
  FakePlatform fake_;
  AppState app_;
  FakeGui gui_;
  FakeShellLinks links_;
  // One entry per scripted event, null where the test has nothing to do before it.
  std::deque<std::function<void()>> actions_;
};

// Two scripted events make three waits: one for each event and a dry one that the fake answers
// with a close, which ends the loop because Close to Tray starts unchecked. Every wait is
// kWaitForever.
TEST_F(EventLoopTest, WaitsWithoutATimeLimit) {
  Build();
  Then(Of(EventKind::kNone));
  Then(Of(EventKind::kTimer));
  Run();
  ASSERT_EQ(gui_.wait_timeouts.size(), 3u);
  for (uint32_t t : gui_.wait_timeouts) EXPECT_EQ(t, kWaitForever);
}

// rule_before is taken before the click and still sees the empty folder; rule_after is taken
// before the timer event and sees the rule already applied after the click's dispatch.
TEST_F(EventLoopTest, ChoosingAFolderStoresItAndTheNextPassEnablesTheJobs) {
  Build();
  gui_.folder_answers.push_back("D:\\My Backups\\");
  bool rule_before = false;
  bool rule_after = false;
  Then(Click(Control::ButtonSetLocation),
       [&] { rule_before = SetLocationShown() && JobsDisabled(); });
  Then(Of(EventKind::kTimer),
       [&] { rule_after = OpenLocationShown() && JobsEnabled(); });
  Run();

  EXPECT_TRUE(rule_before);
  EXPECT_TRUE(rule_after);
  ASSERT_EQ(gui_.dialog_calls.size(), 1u);
  EXPECT_EQ(gui_.dialog_calls[0].kind, "browse");
  EXPECT_EQ(gui_.dialog_calls[0].title, "Choose Backup Location:");
  EXPECT_EQ(gui_.dialog_calls[0].folder, "C:");
  EXPECT_EQ(gui_.GetText(Control::BackupPathField), "D:\\My Backups\\");
  EXPECT_EQ(app_.run.settings.bkupdir, "D:\\My Backups\\");
  EXPECT_EQ(ReadSettingText(app_.prefs, kKeyBkUpDir, "?"), "D:\\My Backups\\");
}

// No answer is queued, so the browse comes back empty and ChooseBackupFolder returns before
// touching the field, the setting or the file.
TEST_F(EventLoopTest, CancellingTheFolderDialogTouchesNothing) {
  Build();
  const std::string before = SettingsBytes();
  const size_t writes = fake_.fs.writes_opened.size();
  bool rule_after = false;
  Then(Click(Control::ButtonSetLocation));
  Then(Of(EventKind::kTimer),
       [&] { rule_after = SetLocationShown() && JobsDisabled(); });
  Run();

  EXPECT_EQ(gui_.dialog_calls.size(), 1u);
  EXPECT_TRUE(rule_after);
  EXPECT_EQ(app_.run.settings.bkupdir, "");
  EXPECT_EQ(gui_.GetText(Control::BackupPathField), "");
  EXPECT_EQ(fake_.fs.writes_opened.size(), writes);
  EXPECT_EQ(SettingsBytes(), before);
}

// A folder inside the Thunderbird folder is refused with a box that says
// why; the folder held before stays.
TEST_F(EventLoopTest, AFolderInsideTheProfileIsRefused) {
  // The second path differs from the profile only in the case of "Ann" and is refused too, so the
  // inside check ignores case; both refusals leave the folder held before.
  Build("D:\\Backups\\");
  app_.run.profile_folder = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";
  const std::string before = SettingsBytes();
  for (const char* inside :
       {"C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\\",
        "C:\\Users\\Ann\\AppData\\Roaming\\Thunderbird\\Backups\\"}) {
    // Each queued answer is used by the click scripted with it, giving two refused choices and two
    // warning boxes.
    gui_.folder_answers.push_back(inside);
    Then(Click(Control::ButtonSetLocation));
  }
  Run();

  ASSERT_EQ(fake_.dialogs.boxes.size(), 2u);
  for (const RecordedBox& box : fake_.dialogs.boxes) {
    EXPECT_EQ(box.icon, BoxIcon::kWarning);
    EXPECT_NE(box.text.find("cannot lie inside the Thunderbird folder "
                            "\"C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\""),
              std::string::npos)
        << box.text;
  }
  EXPECT_EQ(app_.run.settings.bkupdir, "D:\\Backups\\");
  EXPECT_EQ(gui_.GetText(Control::BackupPathField), "D:\\Backups\\");
  EXPECT_EQ(SettingsBytes(), before);
}

// A click on the BackupLocation control clears the folder; the rule then hides Open and disables
// the jobs again.
TEST_F(EventLoopTest, ClearingTheFolderEmptiesFieldAndSettingThenDisables) {
  Build("D:\\Backups\\");
  bool rule_before = false;
  bool rule_after = false;
  Then(Click(Control::BackupLocation),
       [&] { rule_before = OpenLocationShown() && JobsEnabled(); });
  Then(Of(EventKind::kTimer),
       [&] { rule_after = SetLocationShown() && JobsDisabled(); });
  Run();

  EXPECT_TRUE(rule_before);
  EXPECT_TRUE(rule_after);
  EXPECT_EQ(gui_.GetText(Control::BackupPathField), "");
  EXPECT_EQ(app_.run.settings.bkupdir, "");
  EXPECT_EQ(ReadSettingText(app_.prefs, kKeyBkUpDir, "?"), "");
}

// Each action records the stored value and then moves the bar, so the click that follows stores
// the new position. Trace: 0 from the start-up, then 3, 0, 7, and the 9 read after the loop ends.
TEST_F(EventLoopTest, TrackBarWritesEveryPosition) {
  Build();
  std::vector<int64_t> stored;
  for (int64_t position : {3, 0, 7, 9}) {
    Then(Click(Control::CompressionTrackBar), [this, &stored, position] {
      stored.push_back(Setting(kKeyCompression));
      gui_.SetState(Control::CompressionTrackBar, position);
    });
  }
  Run();
  stored.push_back(Setting(kKeyCompression));
  EXPECT_EQ(stored, (std::vector<int64_t>{0, 3, 0, 7, 9}));
}

// Each box runs in a fresh fixture so its flag starts at 0. Click one sets box, setting, flag and
// file to 1; click two sets all to 0. Only Stay on Top also moves the window's on_top.
TEST_F(EventLoopTest, EachCheckBoxFlipsItsFlagAndStoresItAtOnce) {
  struct Row {
    Control box;
    const char* key;
    int64_t Settings::*flag;
    bool on_top;
  };
  const Row rows[] = {
      {Control::CheckClose, kKeyCloseToTray, &Settings::close_to_tray,
       false},
      {Control::CheckRestartOE, kKeyReopenTB, &Settings::reopen_tb, false},
      {Control::CheckStartInTray, kKeyOpenToTray, &Settings::open_to_tray,
       false},
      {Control::CheckStayOnTop, kKeyStayOnTop, &Settings::stay_on_top,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.box));
    FakePlatform fake;
    AppState app(fake.platform);
    app.strings.BuildDefaults();
    PrepareSettings(app.prefs);
    app.run.settings = LoadSettings(app.prefs);
    FakeGui gui;
    EndWhenDry(gui);
    ASSERT_TRUE(BuildMainWindow(app, gui));
    struct Seen {
      int64_t stored, box;
      int64_t flag;
      bool on_top;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
      seen.push_back({ReadSettingNumber(app.prefs, row.key, -1),
                      gui.GetState(row.box), app.run.settings.*row.flag, gui.on_top});
    };
    // The look runs at the waits that find 2 and then 1 event left, that is after each click and
    // before QuitApp, giving exactly two entries.
    gui.events = {Click(row.box), Click(row.box), Menu(MenuItem::QuitApp)};
    gui.on_wait = [&](uint32_t, Program*) {
      if (gui.events.size() < 3) look();
    };
    FakeShellLinks links;
    RunEventLoop(app, gui, links);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].stored, 1);
    EXPECT_EQ(seen[0].box, 1);
    EXPECT_EQ(seen[0].flag, 1);
    EXPECT_EQ(seen[0].on_top, row.on_top);
    EXPECT_EQ(seen[1].stored, 0);
    EXPECT_EQ(seen[1].box, 0);
    EXPECT_EQ(seen[1].flag, 0);
    EXPECT_FALSE(seen[1].on_top);
  }
}

// A Settings file that refuses writing: the user learns it at the first
// change, once, and the file stays as it was.
TEST_F(EventLoopTest, SettingThatCannotBeSavedIsReportedOnce) {
  // The write below fails as a start-up's would; RunEventLoop drops that failure, so the idle
  // MainPanel click shows nothing. The first CheckClose click fails to write and shows the one
  // box; the track bar and the second CheckClose fail again but settings_warned keeps them silent.
  Build("D:\\B\\");
  const std::string before = SettingsBytes();
  fake_.fs.read_only.insert("C:\\app\\quillvault.prefs");
  SaveSetting(app_.prefs, kKeyStayOnTop, int64_t{1});  // as a failed start-up
  Then(Click(Control::MainPanel));
  Then(Click(Control::CheckClose), [this] {
    EXPECT_TRUE(fake_.dialogs.boxes.empty()) << "shown before any change";
  });
  Then(Click(Control::CompressionTrackBar));
  Then(Click(Control::CheckClose));
  Then(Menu(MenuItem::QuitApp));
  Run();
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(fake_.dialogs.boxes[0].text,
            "The change could not be saved in \"C:\\app\\quillvault.prefs\" "
            "and is lost when the program ends. Please check that the file "
            "can be written.");
  EXPECT_EQ(SettingsBytes(), before);
}

// ToggleCheckBox computes the new value from the setting, so a box that starts at 1 goes to 0 on
// its first click.
TEST_F(EventLoopTest, StayOnTopStartingCheckedIsClearedByTheFirstClick) {
  SaveSetting(app_.prefs, kKeyStayOnTop, int64_t{1});
  Build();
  ASSERT_TRUE(gui_.on_top);
  Then(Click(Control::CheckStayOnTop));
  Run();
  EXPECT_FALSE(gui_.on_top);
  EXPECT_EQ(Setting(kKeyStayOnTop), 0);
  EXPECT_EQ(gui_.GetState(Control::CheckStayOnTop), 0);
}

// The first click checks Close to Tray, so the first close hides the window and adds the icon with
// its tooltip. seen[0] is taken before any tray click, seen[2] before RestoreWin, seen[3] after
// it. The second click unchecks the box, so the second close ends the loop and ButtonOpenLog stays
// queued.
TEST_F(EventLoopTest, CloseFollowsTheCheckBoxThroughTrayAndRestore) {
  Build();
  struct Seen {
    bool visible, tray;
    std::string tooltip;
    int popups;
  };
  std::vector<Seen> seen;
  const auto look = [&] {
    seen.push_back({gui_.window_visible, gui_.tray_present, gui_.tray_tooltip,
                    gui_.popups_shown});
  };
  Then(Click(Control::CheckClose));
  Then(Of(EventKind::kClose));
  Then(Of(EventKind::kTray), look);  // [0] after the close
  Then(Of(EventKind::kTray), look);  // [1] after a click on the icon
  Then(Menu(MenuItem::RestoreWin), look);
  Then(Click(Control::CheckClose), look);  // [3] after RestoreWin
  Then(Of(EventKind::kClose));
  Then(Click(Control::ButtonOpenLog));  // never reached
  Run();

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].visible);
  EXPECT_TRUE(seen[0].tray);
  EXPECT_EQ(seen[0].tooltip, kTooltip);
  EXPECT_EQ(seen[0].popups, 0);
  EXPECT_EQ(seen[1].popups, 1);
  EXPECT_FALSE(seen[1].visible);
  EXPECT_EQ(seen[2].popups, 2);
  EXPECT_TRUE(seen[3].visible);
  EXPECT_FALSE(seen[3].tray);
  EXPECT_EQ(Setting(kKeyCloseToTray), 0);
  // The unchecked close ended the loop at once.
  EXPECT_EQ(gui_.events.size(), 1u);
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
}

// The close reads the box, which starts checked from the file: it hides the window and adds one
// icon, and the scripted QuitApp ends the loop before any dry wait.
TEST_F(EventLoopTest, CloseReadsTheCheckBoxStartingChecked) {
  SaveSetting(app_.prefs, kKeyCloseToTray, int64_t{1});
  Build();
  ASSERT_EQ(gui_.GetState(Control::CheckClose), 1);
  Then(Of(EventKind::kClose));
  Then(Menu(MenuItem::QuitApp));
  Run();
  EXPECT_EQ(gui_.dry_waits, 0);
  EXPECT_EQ(gui_.tray_adds, 1);
  EXPECT_FALSE(gui_.tray_present);  // QuitApp took it away
}

TEST_F(EventLoopTest, QuitAppRemovesTheIconAndEnds) {
  // Starting in the tray builds the window with the icon already present, which QuitApp then
  // removes.
  SaveSetting(app_.prefs, kKeyOpenToTray, int64_t{1});
  Build();
  ASSERT_TRUE(gui_.tray_present);
  Then(Menu(MenuItem::QuitApp));
  Then(Click(Control::ButtonOpenLog));  // never reached
  Run();
  EXPECT_FALSE(gui_.tray_present);
  EXPECT_EQ(gui_.events.size(), 1u);
  EXPECT_EQ(gui_.dry_waits, 0);
}

TEST_F(EventLoopTest, TaskbarRestartPutsBackAnIconWithoutTooltip) {
  struct Case {
    const char* name;
    int64_t open_to_tray;
  };
  // Runs with the window shown and with it in the tray; the icon is put back either way and the
  // window's visibility is left alone.
  for (const Case& c : {Case{"shown", 0}, Case{"in the tray", 1}}) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    AppState app(fake.platform);
    app.strings.BuildDefaults();
    PrepareSettings(app.prefs);
    SaveSetting(app.prefs, kKeyOpenToTray, c.open_to_tray);
    app.run.settings = LoadSettings(app.prefs);
    FakeGui gui;
    EndWhenDry(gui);
    ASSERT_TRUE(BuildMainWindow(app, gui));
    ASSERT_EQ(gui.tray_present, c.open_to_tray == 1);
    const bool visible = gui.window_visible;
    // The trace is swapped in after the build, so its first two entries are the taskbar handler's
    // own steps; the trailing space is the add with an empty tooltip.
    Trace trace;
    gui.trace = &trace;
    gui.events = {Of(EventKind::kTaskbarCreated), Menu(MenuItem::QuitApp)};
    bool present = false;
    std::string tooltip = "?";
    gui.on_wait = [&](uint32_t, Program*) {
      if (gui.events.size() != 1) return;
      present = gui.tray_present;
      tooltip = gui.tray_tooltip;
    };
    FakeShellLinks links;
    RunEventLoop(app, gui, links);
    EXPECT_TRUE(present);
    EXPECT_EQ(tooltip, "");
    EXPECT_EQ(gui.window_visible, visible);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "gui tray remove");
    EXPECT_EQ(trace[1], "gui tray add ");
  }
}

// The close after a restart removes the tooltip-less icon and adds one with the tooltip; the last
// remove is QuitApp's.
TEST_F(EventLoopTest, CloseAfterATaskbarRestartGivesTheIconItsTooltip) {
  SaveSetting(app_.prefs, kKeyCloseToTray, int64_t{1});
  Build();
  Then(Of(EventKind::kTaskbarCreated));
  Then(Of(EventKind::kClose));
  Then(Menu(MenuItem::QuitApp), [this] {
    EXPECT_TRUE(gui_.tray_present);
    EXPECT_EQ(gui_.tray_tooltip, kTooltip);
    EXPECT_FALSE(gui_.window_visible);
  });
  Run();
  // The notification area refuses to add an icon it holds: the one without
  // a tooltip goes first.
  std::vector<std::string> tray;
  for (const std::string& e : fake_.trace) {
    // rfind with position 0 matches only entries that start with "gui tray".
    if (e.rfind("gui tray", 0) == 0) tray.push_back(e);
  }
  const std::vector<std::string> expected = {
      "gui tray remove", "gui tray add ", "gui tray remove",
      std::string("gui tray add ") + kTooltip, "gui tray remove"};
  EXPECT_EQ(tray, expected);
}

// The option clicks go through OnScheduleOption; the hour and minute typed before Create Task are
// stored padded to two digits, "7" giving "07". The /query starts are left out and each command is
// cut before " /tn".
TEST_F(EventLoopTest, TaskTabRowsReachTheTaskTool) {
  Build("D:\\Backups\\");
  Then(Click(Control::OptionWeekly));
  Then(Click(Control::OptionFriday));
  Then(Click(Control::ButtonCreateTask), [this] {
    EXPECT_EQ(gui_.GetState(Control::OptionWeekly), 1);
    EXPECT_EQ(gui_.GetState(Control::OptionFriday), 1);
    gui_.SetText(Control::HourSpin, "7");
    gui_.SetText(Control::MinuteSpin, "5");
  });
  Then(Click(Control::ButtonDeleteTask));
  Run();

  EXPECT_EQ(app_.run.schedule.kind, "Weekly");
  EXPECT_EQ(app_.run.schedule.day, "Fri");
  EXPECT_EQ(app_.run.schedule.hour, "07");
  EXPECT_EQ(app_.run.schedule.minute, "05");
  std::vector<std::string> tool;
  for (const RecordedStart& s : fake_.launcher.starts) {
    if (s.file == "schtasks" && s.parameters != "/query") {
      tool.push_back(s.parameters.substr(0, s.parameters.find(" /tn")));
    }
  }
  const std::vector<std::string> expected = {
      "/create /xml \"C:\\app\\Quillvault-task.xml\"", "/delete"};
  EXPECT_EQ(tool, expected);
}

// Each change of the spin box text arrives as an event; only a new, valid
// number is written, and at most 999.
TEST_F(EventLoopTest, KeepBackupsIsStoredWhenItsNumberChanges) {
  Build();
  const std::string fresh = SettingsBytes();
  EXPECT_EQ(fresh.find("KeepBackups"), std::string::npos);
  Then(Click(Control::KeepBackupsSpin));  // the start-up's own "0"
  Then(Click(Control::KeepBackupsSpin),
       [this, fresh] { EXPECT_EQ(SettingsBytes(), fresh); });
  Then(Click(Control::KeepBackupsSpin), [this] {
    EXPECT_EQ(Setting(kKeyKeepBackups), -1);  // nothing written yet
    gui_.SetText(Control::KeepBackupsSpin, "");
  });
  Then(Click(Control::KeepBackupsSpin), [this] {
    EXPECT_EQ(Setting(kKeyKeepBackups), -1);
    gui_.SetText(Control::KeepBackupsSpin, "12");
  });
  Then(Click(Control::KeepBackupsSpin), [this] {
    EXPECT_EQ(Setting(kKeyKeepBackups), 12);
    gui_.SetText(Control::KeepBackupsSpin, "4000");
  });
  Then(Click(Control::KeepBackupsSpin), [this] {
    EXPECT_EQ(Setting(kKeyKeepBackups), 999);
    gui_.SetText(Control::KeepBackupsSpin, "1x");
  });
  Run();
  EXPECT_EQ(Setting(kKeyKeepBackups), 999);
  EXPECT_EQ(app_.run.settings.keep_backups, 999);
}

// A scheduled run reads the number from the file: what the spin box shows
// is what is written, at most a year.
TEST_F(EventLoopTest, FullEveryIsStoredWhenItsNumberChanges) {
  // BackupRequestFor reads the stored value, so the cut to kFullEveryMax reaches a scheduled
  // backup.
  Build();
  EXPECT_EQ(gui_.GetText(Control::FullEverySpin), "0");
  Then(Click(Control::FullEverySpin), [this] {
    EXPECT_EQ(Setting(kKeyFullEvery), -1);  // the start-up's own "0"
    gui_.SetText(Control::FullEverySpin, "7");
  });
  Then(Click(Control::FullEverySpin), [this] {
    EXPECT_EQ(Setting(kKeyFullEvery), 7);
    gui_.SetText(Control::FullEverySpin, "4000");
  });
  Run();
  EXPECT_EQ(Setting(kKeyFullEvery), kFullEveryMax);
  EXPECT_EQ(BackupRequestFor(app_.run.settings, "", nullptr).full_every,
            kFullEveryMax);
}

// The folder lists the files in its own order; the chosen file decides.
TEST_F(EventLoopTest, JobsStartFromTheirButtonsAndTheMenu) {
  // profiles.ini lets both backups start their archiver. Each backup answers its two own waits
  // with the kProgramEnded pairs; each restore drops what was queued while it ran up to the kNone,
  // and with no answer queued its open dialog is cancelled.
  Build("D:\\Backups\\");
  fake_.fs.AddFile(
      "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird\\profiles.ini", "");
  app_.run.profile_folder = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";
  // The backup waits for its archiver and then for the archive's test in
  // waits of its own, and the restore drops what was queued while it ran, up
  // to the first quiet wait.
  Then(Click(Control::ButtonCreateBackup));
  Then(Of(EventKind::kProgramEnded));
  Then(Of(EventKind::kProgramEnded));
  Then(Menu(MenuItem::Backup));
  Then(Of(EventKind::kProgramEnded));
  Then(Of(EventKind::kProgramEnded));
  Then(Click(Control::ButtonRestore));
  Then(Of(EventKind::kNone));
  Then(Menu(MenuItem::Restore));
  Then(Of(EventKind::kNone));
  Run();

  int archiver_adds = 0;
  for (const RecordedStart& s : fake_.launcher.starts) {
    if (s.file == "7z.exe" && s.parameters.rfind("a ", 0) == 0) ++archiver_adds;
  }
  EXPECT_EQ(archiver_adds, 2);
  int archive_choices = 0;
  for (const FakeGui::DialogCall& call : gui_.dialog_calls) {
    if (call.kind == "open") ++archive_choices;
  }
  EXPECT_EQ(archive_choices, 2);  // cancelled: nothing restored
}

// Verify from the tray menu tests the pair's archive and the status bar
// says how many were good.
TEST_F(EventLoopTest, VerifyFromTheMenuSaysHowManyAreGood) {
  // The archive's name is built from these two variables; the one start is the archiver's test
  // command, and the status shows the verification's own reason.
  Build("D:\\Backups\\");
  fake_.env.vars["COMPUTERNAME"] = "PC";
  fake_.env.vars["USERNAME"] = "ann";
  fake_.fs.AddFile("D:\\Backups\\Quillvault_PC_ann_20250306.7z", "archive");
  Then(Menu(MenuItem::Verify));
  Then(Of(EventKind::kProgramEnded));
  Then(Of(EventKind::kNone));
  Run();
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  EXPECT_EQ(fake_.launcher.starts[0].parameters,
            "t -bso0 -bsp1 D:\\Backups\\Quillvault_PC_ann_20250306.7z");
  EXPECT_EQ(gui_.status_text, "Backups verified: 1 of 1 are good.");
  EXPECT_TRUE(gui_.menu_enabled(MenuItem::Verify));
}

// Restore Items from the tray menu asks for the archive as a restore does,
// and the menu is as it was afterwards.
TEST_F(EventLoopTest, RestoreItemsFromTheMenuAsksForAnArchive) {
  // With no answer queued the open dialog is cancelled, so nothing is started and the menu items
  // come back enabled.
  Build("D:\\Backups\\");
  Then(Menu(MenuItem::RestoreItems));
  Run();
  ASSERT_EQ(gui_.dialog_calls.size(), 1u);
  EXPECT_EQ(gui_.dialog_calls[0].kind, "open");
  EXPECT_TRUE(fake_.launcher.starts.empty());  // cancelled: nothing read
  EXPECT_TRUE(gui_.menu_enabled(MenuItem::RestoreItems));
  EXPECT_TRUE(gui_.menu_enabled(MenuItem::Restore));
}

TEST_F(EventLoopTest, DuringAJobOnlyCancelActsAndAfterItTheStatusSaysWhatWasDone) {
  Build("D:\\Backups\\");
  fake_.fs.AddFile(app_.run.profile_folder + "\\profiles.ini", "");
  fake_.env.vars["COMPUTERNAME"] = "PC";
  fake_.env.vars["USERNAME"] = "ann";
  fake_.clock.now = {2025, 3, 7, 14, 5, 9};
  // Keeps the archiver running through many polls, so the timer event arrives while the backup
  // still runs.
  fake_.launcher.scripts["7z.exe"].running_polls = 1000;
  // The add command writes the fresh archive it names.
  fake_.launcher.on_start = [this](const RecordedStart& start) {
    // Only the add command writes an archive. The archive is the second-to-last word: end is the
    // last space, begin is one past the space before it.
    if (start.parameters.rfind("a ", 0) != 0) return;
    const size_t end = start.parameters.rfind(' ');
    const size_t begin = start.parameters.rfind(' ', end - 1) + 1;
    fake_.fs.AddFile(start.parameters.substr(begin, end - begin), "7z");
  };
  std::map<Control, bool> during;
  std::string caption_during;
  bool timer_during = false;
  bool quit_during = true;
  Then(Click(Control::ButtonCreateBackup));
  // Looks at the window mid-job: inputs that were enabled are now disabled, Backup reads Cancel
  // and stays enabled, the progress timer runs and Quit is off.
  Then(Of(EventKind::kTimer), [&] {
    for (Control c : {Control::ButtonCreateBackup, Control::ButtonRestore,
                      Control::CheckClose, Control::CompressionTrackBar,
                      Control::LanguageCombo, Control::BackupLocation,
                      Control::TBPath}) {
      during[c] = gui_.at(c).enabled;
    }
    caption_during = gui_.at(Control::ButtonCreateBackup).text;
    timer_during = !gui_.timers.empty();
    quit_during = gui_.menu_enabled(MenuItem::QuitApp);
  });
  Then(Of(EventKind::kProgramEnded));
  Then(Of(EventKind::kProgramEnded));
  std::string status_after;
  bool create_task_after = true;
  // status_after is taken before this click, while the job's message still stands; the click
  // itself brings back the resting "Ready".
  Then(Click(Control::CheckStayOnTop), [&] {
    status_after = gui_.status_text;
    create_task_after = gui_.at(Control::ButtonCreateTask).enabled;
  });
  Run();

  EXPECT_EQ(during, (std::map<Control, bool>{
                        {Control::ButtonCreateBackup, true},
                        {Control::ButtonRestore, false},
                        {Control::CheckClose, false},
                        {Control::CompressionTrackBar, false},
                        {Control::LanguageCombo, false},
                        {Control::BackupLocation, false},
                        {Control::TBPath, true}}));  // a label stays as it is
  EXPECT_EQ(caption_during, "Cancel");
  EXPECT_TRUE(timer_during);
  EXPECT_FALSE(quit_during);
  // Afterwards: as before the job, with the timer stopped, until the next
  // action the status says what was saved.
  EXPECT_EQ(gui_.at(Control::ButtonCreateBackup).text, "Backup");
  EXPECT_TRUE(gui_.at(Control::ButtonRestore).enabled);
  EXPECT_TRUE(gui_.at(Control::CheckClose).enabled);
  // Create Task was disabled before the job, so RunJob did not list it and does not enable it
  // afterwards.
  EXPECT_FALSE(create_task_after);  // disabled before the job, and after it
  EXPECT_TRUE(gui_.timers.empty());
  EXPECT_TRUE(gui_.menu_enabled(MenuItem::QuitApp));
  EXPECT_EQ(gui_.taskbar_progress, -1);
  EXPECT_EQ(status_after, "Backup saved: Quillvault_PC_ann_20250307.7z");
  EXPECT_EQ(gui_.status_text, "Ready");
  EXPECT_TRUE(gui_.notifications.empty());  // the window was shown
}

// The window is hidden, so RunJob's ending message also goes out as a tray notification.
TEST_F(EventLoopTest, AJobEndedInTheTrayIsNotified) {
  Build("D:\\Backups\\");
  gui_.window_visible = false;
  gui_.tray_present = true;
  // No profiles.ini: the backup is refused.
  Then(Menu(MenuItem::Backup));
  Then(Menu(MenuItem::QuitApp));
  Run();
  ASSERT_EQ(gui_.notifications.size(), 1u);
  EXPECT_EQ(gui_.notifications[0].rfind("Quillvault: ", 0), 0u);
  EXPECT_NE(gui_.notifications[0].find("profiles.ini"), std::string::npos)
      << gui_.notifications[0];
}

// What the start-up finished of a cut-off restore is said once, by the
// status bar, until the next action.
TEST_F(EventLoopTest, AStartUpNoticeIsSaidOnceUntilTheNextAction) {
  // RunEventLoop shows the notice and marks it like a job's status, so the first click replaces
  // it; it appears once in the status history and run.notice is cleared.
  Build("D:\\Backups\\");
  const std::string notice = "A restore cut off before it ended was undone.";
  app_.run.notice = notice;
  std::string before_click;
  Then(Click(Control::CheckStayOnTop),
       [&] { before_click = gui_.status_text; });
  Then(Click(Control::CheckStayOnTop));
  Run();
  EXPECT_EQ(before_click, notice);
  EXPECT_NE(gui_.status_text, notice);
  EXPECT_EQ(std::count(gui_.status_history.begin(),
                       gui_.status_history.end(), notice),
            1);
  EXPECT_TRUE(app_.run.notice.empty());
}

// The list shows the files by their own names; a choice is stored by its
// place in the list and the status bar says when it takes effect, until the
// next action.
TEST_F(EventLoopTest, LanguageChoiceIsStoredAndSaysWhenItTakesEffect) {
  // A file without a LanguageName is listed by its file name. Choosing place 2, "Russkij", stores
  // 3; the MainPanel click then resets the status to "Ready".
  fake_.fs.AddFile("C:\\app\\Lang\\russian.lng",
                   "[Names]\r\nLanguageName = Russkij\r\n");
  fake_.fs.AddFile("C:\\app\\Lang\\german.lng", "");
  Build();
  ASSERT_EQ(gui_.at(Control::LanguageCombo).items,
            (std::vector<std::string>{"Select Language:", "german.lng",
                                      "Russkij"}));
  std::string said;
  Then(Click(Control::LanguageCombo),
       [this] { gui_.SetState(Control::LanguageCombo, 2); });
  Then(Click(Control::MainPanel), [&] { said = gui_.status_text; });
  Run();
  EXPECT_EQ(Setting(kKeyLanguage), 3);
  EXPECT_EQ(said, "Russkij will be used from the next start.");
  EXPECT_EQ(gui_.status_text, "Ready");
}

// The prompt stores nothing and says nothing.
TEST_F(EventLoopTest, LanguagePromptChangesNothing) {
  // Place 0 is the "Select Language:" prompt: the file keeps its bytes and the status stays as it
  // was.
  fake_.fs.AddFile("C:\\app\\Lang\\german.lng", "");
  Build();
  const std::string settings = SettingsBytes();
  Then(Click(Control::LanguageCombo),
       [this] { gui_.SetState(Control::LanguageCombo, 0); });
  Run();
  EXPECT_EQ(SettingsBytes(), settings);
  EXPECT_EQ(gui_.status_text, "Ready");
}

// Both Open entries start explorer with the quoted folder. With no log the log button warns in a
// box, and after the shortcut is made its button is disabled.
TEST_F(EventLoopTest, DesktopServicesFromTheirButtonsAndTheMenu) {
  Build("D:\\My Backups\\");
  Then(Click(Control::ButtonOpenLocation));
  Then(Menu(MenuItem::OpenFolder));
  Then(Click(Control::ButtonTaskScheduler));
  Then(Click(Control::ButtonOpenLog));
  Then(Click(Control::ButtonDesktopShortcut));
  Run();

  std::vector<std::string> started;
  for (const RecordedStart& s : fake_.launcher.starts) {
    started.push_back(s.file + " " + s.parameters);
  }
  const std::vector<std::string> expected = {"explorer \"D:\\My Backups\\\"",
                                             "explorer \"D:\\My Backups\\\"",
                                             "taskschd.msc "};
  EXPECT_EQ(started, expected);
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);  // no log yet
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_TRUE(fake_.fs.HasFile(fake_.env.desktop + "\\Quillvault.lnk"));
  EXPECT_FALSE(gui_.at(Control::ButtonDesktopShortcut).enabled);
}

// trace_sizes[0] is taken before the first idle event, so any step one of these events caused
// would show up as a larger later size.
TEST_F(EventLoopTest, OtherControlsAndEventsDoNothing) {
  Build("D:\\Backups\\");
  const Event idle[] = {
      Click(Control::MainPanel),
      Click(Control::ProfilePathField),
      Click(Control::BackupPathField),
      Click(Control::HourSpin),
      Click(Control::MinuteSpin),
      Click(Control::TBPath),
      Click(Control::TextCompress),
      Click(Control::TaskFrame),
      Click(Control::MainStatusBar),
      Of(EventKind::kTimer),
      Of(EventKind::kNone),
      Of(EventKind::kProgramEnded),
  };
  const std::string settings = SettingsBytes();
  std::vector<size_t> trace_sizes;
  for (const Event& e : idle) {
    Then(e, [&] { trace_sizes.push_back(fake_.trace.size()); });
  }
  Then(Menu(MenuItem::QuitApp),
       [&] { trace_sizes.push_back(fake_.trace.size()); });
  Run();

  ASSERT_EQ(trace_sizes.size(), std::size(idle) + 1);
  // Every later size must equal the first: no idle event and no following rule pass added a trace
  // entry.
  for (size_t i = 1; i < trace_sizes.size(); ++i) {
    EXPECT_EQ(trace_sizes[i], trace_sizes[0]) << i;
  }
  EXPECT_EQ(SettingsBytes(), settings);
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_TRUE(gui_.dialog_calls.empty());
  EXPECT_TRUE(gui_.window_visible);
  EXPECT_EQ(gui_.popups_shown, 0);
}

// The shortcut's path already exists, so its button starts disabled. The window is painted before
// the task tool's query, and the two waits are the timer's and the dry close's, both without a
// limit.
TEST(WindowShellTest, ChecksTheShortcutAndWaitsWithoutALimit) {
  FakePlatform fake;
  fake.env.vars["USERPROFILE"] = "C:\\Users\\ann";
  fake.fs.AddFolder(fake.env.desktop + "\\Quillvault.lnk");
  AppState app(fake.platform);
  app.strings.BuildDefaults();
  PrepareSettings(app.prefs);
  app.run.settings = LoadSettings(app.prefs);
  FakeGui gui;
  gui.trace = &fake.trace;
  EndWhenDry(gui);
  FakeShellLinks links;
  gui.events = {Of(EventKind::kTimer)};
  WindowShell shell(gui, links);
  shell.Run(app);
  EXPECT_FALSE(gui.at(Control::ButtonDesktopShortcut).enabled);
  // Painted before the task tool is asked about the task.
  const std::vector<std::string>& steps = fake.trace;
  const auto paint = std::find(steps.begin(), steps.end(), "gui paint");
  const auto query = std::find(steps.begin(), steps.end(), "start schtasks /query");
  ASSERT_NE(paint, steps.end());
  ASSERT_NE(query, steps.end());
  EXPECT_LT(paint - steps.begin(), query - steps.begin());
  EXPECT_EQ(gui.wait_timeouts,
            (std::vector<uint32_t>{kWaitForever, kWaitForever}));
}

}  // namespace
}  // namespace qv
