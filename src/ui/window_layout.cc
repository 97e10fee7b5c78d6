#include "ui/window_layout.h"

namespace qv {

namespace {

using enum Control;
using K = ControlKind;
using G = OptionGroup;

constexpr TabRow kTabs[] = {
    {"MainWindow", "FirstTab"},
    {"7-Zip", "TabText"},
    {"TaskWindow", "ThirdTab"},
    {"OptionsWindow", "FourthTab"},
};

// clang-format off
constexpr ControlRow kControls[] = {
    {MainPanel, K::kTabPanel, 0, 5, 5, 492, 205, "", "", ""},
    // Tab 1
    {TBPath, K::kLabel, 1, 40, 7, 100, 18, "MainWindow", "TBPath", ""},
    {ProfilePathField, K::kReadOnlyField, 1, 40, 25, 400, 20, "", "", ""},
    {BackupLocation, K::kHyperlink, 1, 40, 47, 290, 20, "MainWindow", "BackupLocation", ""},
    {BackupPathField, K::kEditField, 1, 40, 67, 400, 20, "", "", ""},
    {StandingIcon, K::kWarningIcon, 1, 18, 94, 16, 16, "", "", ""},
    {BackupStanding, K::kLabel, 1, 40, 94, 440, 40, "", "", ""},
    {ButtonCreateBackup, K::kButton, 1, 0, 140, 150, 30, "MainWindow", "ButtonCreateBackup", ""},
    {ButtonSetLocation, K::kButton, 1, 167, 140, 150, 30, "MainWindow", "ButtonSetLocation", ""},
    {ButtonOpenLocation, K::kButton, 1, 167, 140, 150, 30, "MainWindow", "ButtonOpenLocation", ""},
    {ButtonRestore, K::kButton, 1, 334, 140, 150, 30, "MainWindow", "ButtonRestore", ""},
    {MainStatusBar, K::kStatusBar, 0, 0, 0, 500, 0, "MainWindow", "StatusBarText", ""},
    // Tab 2, row by row from the top, which is the order Tab follows. The
    // encryption row lies above the track bar's row, which starts at 40.
    {CheckEncrypt, K::kCheck, 2, 20, 10, 250, 20, "7-Zip", "CheckEncrypt", ""},
    {ButtonSetPassword, K::kButton, 2, 320, 6, 160, 28, "7-Zip", "ButtonSetPassword", ""},
    {TextCompress, K::kLabel, 2, 20, 45, 80, 20, "7-Zip", "TextCompress", ""},
    {CompressionTrackBar, K::kTrackBar, 2, 104, 40, 366, 30, "", "", "", G::kNone, 0, 9},
    {TextNone, K::kLabel, 2, 104, 70, 50, 20, "7-Zip", "TextNone", ""},
    {TextUltra, K::kLabel, 2, 425, 70, 45, 20, "7-Zip", "TextUltra", ""},
    {TextKeepBackups, K::kLabel, 2, 20, 103, 135, 20, "7-Zip", "TextKeepBackups", ""},
    {KeepBackupsSpin, K::kSpin, 2, 160, 100, 60, 23, "", "", "0", G::kNone, 0, 999},
    {TextKeepHint, K::kLabel, 2, 230, 103, 240, 20, "7-Zip", "TextKeepHint", ""},
    {TextFullEvery, K::kLabel, 2, 20, 135, 135, 20, "7-Zip", "TextFullEvery", ""},
    {FullEverySpin, K::kSpin, 2, 160, 132, 60, 23, "", "", "0", G::kNone, 0, 365},
    {TextFullHint, K::kLabel, 2, 230, 135, 240, 20, "7-Zip", "TextFullHint", ""},
    // Tab 3; the buttons' row lies below the monthly hint. Places and sizes
    // of neighbours are even, so that at 1.5 times they still only touch.
    {TaskFrame, K::kFrame, 3, 5, 5, 475, 95, "TaskWindow", "TaskFrame", ""},
    {OptionDaily, K::kOption, 3, 20, 25, 100, 20, "TaskWindow", "OptionDaily", "", G::kFrequency},
    {OptionWeekly, K::kOption, 3, 20, 50, 100, 20, "TaskWindow", "OptionWeekly", "", G::kFrequency},
    {OptionMonthly, K::kOption, 3, 20, 75, 100, 20, "TaskWindow", "OptionMonthly", "", G::kFrequency},
    {HourName, K::kLabel, 3, 130, 70, 50, 20, "Names", "Hour", "", G::kNone, 0, 0, true},
    {HourSpin, K::kSpin, 3, 130, 70, 50, 23, "", "", "0", G::kNone, 0, 23},
    {TimeSeparator, K::kLabel, 3, 190, 70, 5, 20, "", "", ":"},
    {MinuteName, K::kLabel, 3, 200, 70, 50, 20, "Names", "Minute", "", G::kNone, 0, 0, true},
    {MinuteSpin, K::kSpin, 3, 200, 70, 50, 23, "", "", "0", G::kNone, 0, 59},
    {ValidTime, K::kLabel, 3, 255, 75, 200, 20, "TaskWindow", "ValidTime", ""},
    {TextMonth, K::kLabel, 3, 20, 104, 460, 32, "TaskWindow", "TextMonth", "", G::kNone, 0, 0, true},
    {OptionSunday, K::kOption, 3, 130, 25, 50, 20, "TaskWindow", "OptionSunday", "", G::kWeekday, 0, 0, false, true},
    {OptionMonday, K::kOption, 3, 180, 25, 50, 20, "TaskWindow", "OptionMonday", "", G::kWeekday, 0, 0, false, true},
    {OptionTuesday, K::kOption, 3, 230, 25, 50, 20, "TaskWindow", "OptionTuesday", "", G::kWeekday, 0, 0, false, true},
    {OptionWednesday, K::kOption, 3, 280, 25, 50, 20, "TaskWindow", "OptionWednesday", "", G::kWeekday, 0, 0, false, true},
    {OptionThursday, K::kOption, 3, 330, 25, 50, 20, "TaskWindow", "OptionThursday", "", G::kWeekday, 0, 0, false, true},
    {OptionFriday, K::kOption, 3, 380, 25, 50, 20, "TaskWindow", "OptionFriday", "", G::kWeekday, 0, 0, false, true},
    {OptionSaturday, K::kOption, 3, 430, 25, 45, 20, "TaskWindow", "OptionSaturday", "", G::kWeekday, 0, 0, false, true},
    {ButtonCreateTask, K::kButton, 3, 328, 140, 155, 30, "TaskWindow", "ButtonCreateTask", "", G::kNone, 0, 0, false, true},
    {ButtonTaskScheduler, K::kButton, 3, 164, 140, 150, 30, "TaskWindow", "ButtonTaskScheduler", ""},
    {ButtonDeleteTask, K::kButton, 3, 0, 140, 150, 30, "TaskWindow", "ButtonDeleteTask", "", G::kNone, 0, 0, true},
    {OptionFirst, K::kOption, 3, 130, 50, 46, 20, "TaskWindow", "OptionFirst", "", G::kWeekOfMonth, 0, 0, false, true},
    {OptionSecond, K::kOption, 3, 176, 50, 46, 20, "TaskWindow", "OptionSecond", "", G::kWeekOfMonth, 0, 0, false, true},
    {OptionThird, K::kOption, 3, 222, 50, 46, 20, "TaskWindow", "OptionThird", "", G::kWeekOfMonth, 0, 0, false, true},
    {OptionFourth, K::kOption, 3, 268, 50, 46, 20, "TaskWindow", "OptionFourth", "", G::kWeekOfMonth, 0, 0, false, true},
    {OptionLast, K::kOption, 3, 314, 50, 66, 20, "TaskWindow", "OptionLast", "", G::kWeekOfMonth, 0, 0, false, true},
    {OptionLastDay, K::kOption, 3, 380, 50, 96, 20, "TaskWindow", "OptionLastDay", "", G::kWeekOfMonth, 0, 0, false, true},
    // Tab 4
    {CheckClose, K::kCheck, 4, 20, 5, 200, 20, "OptionsWindow", "CheckClose", ""},
    {CheckRestartOE, K::kCheck, 4, 20, 25, 200, 20, "OptionsWindow", "CheckRestartOE", ""},
    {CheckStartInTray, K::kCheck, 4, 20, 45, 200, 20, "OptionsWindow", "CheckStartInTray", ""},
    {CheckStayOnTop, K::kCheck, 4, 20, 65, 200, 20, "OptionsWindow", "CheckStayOnTop", ""},
    {TextWarnDays, K::kLabel, 4, 20, 101, 210, 20, "OptionsWindow", "TextWarnDays", ""},
    {WarnDaysSpin, K::kSpin, 4, 234, 98, 60, 23, "", "", "7", G::kNone, 0, 365},
    {TextWarnHint, K::kLabel, 4, 302, 101, 178, 20, "OptionsWindow", "TextWarnHint", ""},
    {ButtonDesktopShortcut, K::kButton, 4, 0, 140, 155, 30, "OptionsWindow", "ButtonDesktopShortcut", ""},
    {ButtonOpenLog, K::kButton, 4, 328, 140, 155, 30, "OptionsWindow", "ButtonOpenLog", ""},
    {LanguageName, K::kLabel, 4, 320, 10, 150, 20, "Names", "Language", "", G::kNone, 0, 0, true},
    {LanguageCombo, K::kCombo, 4, 320, 10, 150, 23, "", "", ""},
};

constexpr MenuRow kMenu[] = {
    {false, MenuItem::RestoreWin, "RestoreWin"},
    {true, MenuItem::kCount, ""},
    {false, MenuItem::Backup, "Backup"},
    {false, MenuItem::Restore, "Restore"},
    {false, MenuItem::RestoreItems, "RestoreItems"},
    {false, MenuItem::Verify, "Verify"},
    {false, MenuItem::OpenFolder, "OpenFolder"},
    {true, MenuItem::kCount, ""},
    {false, MenuItem::QuitApp, "QuitApp"},
};
// clang-format on

}  // namespace

std::span<const TabRow> MainTabs() { return kTabs; }

std::span<const ControlRow> MainWindowControls() { return kControls; }

const ControlRow* FindControl(Control control) {
  for (const ControlRow& desc : kControls) {
    if (desc.control == control) return &desc;
  }
  return nullptr;
}

std::span<const MenuRow> PopUpMenuItems() { return kMenu; }

std::vector<Control> OptionGroupMembers(OptionGroup group) {
  std::vector<Control> members;
  if (group == OptionGroup::kNone) return members;
  for (const ControlRow& desc : kControls) {
    if (desc.group == group) members.push_back(desc.control);
  }
  return members;
}

}  // namespace qv
