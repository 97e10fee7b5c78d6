// The event loop through the real window under Wine: real clicks and keys on
// the X display, and after each the Settings file, the window, the tray icon,
// the desktop shortcut and the programs the loop starts, read from outside.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which they build on.
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/gui.h"
#include "platform/win32/win32_util.h"
#include "ui_driver.h"

namespace qv::ui {
namespace {

using e2e::BuildPath;

// The value of one key line "Key = value" of a Settings file; "?" when the
// key is missing.
std::string ValueOf(const std::string& file, const std::string& key) {
  const std::string head = "\n" + key + " = ";
  const size_t at = file.find(head);
  if (at == std::string::npos) return "?";
  const size_t from = at + head.size();
  return file.substr(from, file.find("\r\n", from) - from);
}

int Id(Control c) { return ControlId(c); }

class LoopUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeDpiAware(); }

  void SetUp() override {
    work_ = e2e::MakeTempFolder("loop ui");
    home_ = e2e::MakeTempFolder("loop-home");
    ASSERT_TRUE(e2e::MakeFolders(home_ + "\\AppData\\Roaming\\Thunderbird"));
    ASSERT_TRUE(e2e::MakeFolders(home_ + "\\Desktop"));
    ASSERT_TRUE(e2e::MakeFolders(work_ + "\\Lang"));
    std::string bytes;
    ASSERT_TRUE(
        e2e::ReadBytes(BuildPath(QV_SOURCE_DIR "/lang/german.lng"), &bytes));
    ASSERT_TRUE(e2e::WriteBytes(work_ + "\\Lang\\german.lng", bytes));
    // The program lies in its working folder, as the shortcut assumes.
    ASSERT_TRUE(
        e2e::ReadBytes(BuildPath(QV_BIN_DIR "/quillvault.exe"), &bytes));
    ASSERT_TRUE(e2e::WriteBytes(Program(), bytes));
  }
  void TearDown() override {
    if (app_ != nullptr) {
      EndChildren();
      if (running()) {
        EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
      }
    }
    app_.reset();
    if (process_ != nullptr) CloseHandle(process_);
    e2e::RemoveTree(work_);
    e2e::RemoveTree(home_);
  }

  std::string Program() const { return work_ + "\\quillvault.exe"; }

  void Launch(const std::map<std::string, std::string>& settings = {}) {
    ASSERT_TRUE(
        e2e::WriteBytes(work_ + "\\quillvault.prefs", e2e::FullSettings(settings)));
    app_ = std::make_unique<AppUnderTest>();
    ASSERT_TRUE(app_->Start(Program(), work_, {{"USERPROFILE", home_}}));
    ASSERT_TRUE(app_->WaitForWindow());
    app_->WaitUntilIdle();
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                           FALSE, app_->process_id());
    ASSERT_NE(process_, nullptr);
  }
  bool running() const {
    return process_ != nullptr &&
           WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  // Waits for the program to end on its own; its exit code, 999 if not.
  DWORD ExitCode(DWORD timeout_ms = 20000) {
    if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return 999;
    DWORD code = 999;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  std::string Setting(const std::string& key) const {
    std::string bytes;
    e2e::ReadBytes(work_ + "\\quillvault.prefs", &bytes);
    return ValueOf(bytes, key);
  }
  bool SettingBecomes(const std::string& key, const std::string& value) {
    return WaitFor([&] { return Setting(key) == value; });
  }
  // Alt+F4 to the window, which gets the keyboard first: with no window
  // manager on the display, nothing else gives it.
  static void CloseWithKeys() {
    ASSERT_TRUE(Xdotool(
        "search --onlyvisible --name ^Quillvault$ windowfocus --sync key "
        "alt+F4"));
  }
  void Click(Control c) {
    ASSERT_TRUE(ClickControl(app_->Find(Id(c))));
    app_->Sync();
  }

  // Waits for the program's boxes, answers them with OK and waits until
  // they are gone. Empty when none came.
  std::vector<e2e::SeenBox> AnswerTheBoxes() {
    const std::vector<e2e::SeenBox> boxes = app_->WaitAndAnswerBoxes();
    if (!boxes.empty()) {
      EXPECT_TRUE(WaitFor([&] { return app_->AnswerBoxes().empty(); }));
    }
    return boxes;
  }

  // Ends what the program started (the log's viewer), by process id.
  void EndChildren() {
    e2e::EndProcesses(e2e::ChildrenOf(app_->process_id()), 0, 0);
  }

  std::string work_;
  std::string home_;
  std::unique_ptr<AppUnderTest> app_;
  HANDLE process_ = nullptr;
};

// The libraries of single actions are not loaded by the start; the first
// password then protects itself, which loads the data protection library.
TEST_F(LoopUiTest, StartLoadsNoLibraryOfASingleActionAndTheFirstPasswordWorks) {
  Launch();
  auto loaded = [&](const std::string& dll) {
    const std::vector<std::string> modules = app_->LoadedModules();
    return std::find(modules.begin(), modules.end(), dll) != modules.end();
  };
  ASSERT_TRUE(loaded("user32.dll")) << "the module list is read";
  for (const char* dll : {"comdlg32.dll", "crypt32.dll", "oleaut32.dll"}) {
    EXPECT_FALSE(loaded(dll)) << dll;
  }
  app_->ShowTab(1);
  Click(Control::ButtonSetPassword);
  std::vector<std::string> texts;
  const HWND dialog = app_->WaitForDialog(&texts);
  ASSERT_NE(dialog, nullptr);
  // The dialog's two fields (password and confirmation), as the user types
  // into them.
  constexpr int kPasswordId = 101;
  constexpr int kConfirmId = 103;
  for (int id : {kPasswordId, kConfirmId}) {
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"first password"));
  }
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return Setting("PasswordDpapi").size() > 20; }))
      << Setting("PasswordDpapi");
  EXPECT_TRUE(loaded("crypt32.dll"));
}

TEST_F(LoopUiTest, CloseWithCheckCloseGoesToTheTray) {
  Launch({{"CloseToTray", "1"}});
  ASSERT_TRUE(app_->View(Id(Control::CheckClose)).checked);
  CloseWithKeys();
  EXPECT_TRUE(WaitFor(
      [&] { return !app_->WindowVisible() && app_->TrayIconPresent(); }));
  EXPECT_TRUE(running());
}

TEST_F(LoopUiTest, CheckBoxesAreStoredAtOnceAndStayOnTopFollows) {
  Launch();
  app_->ShowTab(3);
  struct Box {
    Control control;
    const char* key;
  };
  for (const Box& box : {Box{Control::CheckClose, "CloseToTray"},
                         Box{Control::CheckRestartOE, "ReopenTB"},
                         Box{Control::CheckStartInTray, "OpenToTray"},
                         Box{Control::CheckStayOnTop, "StayOnTop"}}) {
    SCOPED_TRACE(box.key);
    const bool on_top = box.control == Control::CheckStayOnTop;
    Click(box.control);
    EXPECT_TRUE(SettingBecomes(box.key, "1"));
    EXPECT_TRUE(app_->View(Id(box.control)).checked);
    // The window is on top exactly while StayOnTop is checked.
    EXPECT_EQ(WaitFor([&] { return app_->TopMost(); }, on_top ? 10000 : 500),
              on_top);

    Click(box.control);
    EXPECT_TRUE(SettingBecomes(box.key, "0"));
    EXPECT_FALSE(app_->View(Id(box.control)).checked);
    EXPECT_TRUE(WaitFor([&] { return !app_->TopMost(); }));
  }
  EXPECT_TRUE(app_->WindowVisible());
}

// A Settings file that cannot be written (another program holds it without
// sharing): the first change says so in a box, the next says nothing more,
// and the file stays as it was.
TEST_F(LoopUiTest, ChangeThatCannotBeSavedIsReportedOnce) {
  Launch();
  const std::string prefs = work_ + "\\quillvault.prefs";
  std::string before;
  ASSERT_TRUE(e2e::ReadBytes(prefs, &before));
  HANDLE held = CreateFileW(e2e::W(prefs).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  app_->ShowTab(3);
  Click(Control::CheckClose);
  const std::vector<e2e::SeenBox> boxes = AnswerTheBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(boxes[0].text, "The change could not be saved in \"" + prefs +
                               "\" and is lost when the program ends. Please "
                               "check that the file can be written.");
  Click(Control::CheckClose);
  Sleep(1500);
  EXPECT_TRUE(app_->AnswerBoxes().empty());
  EXPECT_FALSE(app_->View(Id(Control::CheckClose)).checked);
  CloseHandle(held);
  std::string after;
  ASSERT_TRUE(e2e::ReadBytes(prefs, &after));
  EXPECT_EQ(after, before);
}

TEST_F(LoopUiTest, TrackBarMovedWithTheKeyboardStoresEachPosition) {
  Launch();
  app_->ShowTab(1);
  Click(Control::CompressionTrackBar);  // gives it the focus
  ASSERT_TRUE(SendKeys("Home"));
  EXPECT_TRUE(SettingBecomes("Compression", "0"));
  ASSERT_TRUE(SendKeys("Right"));
  EXPECT_TRUE(SettingBecomes("Compression", "1"));
  ASSERT_TRUE(SendKeys("End"));
  EXPECT_TRUE(SettingBecomes("Compression", "9"));
  EXPECT_EQ(app_->TrackPosition(Id(Control::CompressionTrackBar)), 9);
}

TEST_F(LoopUiTest, CloseWithoutCheckCloseEndsWithExitCodeZero) {
  Launch();
  CloseWithKeys();
  EXPECT_EQ(ExitCode(), 0u);
}

struct LinkRead {
  bool loaded = false;
  std::wstring target, arguments, folder, description, icon;
  int show = -1;
  int icon_index = -1;
  WORD hotkey = 0xFFFF;
};

LinkRead ReadLink(const std::string& path) {
  LinkRead read;
  const ComApartment com;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile,
                                       reinterpret_cast<void**>(&file)))) {
      read.loaded = SUCCEEDED(file->Load(e2e::W(path).c_str(), STGM_READ));
      file->Release();
    }
    wchar_t text[MAX_PATH + 1] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    read.target = text;
    text[0] = 0;
    link->GetArguments(text, MAX_PATH);
    read.arguments = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, MAX_PATH);
    read.folder = text;
    text[0] = 0;
    link->GetDescription(text, MAX_PATH);
    read.description = text;
    text[0] = 0;
    link->GetIconLocation(text, MAX_PATH, &read.icon_index);
    read.icon = text;
    link->GetShowCmd(&read.show);
    link->GetHotkey(&read.hotkey);
    link->Release();
  }
  return read;
}

// The link goes to the desktop the shell names, also when it has been moved
// out of the user's profile folder.
TEST_F(LoopUiTest, DesktopShortcutPointsAtTheProgramAndDisablesTheButton) {
  const std::string desktop = home_ + "\\Synced\\Desktop";
  ASSERT_TRUE(e2e::MakeFolders(desktop));
  MovedDesktop moved(desktop);
  ASSERT_TRUE(moved.set());
  Launch();
  app_->ShowTab(3);
  ASSERT_TRUE(app_->View(Id(Control::ButtonDesktopShortcut)).enabled);
  Click(Control::ButtonDesktopShortcut);
  const std::string link = desktop + "\\Quillvault.lnk";
  ASSERT_TRUE(WaitFor([&] { return e2e::Exists(link); }));
  EXPECT_TRUE(WaitFor(
      [&] { return !app_->View(Id(Control::ButtonDesktopShortcut)).enabled; }));
  EXPECT_FALSE(e2e::Exists(home_ + "\\Desktop\\Quillvault.lnk"));

  const LinkRead read = ReadLink(link);
  ASSERT_TRUE(read.loaded);
  EXPECT_EQ(e2e::U(read.target), Program());
  EXPECT_EQ(e2e::U(read.arguments), "");
  EXPECT_EQ(e2e::U(read.folder), work_ + "\\");
  EXPECT_EQ(e2e::U(read.description), "Quillvault");
  EXPECT_EQ(read.show, SW_SHOWNORMAL);
  EXPECT_EQ(read.hotkey, 0);
  EXPECT_EQ(e2e::U(read.icon), Program());
  EXPECT_EQ(read.icon_index, 0);
}

TEST_F(LoopUiTest, ViewLogWithoutALogWarnsAndWithOneShowsNoBox) {
  Launch();
  app_->ShowTab(3);
  Click(Control::ButtonOpenLog);
  const std::vector<e2e::SeenBox> boxes = AnswerTheBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(boxes[0].text,
            "Cannot open backup log. File has been deleted or no backup ran "
            "yet.");

  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\Backup.log", "Backup done\r\n"));
  app_->Sync();
  Click(Control::ButtonOpenLog);
  Sleep(1500);
  EXPECT_TRUE(app_->AnswerBoxes().empty());
  EXPECT_TRUE(running());
}

TEST_F(LoopUiTest, OpenFolderHandsTheQuotedFolderToTheShell) {
  const std::string folder = work_ + "\\My Backups\\";
  ASSERT_TRUE(e2e::MakeFolders(folder));
  std::string bytes;
  ASSERT_TRUE(e2e::ReadBytes(BuildPath(QV_STAND_IN_EXPLORER), &bytes));
  ASSERT_TRUE(e2e::WriteBytes(work_ + "\\explorer.exe", bytes));
  Launch({{"BkUpDir", folder}});
  ASSERT_TRUE(app_->View(Id(Control::ButtonOpenLocation)).visible);
  Click(Control::ButtonOpenLocation);
  const std::string record = work_ + "\\explorer-args.txt";
  ASSERT_TRUE(WaitFor([&] { return e2e::Exists(record); }));
  std::string command;
  ASSERT_TRUE(WaitFor(
      [&] { return e2e::ReadBytes(record, &command) && !command.empty(); }));
  EXPECT_EQ(command, "\"explorer\" \"" + folder + "\"");
}

}  // namespace
}  // namespace qv::ui
