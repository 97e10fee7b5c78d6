// The task tab of the real quillvault.exe under Wine, driven with real clicks:
// the stand-in task tool sits beside the program, where the program's
// launcher finds it first, and records what it is asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/gui.h"
#include "ui/window_layout.h"
#include "ui_driver.h"

namespace qv::ui {
namespace {

using e2e::BuildPath;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class TaskUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeDpiAware(); }

  void SetUp() override {
    root_ = e2e::MakeTempFolder("task-ui");
    home_ = root_ + "\\home";
    ASSERT_TRUE(e2e::MakeFolders(home_ + "\\AppData\\Roaming\\Thunderbird"));
    UseFolder(root_ + "\\app");
  }
  void TearDown() override {
    End();
    e2e::RemoveTree(root_);
  }

  // The program, the stand-in tool and an English Settings file with a
  // Backup folder, in `folder`.
  void UseFolder(const std::string& folder) {
    work_ = folder;
    ASSERT_TRUE(e2e::MakeFolders(work_ + "\\Lang"));
    ASSERT_TRUE(
        CopyFileW(e2e::W(BuildPath(QV_BIN_DIR "/quillvault.exe")).c_str(),
                  e2e::W(work_ + "\\quillvault.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(e2e::W(BuildPath(QV_FAKE_SCHTASKS)).c_str(),
                          e2e::W(work_ + "\\schtasks.exe").c_str(), FALSE));
    ASSERT_TRUE(e2e::WriteBytes(work_ + "\\quillvault.prefs",
                                "\xEF\xBB\xBF\r\nBkUpDir = " + root_ +
                                    "\\backups\\\r\nLanguage = 1\r\n"));
  }

  void Launch() {
    app_ = std::make_unique<AppUnderTest>();
    ASSERT_TRUE(app_->Start(work_ + "\\quillvault.exe", work_,
                            {{"USERPROFILE", home_}}));
    ASSERT_TRUE(app_->WaitForWindow());
    app_->WaitUntilIdle();
    app_->ShowTab(2);
  }
  void End() {
    if (app_ == nullptr) return;
    EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
    app_.reset();
  }

  ControlView View(Control c) const { return app_->View(ControlId(c)); }
  void Click(Control c) {
    ASSERT_TRUE(ClickControl(app_->Find(ControlId(c))));
    app_->Sync();
  }
  void SetSpins(const char* hour, const char* minute) {
    SendMessageW(app_->Find(ControlId(Control::HourSpin)), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(e2e::W(hour).c_str()));
    SendMessageW(app_->Find(ControlId(Control::MinuteSpin)), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(e2e::W(minute).c_str()));
  }
  // Waits until the tool has been asked `count` times in all.
  bool WaitForCalls(size_t count) {
    return WaitFor([&] { return Calls().size() >= count; }, 20000);
  }
  std::vector<std::string> Calls() const {
    std::string text;
    e2e::ReadBytes(work_ + "\\schtasks.calls", &text);
    return Lines(text);
  }
  // The definition the tool accepted last, and one element's text in it.
  std::string Definition() const {
    std::string text;
    e2e::ReadBytes(work_ + "\\schtasks.definition", &text);
    return text;
  }
  static std::string ElementText(const std::string& xml,
                                 const std::string& name) {
    const std::string open = "<" + name + ">";
    const size_t from = xml.find(open);
    if (from == std::string::npos) return "(no " + name + ")";
    const size_t start = from + open.size();
    return xml.substr(start, xml.find("</" + name + ">", start) - start);
  }
  // The definition file named in a create call, which must be gone again.
  static std::string FileOf(const std::string& call) {
    const size_t from = call.find('"') + 1;
    return call.substr(from, call.find('"', from) - from);
  }
  std::string Log() const { return e2e::LogText(work_ + "\\Backup.log"); }
  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(app_->main_window(), nullptr),
                     &info);
    return info.hwndFocus;
  }

  void ExpectTaskPresentState() {
    for (OptionGroup group : {OptionGroup::kFrequency, OptionGroup::kWeekday,
                              OptionGroup::kWeekOfMonth}) {
      for (Control c : OptionGroupMembers(group)) {
        EXPECT_FALSE(View(c).enabled) << static_cast<int>(c);
      }
    }
    for (Control c :
         {Control::HourSpin, Control::TimeSeparator, Control::MinuteSpin,
          Control::ValidTime, Control::ButtonCreateTask}) {
      EXPECT_FALSE(View(c).enabled) << static_cast<int>(c);
    }
    EXPECT_FALSE(View(Control::TextMonth).visible);
    EXPECT_TRUE(View(Control::ButtonDeleteTask).visible);
    EXPECT_TRUE(View(Control::ButtonTaskScheduler).enabled);
  }

  // Creates a daily task at 7:05 through the window.
  void CreateDaily() {
    Click(Control::OptionDaily);
    // Input reaches the program a moment after the click returns.
    ASSERT_TRUE(
        WaitFor([&] { return View(Control::ButtonCreateTask).enabled; }));
    SetSpins("7", "5");
    const size_t before = Calls().size();
    Click(Control::ButtonCreateTask);
    ASSERT_TRUE(WaitForCalls(before + 2));  // create, then the query
    ASSERT_TRUE(
        WaitFor([&] { return View(Control::ButtonDeleteTask).visible; }));
  }

  std::string root_, home_, work_;
  std::unique_ptr<AppUnderTest> app_;
};

TEST_F(TaskUiTest, DailyTaskAtSevenFiveThenRestartThenRemove) {
  Launch();
  EXPECT_EQ(Calls(), std::vector<std::string>{"/query"});
  EXPECT_FALSE(View(Control::ButtonCreateTask).enabled);
  EXPECT_FALSE(View(Control::ButtonDeleteTask).visible);

  CreateDaily();
  const std::string create = Calls().at(1);
  EXPECT_EQ(create.rfind("/create /xml \"", 0), 0u) << create;
  EXPECT_NE(create.find("\\Quillvault-task.xml\" /tn Quillvault"),
            std::string::npos)
      << create;
  EXPECT_FALSE(e2e::Exists(FileOf(create))) << create;
  const std::string definition = Definition();
  EXPECT_EQ(ElementText(definition, "Command"), work_ + "\\Quillvault.exe");
  EXPECT_EQ(ElementText(definition, "WorkingDirectory"), work_);
  EXPECT_EQ(ElementText(definition, "StartWhenAvailable"), "true");
  EXPECT_EQ(Log().rfind("Scheduled task successfully created. ", 0), 0u)
      << Log();
  EXPECT_TRUE(app_->AnswerBoxes().empty());
  ExpectTaskPresentState();
  End();

  // A new start finds the task.
  Launch();
  ExpectTaskPresentState();

  Click(Control::ButtonDeleteTask);
  ASSERT_TRUE(
      WaitFor([&] { return !View(Control::ButtonDeleteTask).visible; }, 20000));
  const std::vector<std::string> calls = Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "/delete /tn Quillvault /f");
  for (Control c : OptionGroupMembers(OptionGroup::kFrequency)) {
    EXPECT_TRUE(View(c).enabled) << static_cast<int>(c);
  }
  EXPECT_TRUE(View(Control::ButtonCreateTask).enabled);
  EXPECT_FALSE(View(Control::OptionMonday).enabled);
  EXPECT_FALSE(View(Control::HourSpin).enabled);
  EXPECT_EQ(Focus(), app_->Find(ControlId(Control::OptionDaily)));
}

TEST_F(TaskUiTest, RemoveThenCreateWithoutAFrequencyFails) {
  Launch();
  CreateDaily();
  End();
  Launch();
  Click(Control::ButtonDeleteTask);
  ASSERT_TRUE(
      WaitFor([&] { return View(Control::ButtonCreateTask).enabled; }, 20000));
  const size_t before = Calls().size();
  Click(Control::ButtonCreateTask);
  const std::vector<e2e::SeenBox> boxes = app_->WaitAndAnswerBoxes(IDOK, 20000);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(boxes[0].text, "Scheduled task not created.");
  // No frequency was clicked in this run: no task is asked for, and the
  // existence test alone follows.
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()),
            std::vector<std::string>{"/query"});
  EXPECT_NE(Log().find("\r\nScheduled task not created. "), std::string::npos)
      << Log();
  EXPECT_FALSE(View(Control::ButtonDeleteTask).visible);
  EXPECT_TRUE(View(Control::ButtonCreateTask).enabled);
}

TEST_F(TaskUiTest, AFolderWithABlankIsQuotedInTheTask) {
  UseFolder(root_ + "\\Program Files\\Quillvault");
  Launch();
  CreateDaily();
  const std::string definition = Definition();
  EXPECT_EQ(ElementText(definition, "Command"),
            "&quot;" + work_ + "\\Quillvault.exe&quot;");
  EXPECT_EQ(ElementText(definition, "WorkingDirectory"), work_);
  ExpectTaskPresentState();
}

}  // namespace
}  // namespace qv::ui
