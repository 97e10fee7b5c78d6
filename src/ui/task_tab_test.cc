#include "ui/task_tab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "schedule/task.h"
#include "schedule/task_listing_test.h"
#include "ui/main_window.h"
#include "ui/window_layout.h"

namespace qv {
namespace {

// The task tab on the recording window, with a small model of the task tool:
// "/create" makes a listed task unless `refuse_create` and keeps the
// definition file as it found it, "/delete" removes it unless
// `refuse_delete`.
class TaskTabTest : public ::testing::Test {
 protected:
  TaskTabTest() : app_(fake_.platform) {
    app_.strings.BuildDefaults();
    app_.run.settings.bkupdir = "D:\\Backups\\";
    fake_.fs.AddFolder("C:\\app\\Lang");
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "schtasks") return;
      calls_.push_back(start.parameters);
      const std::string& args = start.parameters;
      if (args.rfind("/create /xml ", 0) == 0) {
        definitions_.push_back(
            fake_.fs.Content("C:\\app\\Quillvault-task.xml"));
        if (!refuse_create)
          tasks_.push_back(args.substr(args.find(" /tn ") + 5));
      } else if (args.rfind("/delete /tn ", 0) == 0 && !refuse_delete) {
        const std::string name = args.substr(12, args.size() - 12 - 3);
        std::erase(tasks_, name);
      }
      std::vector<std::string> rows;
      for (const std::string& t : tasks_) rows.push_back(t + "   N/A   Ready");
      fake_.launcher.scripts["schtasks"].output = Listing(rows);
    };
    EXPECT_TRUE(BuildMainWindow(app_, gui_));
  }

  void Click(Control option) { OnScheduleOption(app_, gui_, option); }
  void PressCreate(const std::string& hour, const std::string& minute) {
    gui_.SetText(Control::HourSpin, hour);
    gui_.SetText(Control::MinuteSpin, minute);
    OnCreateTask(app_, gui_);
  }
  bool Enabled(Control c) { return gui_.at(c).enabled; }
  bool Visible(Control c) { return gui_.at(c).visible; }
  bool AllEnabled(OptionGroup group, bool enabled) {
    const auto members = OptionGroupMembers(group);
    return std::all_of(members.begin(), members.end(),
                       [&](Control c) { return Enabled(c) == enabled; });
  }
  std::string Log() { return fake_.fs.Text("C:\\app\\Backup.log"); }

  void ExpectTaskPresentState() {
    EXPECT_TRUE(AllEnabled(OptionGroup::kFrequency, false));
    EXPECT_TRUE(AllEnabled(OptionGroup::kWeekday, false));
    EXPECT_TRUE(AllEnabled(OptionGroup::kWeekOfMonth, false));
    for (Control c :
         {Control::HourSpin, Control::TimeSeparator, Control::MinuteSpin,
          Control::ValidTime, Control::ButtonCreateTask}) {
      EXPECT_FALSE(Enabled(c)) << static_cast<int>(c);
    }
    EXPECT_FALSE(Visible(Control::TextMonth));
    EXPECT_TRUE(Visible(Control::ButtonDeleteTask));
    EXPECT_TRUE(Enabled(Control::ButtonTaskScheduler));
    EXPECT_TRUE(Visible(Control::ButtonTaskScheduler));
    EXPECT_TRUE(Enabled(Control::TaskFrame));
  }

  struct TabState {
    std::vector<bool> enabled, visible;
    bool operator==(const TabState&) const = default;
  };
  TabState Snapshot() {
    TabState s;
    for (const FakeControl& c : gui_.controls) {
      s.enabled.push_back(c.enabled);
      s.visible.push_back(c.visible);
    }
    return s;
  }

  FakePlatform fake_;
  AppState app_;
  FakeGui gui_;
  std::vector<std::string> calls_;
  std::vector<std::string> tasks_;
  std::vector<std::string> definitions_;  // UTF-16 bytes
  bool refuse_create = false;
  bool refuse_delete = false;
};

TEST_F(TaskTabTest, OptionsStoreFixedTokensAndOnlyTheirGroupReplacesThem) {
  const std::pair<Control, const char*> days[] = {
      {Control::OptionSunday, "Sun"},   {Control::OptionMonday, "Mon"},
      {Control::OptionTuesday, "Tue"},  {Control::OptionWednesday, "Wed"},
      {Control::OptionThursday, "Thu"}, {Control::OptionFriday, "Fri"},
      {Control::OptionSaturday, "Sat"}};
  const std::pair<Control, const char*> ordinals[] = {
      {Control::OptionFirst, "First"}, {Control::OptionSecond, "Second"},
      {Control::OptionThird, "Third"}, {Control::OptionFourth, "Fourth"},
      {Control::OptionLast, "Last"},   {Control::OptionLastDay, "LastDay"}};
  const std::pair<Control, const char*> kinds[] = {
      {Control::OptionDaily, "Daily"},
      {Control::OptionWeekly, "Weekly"},
      {Control::OptionMonthly, "Monthly"}};
  for (const auto& [option, token] : days) {
    Click(option);
    EXPECT_EQ(app_.run.schedule.day, token);
  }
  for (const auto& [option, token] : ordinals) {
    Click(option);
    EXPECT_EQ(app_.run.schedule.ordinal, token);
  }
  for (const auto& [option, token] : kinds) {
    Click(option);
    EXPECT_EQ(app_.run.schedule.kind, token);
  }
  // Clicks in the other groups left the last day and ordinal standing,
  // and their buttons checked.
  EXPECT_EQ(app_.run.schedule.day, "Sat");
  EXPECT_EQ(app_.run.schedule.ordinal, "LastDay");
  for (OptionGroup group : {OptionGroup::kFrequency, OptionGroup::kWeekday,
                            OptionGroup::kWeekOfMonth}) {
    for (Control c : OptionGroupMembers(group)) {
      const bool last = c == Control::OptionMonthly ||
                        c == Control::OptionSaturday ||
                        c == Control::OptionLastDay;
      EXPECT_EQ(gui_.GetState(c), last ? 1 : 0) << static_cast<int>(c);
    }
  }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TaskTabTest, FrequencyClicksSetTheControlStates) {
  CheckTaskAtStartup(app_, gui_);
  EXPECT_FALSE(Enabled(Control::ButtonCreateTask));
  EXPECT_FALSE(Visible(Control::ButtonDeleteTask));
  EXPECT_TRUE(AllEnabled(OptionGroup::kFrequency, true));
  struct Step {
    Control click;
    bool weekdays, weeks_of_month, text_month;
  } steps[] = {
      {Control::OptionMonthly, true, true, true},
      {Control::OptionWeekly, true, false, false},
      {Control::OptionDaily, false, false, false},
      {Control::OptionMonthly, true, true, true},
      {Control::OptionDaily, false, false, false},
  };
  for (const Step& s : steps) {
    Click(s.click);
    const int id = static_cast<int>(s.click);
    EXPECT_TRUE(AllEnabled(OptionGroup::kWeekday, s.weekdays)) << id;
    EXPECT_TRUE(AllEnabled(OptionGroup::kWeekOfMonth, s.weeks_of_month)) << id;
    EXPECT_TRUE(Enabled(Control::ButtonCreateTask)) << id;
    EXPECT_EQ(Visible(Control::TextMonth), s.text_month) << id;
  }
  // A weekday or week-of-month click changes no control.
  const TabState before = Snapshot();
  Click(Control::OptionTuesday);
  Click(Control::OptionThird);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(TaskTabTest, CreateRunsTheToolWaitsAndEntersTheTaskPresentState) {
  CheckTaskAtStartup(app_, gui_);
  Click(Control::OptionDaily);
  fake_.launcher.starts.clear();
  fake_.system.next_task_run = LocalTime{2026, 12, 14, 7, 5, 0};
  PressCreate("7", "5");
  EXPECT_EQ(gui_.GetText(Control::BackupStanding),
            "Next scheduled backup: 2026-12-14 07:05");

  ASSERT_EQ(fake_.launcher.starts.size(), 2u);
  const RecordedStart& create = fake_.launcher.starts[0];
  EXPECT_EQ(create.file, "schtasks");
  EXPECT_EQ(create.parameters,
            "/create /xml \"C:\\app\\Quillvault-task.xml\" /tn Quillvault");
  EXPECT_EQ(create.folder, "");
  EXPECT_TRUE(create.options.wait);
  EXPECT_FALSE(create.options.hidden);
  // The definition of the padded time, made from the current directory;
  // its file is gone again.
  ASSERT_EQ(definitions_.size(), 1u);
  const std::string definition = Ascii(definitions_[0]);
  EXPECT_NE(definition.find("<StartBoundary>2025-03-08T07:05:00<"),
            std::string::npos);
  EXPECT_NE(definition.find("<ScheduleByDay>"), std::string::npos);
  EXPECT_NE(definition.find("<Command>C:\\app\\Quillvault.exe</Command>"),
            std::string::npos);
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Quillvault-task.xml"));
  EXPECT_EQ(fake_.launcher.starts[1].parameters, "/query");
  EXPECT_EQ(Log().rfind("Scheduled task successfully created. ", 0), 0u)
      << Log();
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  ExpectTaskPresentState();
}

TEST_F(TaskTabTest, CreateWithAMonthlyChoiceHidesTextMonthOnSuccess) {
  Click(Control::OptionMonthly);
  Click(Control::OptionSunday);
  Click(Control::OptionFirst);
  EXPECT_TRUE(Visible(Control::TextMonth));
  PressCreate("12", "0");
  ASSERT_EQ(definitions_.size(), 1u);
  const std::string definition = Ascii(definitions_[0]);
  EXPECT_NE(definition.find("<StartBoundary>2025-03-08T12:00:00<"),
            std::string::npos);
  EXPECT_NE(definition.find("<Week>1</Week>"), std::string::npos);
  EXPECT_NE(definition.find("<Sunday />"), std::string::npos);
  ExpectTaskPresentState();
}

TEST_F(TaskTabTest, RefusedCreateLogsTaskFailShowsAPlainBoxAndKeepsControls) {
  Click(Control::OptionWeekly);
  Click(Control::OptionMonday);
  refuse_create = true;
  const TabState before = Snapshot();
  PressCreate("7", "5");
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(definitions_.size(), 1u);
  EXPECT_EQ(Log().rfind("Scheduled task not created. ", 0), 0u) << Log();
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(fake_.dialogs.boxes[0].text, "Scheduled task not created.");
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kNone);
  EXPECT_EQ(fake_.dialogs.boxes[0].buttons, BoxButtons::kOk);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(TaskTabTest, NoBackupFolderShowsNoPathAndRunsNothing) {
  app_.run.settings.bkupdir.clear();
  Click(Control::OptionDaily);
  PressCreate("7", "5");
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Backup.log"));
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(fake_.dialogs.boxes[0].text, "No backup path defined.");
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kError);
}

TEST_F(TaskTabTest, LifecycleFromATaskPresentAtStartUp) {
  tasks_ = {"Quillvault"};
  fake_.launcher.scripts["schtasks"].output =
      Listing({"Quillvault   N/A   Ready"});
  fake_.system.next_task_run = LocalTime{2026, 12, 15, 3, 0, 0};
  EXPECT_EQ(gui_.GetText(Control::BackupStanding), "");
  CheckTaskAtStartup(app_, gui_);
  ExpectTaskPresentState();
  EXPECT_EQ(calls_, std::vector<std::string>{"/query"});
  // The Main tab says when the scheduler starts the task next.
  EXPECT_EQ(fake_.system.asked_next_runs, std::vector<std::string>{"Quillvault"});
  EXPECT_EQ(gui_.GetText(Control::BackupStanding),
            "Next scheduled backup: 2026-12-15 03:00");

  OnDeleteTask(app_, gui_);
  EXPECT_EQ(calls_, (std::vector<std::string>{
                        "/query", "/delete /tn Quillvault /f", "/query"}));
  EXPECT_EQ(gui_.GetText(Control::BackupStanding), "");
  EXPECT_EQ(fake_.system.asked_next_runs.size(), 1u) << "no task to ask for";
  EXPECT_TRUE(fake_.launcher.starts[1].options.wait);
  EXPECT_TRUE(AllEnabled(OptionGroup::kFrequency, true));
  EXPECT_TRUE(Enabled(Control::ButtonCreateTask));
  EXPECT_FALSE(Visible(Control::ButtonDeleteTask));
  EXPECT_EQ(gui_.focus, Control::OptionDaily);
  // Only the frequency options and the button come back.
  EXPECT_TRUE(AllEnabled(OptionGroup::kWeekday, false));
  EXPECT_TRUE(AllEnabled(OptionGroup::kWeekOfMonth, false));
  for (Control c : {Control::HourSpin, Control::TimeSeparator,
                    Control::MinuteSpin, Control::ValidTime}) {
    EXPECT_FALSE(Enabled(c)) << static_cast<int>(c);
  }
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Backup.log"));

  // Create without a frequency click: the kind is empty, which names no
  // task, so the tool is not asked to make one and the task is not found.
  PressCreate("7", "5");
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"/query", "/delete /tn Quillvault /f",
                                      "/query", "/query"}));
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Quillvault-task.xml"));
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].text, "Scheduled task not created.");
  EXPECT_EQ(Log().rfind("Scheduled task not created. ", 0), 0u) << Log();
}

TEST_F(TaskTabTest, RemoveThatLeavesTheTaskChangesNothing) {
  tasks_ = {"Quillvault"};
  fake_.launcher.scripts["schtasks"].output =
      Listing({"Quillvault   N/A   Ready"});
  CheckTaskAtStartup(app_, gui_);
  refuse_delete = true;
  const TabState before = Snapshot();
  OnDeleteTask(app_, gui_);
  EXPECT_EQ(calls_.size(), 3u);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(gui_.focus, Control::kCount);
  EXPECT_TRUE(fake_.dialogs.boxes.empty());
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Backup.log"));
}

TEST_F(TaskTabTest, TheTaskNameIsLookedUpForEveryCall) {
  fake_.fs.AddFile("C:\\app\\Lang\\german.lng",
                   "\xEF\xBB\xBF\r\n[TaskWindow]\r\nTaskName = Sicherung\r\n");
  app_.strings.LoadLanguage("Lang\\german.lng", app_.prefs);
  Click(Control::OptionDaily);
  PressCreate("7", "5");
  ASSERT_EQ(tasks_, std::vector<std::string>{"Sicherung"});
  ExpectTaskPresentState();
  // With the name changed, removal asks for the new name, and the task
  // under the old one is no longer seen.
  app_.strings.BuildDefaults();
  OnDeleteTask(app_, gui_);
  EXPECT_EQ(calls_[2], "/delete /tn Quillvault /f");
  EXPECT_EQ(tasks_, std::vector<std::string>{"Sicherung"});
  EXPECT_FALSE(Visible(Control::ButtonDeleteTask));
}

}  // namespace
}  // namespace qv
