#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/string_table.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings.h"
#include "ui/shell.h"
#include "ui/window_layout.h"

namespace qv {
namespace {

using enum Control;
using K = ControlKind;
using G = OptionGroup;

constexpr char kProfile[] = "C:\\Users\\ann\\AppData\\Roaming\\Thunderbird";

// Kinds that show a caption of their own; the others show content or none.
bool ShowsACaption(ControlKind kind) {
  switch (kind) {
    case K::kLabel:
    case K::kHyperlink:
    case K::kButton:
    case K::kFrame:
    case K::kOption:
    case K::kCheck:
    case K::kStatusBar:
      return true;
    default:
      return false;
  }
}

bool Inside(const ControlRow& inner, const ControlRow& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

bool Apart(const ControlRow& a, const ControlRow& b) {
  return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
         b.y + b.h <= a.y;
}

const std::vector<std::string> kTabCaptions = {"Main", "7-Zip Settings",
                                               "Backup Task", "Options"};

// Records the calls the plain fake does not trace, so the build order shows.
class OrderedGui : public FakeGui {
 public:
  void AddListItem(Control control, const std::string& text) override {
    trace->push_back("gui list " + text);
    FakeGui::AddListItem(control, text);
  }
  void SetState(Control control, int64_t state) override {
    trace->push_back("gui state " + std::to_string(static_cast<int>(control)) +
                     " " + std::to_string(state));
    FakeGui::SetState(control, state);
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : app_(fake_.platform) {
    fake_.env.vars["USERPROFILE"] = "C:\\Users\\ann";
    fake_.fs.AddFolder("C:\\app\\Lang");
    fake_.fs.AddFolder(kProfile);
    app_.strings.BuildDefaults();
    app_.run.profile_folder = kProfile;
    PrepareSettings(app_.prefs);
    gui_.trace = &fake_.trace;
  }
  // Builds from the Settings file with one key changed first, as the
  // start-up reads it, and applies the rule the first loop pass applies.
  void Build(const char* key = nullptr, int64_t value = 0) {
    if (key != nullptr) SaveSetting(app_.prefs, key, value);
    app_.run.settings = LoadSettings(app_.prefs);

    fake_.trace.clear();
    ASSERT_TRUE(BuildMainWindow(app_, gui_));
    ApplyBackupFolderRule(app_, gui_);
  }
  size_t IndexOf(const std::string& entry) const {
    auto it = std::find(fake_.trace.begin(), fake_.trace.end(), entry);
    return static_cast<size_t>(it - fake_.trace.begin());
  }
  static std::string Id(Control c) {
    return std::to_string(static_cast<int>(c));
  }

  FakePlatform fake_;
  AppState app_;
  OrderedGui gui_;
};

// The encryption row has a rectangle of its own on the 7-Zip tab.
TEST(WindowLayout, EncryptionRowOverlapsNothingOnTheSevenZipTab) {
  for (const Control mine : {CheckEncrypt, ButtonSetPassword}) {
    const ControlRow& a = *FindControl(mine);
    EXPECT_EQ(a.tab, 2);
    for (const ControlRow& b : MainWindowControls()) {
      if (b.tab != 2 || b.control == mine) continue;
      const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x ||
                         a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << static_cast<int>(mine) << " and "
                         << static_cast<int>(b.control);
    }
    // Within the page: 492 wide, the tab row taking the top of its 170.
    EXPECT_LE(a.x + a.w, 492);
    EXPECT_GE(a.y, 0);
  }
}

// Tab moves through a page's inputs in the order they were made. On the
// 7-Zip tab that order goes row by row from the top, and from left to right
// within a row (two controls whose heights overlap share a row), so the
// encryption row above the track bar comes first.
TEST(WindowLayout, SevenZipTabFollowsItsRowsFromTopToBottom) {
  for (int tab : {2}) {
    const ControlRow* last = nullptr;
    for (const ControlRow& row : MainWindowControls()) {
      if (row.tab != tab || row.hidden) continue;
      if (row.kind == K::kLabel || row.kind == K::kFrame) continue;
      if (last != nullptr) {
        const bool same_row =
            row.y < last->y + last->h && last->y < row.y + row.h;
        EXPECT_TRUE(same_row ? row.x > last->x : row.y > last->y)
            << "tab " << tab << ": " << static_cast<int>(row.control)
            << " after " << static_cast<int>(last->control);
      }
      last = &row;
    }
  }
}

// Accessibility tools name an input field after the label created just
// before it; a field without a caption of its own gets a hidden one.
TEST(WindowLayout, EveryInputFieldFollowsALabelThatNamesIt) {
  StringTable strings;
  strings.BuildDefaults();
  const auto rows = MainWindowControls();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& field = rows[i];
    if (field.kind != K::kEditField && field.kind != K::kReadOnlyField &&
        field.kind != K::kSpin && field.kind != K::kCombo &&
        field.kind != K::kTrackBar) {
      continue;
    }
    SCOPED_TRACE(static_cast<int>(field.control));
    ASSERT_GT(i, 0u);
    const ControlRow& label = rows[i - 1];
    EXPECT_TRUE(label.kind == K::kLabel || label.kind == K::kHyperlink);
    EXPECT_EQ(label.tab, field.tab);
    ASSERT_FALSE(label.text_key.empty()) << "a fixed text names nothing";
    const std::string name = strings.GetText(label.text_group, label.text_key);
    EXPECT_GE(name.size(), 4u) << name;
  }
  for (Control hidden : {HourName, MinuteName, LanguageName}) {
    EXPECT_TRUE(FindControl(hidden)->hidden);
  }
}

// The window is built from the rows: a control without one is never created,
// one with two would be created twice. The tray icon is no window control.
TEST(WindowLayout, EveryControlButTheTrayIconHasExactlyOneRow) {
  std::vector<int> rows(static_cast<size_t>(kControlCount), 0);
  for (const ControlRow& row : MainWindowControls()) {
    const int index = static_cast<int>(row.control);
    ASSERT_TRUE(index >= 0 && index < kControlCount) << index;
    ++rows[static_cast<size_t>(index)];
  }
  for (int i = 0; i < kControlCount; ++i) {
    const auto control = static_cast<Control>(i);
    const bool tray = control == TrayIcon;
    EXPECT_EQ(rows[static_cast<size_t>(i)], tray ? 0 : 1) << i;
    const ControlRow* found = FindControl(control);
    ASSERT_EQ(found == nullptr, tray) << i;
    if (found != nullptr) {
      EXPECT_EQ(found->control, control);
    }
  }
}

// Automation addresses the controls by their Win32 IDs. A control put
// anywhere but at the end of the list would move the IDs of all after it.
TEST(WindowLayout, ControlIdsStayWhereTheyWere) {
  const std::pair<Control, int> kept[] = {
      {TBPath, 1000},          {TextCompress, 1009}, {TaskFrame, 1013},
      {CheckClose, 1038},      {MainPanel, 1045},    {TrayIcon, 1046},
      {TextKeepBackups, 1047}, {CheckEncrypt, 1050}, {HourName, 1052},
      {LanguageName, 1054},
  };
  for (const auto& [control, id] : kept) {
    EXPECT_EQ(ControlId(control), id) << static_cast<int>(control);
  }
  // Controls and menu items both report through WM_COMMAND.
  EXPECT_LE(kFirstControlId + kControlCount, kFirstMenuId);
}

// A key the string table lacks shows "##### String not found! #####" in
// every language; the shipped Language files are held to exactly the
// table's keys by their own test.
TEST(WindowLayout, EveryCaptionIsInTheBuiltInStringTable) {
  StringTable strings;
  strings.BuildDefaults();
  auto expect_text = [&strings](std::string_view group, std::string_view key) {
    const std::string text = strings.GetText(group, key);
    EXPECT_NE(text, kTextNotFound) << group << "/" << key;
    EXPECT_FALSE(text.empty()) << group << "/" << key;
  };
  for (const ControlRow& row : MainWindowControls()) {
    SCOPED_TRACE(static_cast<int>(row.control));
    EXPECT_EQ(row.text_group.empty(), row.text_key.empty());
    if (!row.text_key.empty()) {
      expect_text(row.text_group, row.text_key);
      EXPECT_TRUE(row.fixed_text.empty()) << "never shown";
    } else if (ShowsACaption(row.kind) &&
               row.control != Control::BackupStanding) {  // from the history
      EXPECT_FALSE(row.fixed_text.empty()) << "shows no caption";
    }
  }
  for (const TabRow& tab : MainTabs())
    expect_text(tab.text_group, tab.text_key);
  for (const MenuRow& item : PopUpMenuItems()) {
    if (!item.is_separator) expect_text("PopUpMenu", item.text_key);
  }
}

// The Wine layout check leaves frames out, since a frame holds controls; a
// control that reaches into one must lie wholly inside it, or the frame's
// edge runs through it.
TEST(WindowLayout, AControlReachingIntoAFrameLiesWhollyInsideIt) {
  int frames = 0;
  for (const ControlRow& frame : MainWindowControls()) {
    if (frame.kind != K::kFrame) continue;
    ++frames;
    int held = 0;
    for (const ControlRow& row : MainWindowControls()) {
      if (row.tab != frame.tab || row.control == frame.control) continue;
      if (Apart(row, frame)) continue;
      EXPECT_TRUE(Inside(row, frame)) << static_cast<int>(row.control);
      ++held;
    }
    EXPECT_GT(held, 0) << "an empty frame";
  }
  EXPECT_GT(frames, 0);
}

// An option clears only the others of its group: how often, on which
// weekday and in which week of the month are three separate choices.
TEST(WindowLayout, OptionGroupsAreTheThreeScheduleChoices) {
  const std::pair<G, std::vector<Control>> groups[] = {
      {G::kFrequency, {OptionDaily, OptionWeekly, OptionMonthly}},
      {G::kWeekday,
       {OptionSunday, OptionMonday, OptionTuesday, OptionWednesday,
        OptionThursday, OptionFriday, OptionSaturday}},
      {G::kWeekOfMonth,
       {OptionFirst, OptionSecond, OptionThird, OptionFourth, OptionLast,
        OptionLastDay}},
  };
  for (const auto& [group, members] : groups) {
    EXPECT_EQ(OptionGroupMembers(group), members) << static_cast<int>(group);
  }
  EXPECT_TRUE(OptionGroupMembers(G::kNone).empty());
  for (const ControlRow& row : MainWindowControls()) {
    EXPECT_EQ(row.kind == K::kOption, row.group != G::kNone)
        << static_cast<int>(row.control);
  }
}

TEST_F(MainWindowTest, EncryptCheckBoxShowsTheSetting) {
  Build(kKeyEncrypt, 1);
  EXPECT_EQ(gui_.at(CheckEncrypt).state, 1);
  Build(kKeyEncrypt, 2);  // any value but 1 is off
  EXPECT_EQ(gui_.at(CheckEncrypt).state, 0);
}

// Each row is created once, in the rows' order, and handed on whole. A
// caption comes from the string table as the language in use has it; the
// path fields show the folders instead.
TEST_F(MainWindowTest, BuildsEveryRowInOrderWithItsCaption) {
  fake_.fs.AddFile("C:\\app\\Lang\\german.lng",
                   "\xEF\xBB\xBF[MainWindow]\r\nButtonRestore = "
                   "Wiederherstellen\r\n[TaskWindow]\r\nTaskFrame = "
                   "Aufgabe\r\n");
  app_.strings.LoadLanguage("C:\\app\\Lang\\german.lng", app_.prefs);
  SaveSetting(app_.prefs, "BkUpDir", std::string("D:\\Backups\\"));
  Build();
  const auto rows = MainWindowControls();
  std::vector<Control> order;
  for (const ControlRow& row : rows) order.push_back(row.control);
  EXPECT_EQ(gui_.created, order);
  for (const ControlRow& row : rows) {
    const FakeControl& c = gui_.at(row.control);
    SCOPED_TRACE(static_cast<int>(row.control));
    EXPECT_EQ(c.desc.kind, row.kind);
    EXPECT_EQ(c.desc.tab, row.tab);
    EXPECT_EQ(c.desc.x, row.x);
    EXPECT_EQ(c.desc.y, row.y);
    EXPECT_EQ(c.desc.w, row.w);
    EXPECT_EQ(c.desc.h, row.h);
    EXPECT_EQ(c.desc.group, row.group);
    EXPECT_EQ(c.desc.min, row.min);
    EXPECT_EQ(c.desc.max, row.max);
    // The rows say how a control starts; nothing in the build undoes it.
    if (row.hidden) {
      EXPECT_FALSE(c.visible);
    }
    if (row.disabled) {
      EXPECT_FALSE(c.enabled);
    }
    if (row.control == ProfilePathField || row.control == BackupPathField) {
      continue;
    }
    EXPECT_EQ(c.text, row.text_key.empty()
                          ? std::string(row.fixed_text)
                          : app_.strings.GetText(row.text_group, row.text_key));
  }
  EXPECT_EQ(gui_.at(ButtonRestore).text, "Wiederherstellen");
  EXPECT_EQ(gui_.at(TaskFrame).text, "Aufgabe");
  EXPECT_EQ(gui_.at(ButtonCreateBackup).text, "Backup");  // not in the file
  EXPECT_EQ(gui_.at(TimeSeparator).text, ":");
  EXPECT_EQ(gui_.at(ProfilePathField).text, kProfile);
  EXPECT_EQ(gui_.at(BackupPathField).text, "D:\\Backups\\");
}

TEST_F(MainWindowTest, EnglishWindowHasItsTitleTabsStatusRangesAndTooltip) {
  Build();
  EXPECT_EQ(gui_.title, "Quillvault");
  EXPECT_EQ(gui_.tabs, kTabCaptions);
  EXPECT_EQ(gui_.status_text, "Ready");
  const FakeControl& bar = gui_.at(CompressionTrackBar);
  EXPECT_EQ(bar.desc.min, 0);
  EXPECT_EQ(bar.desc.max, 9);
  EXPECT_EQ(gui_.at(HourSpin).desc.max, 23);
  EXPECT_EQ(gui_.at(MinuteSpin).desc.max, 59);
  // The spin box stops where the stored number is clamped.
  EXPECT_EQ(gui_.at(KeepBackupsSpin).desc.max, kKeepBackupsMax);
  EXPECT_EQ(gui_.at(BackupLocation).tooltip, "Click to clear backup path");
}

TEST_F(MainWindowTest, BuildsWindowTabsListMenuAndSettingsInThisOrder) {
  Build("Compression", 4);
  const size_t open = IndexOf("gui open 500x235 visible");
  const size_t panel = IndexOf("gui create " + Id(MainPanel));
  const size_t tab1 = IndexOf("gui tab Main");
  const size_t restore = IndexOf("gui create " + Id(ButtonRestore));
  const size_t status = IndexOf("gui create " + Id(MainStatusBar));
  const size_t tab2 = IndexOf("gui tab 7-Zip Settings");
  const size_t tab4 = IndexOf("gui tab Options");
  const size_t combo = IndexOf("gui create " + Id(LanguageCombo));
  const size_t list = IndexOf("gui list Select Language:");
  const size_t select = IndexOf("gui state " + Id(LanguageCombo) + " 0");
  const size_t menu = IndexOf("gui menu");
  const size_t compression =
      IndexOf("gui state " + Id(CompressionTrackBar) + " 4");
  ASSERT_LT(compression, fake_.trace.size());
  EXPECT_EQ(open, 0u);
  EXPECT_EQ(panel, open + 1);
  EXPECT_EQ(tab1, panel + 1);
  EXPECT_EQ(status, restore + 1);
  EXPECT_EQ(tab2, status + 1);
  EXPECT_LT(tab4, combo);
  EXPECT_LT(combo, list);
  EXPECT_LT(list, select);
  EXPECT_LT(select, menu);
  EXPECT_LT(menu, compression);
}

TEST_F(MainWindowTest, MenuHoldsItsItemsAndSeparators) {
  Build();
  ASSERT_EQ(gui_.menu.size(), 9u);
  const std::vector<std::pair<MenuItem, std::string>> items = {
      {MenuItem::RestoreWin, "Restore Window"},
      {MenuItem::Backup, "Backup Database"},
      {MenuItem::Restore, "Restore Database"},
      {MenuItem::RestoreItems, "Restore Items\xE2\x80\xA6"},
      {MenuItem::Verify, "Verify Backups"},
      {MenuItem::OpenFolder, "Open Backup Folder"},
      {MenuItem::QuitApp, "Quit"}};
  size_t next = 0;
  for (size_t i = 0; i < gui_.menu.size(); ++i) {
    const MenuEntry& entry = gui_.menu[i];
    EXPECT_EQ(entry.is_separator, i == 1 || i == 7) << i;
    if (entry.is_separator) continue;
    EXPECT_EQ(entry.item, items[next].first);
    EXPECT_EQ(entry.text, items[next].second);
    ++next;
  }
}

TEST_F(MainWindowTest, FreshSettingsGiveTheFirstStartState) {
  Build();
  EXPECT_TRUE(gui_.window_visible);
  EXPECT_FALSE(gui_.on_top);
  EXPECT_FALSE(gui_.tray_present);
  EXPECT_TRUE(gui_.at(ButtonSetLocation).visible);
  EXPECT_FALSE(gui_.at(ButtonOpenLocation).visible);
  EXPECT_FALSE(gui_.at(ButtonOpenLocation).enabled);
  EXPECT_FALSE(gui_.at(ButtonCreateBackup).enabled);
  // A restore needs only an archive.
  EXPECT_TRUE(gui_.at(ButtonRestore).enabled);
  for (MenuItem m :
       {MenuItem::RestoreWin, MenuItem::Restore, MenuItem::QuitApp})
    EXPECT_TRUE(gui_.menu_enabled(m));
  for (MenuItem m : {MenuItem::Backup, MenuItem::OpenFolder})
    EXPECT_FALSE(gui_.menu_enabled(m));
  for (Control c : {CheckClose, CheckRestartOE, CheckStartInTray,
                    CheckStayOnTop, CompressionTrackBar, LanguageCombo})
    EXPECT_EQ(gui_.at(c).state, 0) << static_cast<int>(c);
  EXPECT_FALSE(gui_.at(TextMonth).visible);
  EXPECT_FALSE(gui_.at(ButtonDeleteTask).visible);
  for (G group : {G::kFrequency, G::kWeekday, G::kWeekOfMonth}) {
    for (Control c : OptionGroupMembers(group)) {
      EXPECT_EQ(gui_.at(c).state, 0);
      EXPECT_EQ(gui_.at(c).enabled, group == G::kFrequency);
    }
  }
  const Settings& s = app_.run.settings;
  EXPECT_EQ(s.close_to_tray + s.reopen_tb + s.open_to_tray + s.stay_on_top, 0);
}

TEST_F(MainWindowTest, StoredBackupFolderShowsOpenLocationAndEnablesJobs) {
  Build("Compression", 0);
  SaveSetting(app_.prefs, "BkUpDir", std::string("D:\\Backups\\"));
  gui_ = OrderedGui();
  gui_.trace = &fake_.trace;
  Build();
  EXPECT_EQ(gui_.at(BackupPathField).text, "D:\\Backups\\");
  EXPECT_FALSE(gui_.at(ButtonSetLocation).visible);
  EXPECT_TRUE(gui_.at(ButtonOpenLocation).visible);
  for (Control c : {ButtonCreateBackup, ButtonOpenLocation, ButtonRestore})
    EXPECT_TRUE(gui_.at(c).enabled);
  for (MenuItem m : {MenuItem::RestoreWin, MenuItem::Backup, MenuItem::Restore,
                     MenuItem::OpenFolder, MenuItem::QuitApp})
    EXPECT_TRUE(gui_.menu_enabled(m));
}

TEST_F(MainWindowTest, WithoutAProfileBackupWaitsAndTheStatusSaysWhy) {
  fake_.fs.Remove(kProfile);
  app_.run.profile_present = false;
  SaveSetting(app_.prefs, "BkUpDir", std::string("D:\\Backups\\"));
  Build();
  EXPECT_FALSE(gui_.at(ButtonCreateBackup).enabled);
  EXPECT_FALSE(gui_.menu_enabled(MenuItem::Backup));
  EXPECT_TRUE(gui_.at(ButtonRestore).enabled);
  EXPECT_EQ(gui_.status_text,
            "No Thunderbird profile in " + std::string(kProfile) +
                " yet: Backup needs one. Restore can bring one back.");
  // A restore made the folder: the next pass of the rule sees it.
  fake_.fs.AddFolder(kProfile);
  ApplyBackupFolderRule(app_, gui_);
  EXPECT_TRUE(gui_.at(ButtonCreateBackup).enabled);
  EXPECT_EQ(gui_.status_text, "Ready");
}

TEST_F(MainWindowTest, OpenToTrayOneStartsHiddenWithTheTrayIcon) {
  Build("OpenToTray", 1);
  EXPECT_LT(IndexOf("gui open 500x235 hidden"), fake_.trace.size());
  EXPECT_FALSE(gui_.window_visible);
  EXPECT_TRUE(gui_.tray_present);
  EXPECT_EQ(gui_.tray_tooltip, "Quillvault - Click for Options");
  EXPECT_EQ(gui_.at(CheckStartInTray).state, 1);
  EXPECT_EQ(app_.run.settings.open_to_tray, 1);
}

TEST_F(MainWindowTest, OpenToTrayTwoIsAnOrdinaryStart) {
  Build("OpenToTray", 2);
  EXPECT_LT(IndexOf("gui open 500x235 visible"), fake_.trace.size());
  EXPECT_TRUE(gui_.window_visible);
  EXPECT_FALSE(gui_.tray_present);
  EXPECT_EQ(gui_.tray_adds, 0);
  EXPECT_EQ(gui_.at(CheckStartInTray).state, 0);
  EXPECT_EQ(app_.run.settings.open_to_tray, 2);  // kept as read
}

TEST_F(MainWindowTest, StayOnTopOneChecksTheBoxAndRaisesTheWindow) {
  Build("StayOnTop", 1);
  EXPECT_TRUE(gui_.on_top);
  EXPECT_EQ(gui_.at(CheckStayOnTop).state, 1);
  EXPECT_EQ(app_.run.settings.stay_on_top, 1);
}

TEST_F(MainWindowTest, CompressionOutsideTheRangeSitsAtTheNearestEnd) {
  const std::pair<int64_t, int64_t> cases[] = {{12, 9}, {-1, 0}, {5, 5}};
  for (const auto& [stored, shown] : cases) {
    gui_ = OrderedGui();
    gui_.trace = &fake_.trace;
    Build("Compression", stored);
    EXPECT_EQ(gui_.at(CompressionTrackBar).state, shown) << stored;
  }
}

TEST_F(MainWindowTest, KeepBackupsShowsTheStoredNumberWithinItsRange) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {5000, "999"}, {-3, "0"}};
  for (const auto& [stored, shown] : cases) {
    gui_ = OrderedGui();
    gui_.trace = &fake_.trace;
    Build("KeepBackups", stored);
    EXPECT_EQ(gui_.at(KeepBackupsSpin).text, shown) << stored;
  }
}

// The language in use (the stored one, as the texts were loaded from it) is
// marked.
TEST_F(MainWindowTest, ComboListsLanguageFilesButNotAFolderNamedLikeOne) {
  fake_.fs.AddFile("C:\\app\\Lang\\russian.lng", "");
  fake_.fs.AddFile("C:\\app\\Lang\\dutch.lng", "");
  fake_.fs.AddFolder("C:\\app\\Lang\\x.lng");
  fake_.fs.AddFile("C:\\app\\Lang\\notes.txt", "");
  Build("Language", 3);
  EXPECT_EQ(gui_.at(LanguageCombo).items,
            (std::vector<std::string>{"Select Language:", "dutch.lng",
                                      "russian.lng (in use)"}));
  EXPECT_EQ(gui_.at(LanguageCombo).state, 0);
}

TEST_F(MainWindowTest, LongTranslatedTooltipIsCutTo63Units) {
  // 62 letters and a character outside the basic plane, which takes two
  // UTF-16 units and so no longer fits.
  const std::string letters(62, 'a');
  const std::string tooltip = letters + "\xF0\x9F\x98\x80" + "tail";
  fake_.fs.AddFile(
      "C:\\app\\Lang\\long.lng",
      "\xEF\xBB\xBF[Messages]\r\nSysTrayTooltip = " + tooltip + "\r\n");
  app_.strings.LoadLanguage("C:\\app\\Lang\\long.lng", app_.prefs);
  ASSERT_EQ(app_.strings.GetText("Messages", "SysTrayTooltip"), tooltip);
  Build("OpenToTray", 1);
  EXPECT_EQ(gui_.tray_tooltip, letters);

  const std::string plain(70, 'b');
  fake_.fs.AddFile(
      "C:\\app\\Lang\\long.lng",
      "\xEF\xBB\xBF[Messages]\r\nSysTrayTooltip = " + plain + "\r\n");
  app_.strings.LoadLanguage("C:\\app\\Lang\\long.lng", app_.prefs);
  EXPECT_EQ(TrayTooltip(app_.strings), plain.substr(0, 63));
}

TEST_F(MainWindowTest, WindowThatCannotOpenShowsAnErrorAndBuildsNothing) {
  app_.run.settings = LoadSettings(app_.prefs);
  gui_.open_fails = true;
  FakeShellLinks links;
  WindowShell shell(gui_, links);
  shell.Run(app_);
  ASSERT_EQ(fake_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(fake_.dialogs.boxes[0].title, "Error");
  EXPECT_EQ(fake_.dialogs.boxes[0].text,
            "The main window could not be created.");
  EXPECT_TRUE(gui_.created.empty());
  EXPECT_TRUE(gui_.tabs.empty());
  EXPECT_TRUE(gui_.menu.empty());
  EXPECT_TRUE(gui_.timers.empty());
  EXPECT_FALSE(gui_.tray_present);
  EXPECT_TRUE(gui_.wait_timeouts.empty());
}

}  // namespace
}  // namespace qv
