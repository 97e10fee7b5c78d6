// The real main window under Wine, read from outside as the user and
// accessibility tools see it: every control of the description with its
// class, place, size, text and state, in English, in German, started in the
// tray, and at 144 DPI; and a real click through the X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <oleacc.h>

#include "e2e_support.h"
#include "i18n/string_table.h"
#include "platform/gui.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_platform.h"
#include "settings/pref_store.h"
#include "ui/window_layout.h"
#include "ui_driver.h"

namespace qv::ui {
namespace {

using e2e::BuildPath;

constexpr int kFieldsDpi = 96;

std::string ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
    case ControlKind::kHyperlink:
    case ControlKind::kWarningIcon:
      return "static";
    case ControlKind::kReadOnlyField:
    case ControlKind::kEditField:
    case ControlKind::kSpin:
      return "edit";
    case ControlKind::kButton:
    case ControlKind::kFrame:
    case ControlKind::kOption:
    case ControlKind::kCheck:
      return "button";
    case ControlKind::kTrackBar:
      return "msctls_trackbar32";
    case ControlKind::kCombo:
      return "combobox";
    case ControlKind::kTabPanel:
      return "systabcontrol32";
    case ControlKind::kStatusBar:
      return "msctls_statusbar32";
  }
  return "";
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return s;
}

// The Language files in the order the platform lists them, as the program
// must show them.
std::vector<std::string> ListedLanguageFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(e2e::W(folder + "\\*.lng").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(e2e::U(data.cFileName));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

bool RunAndWait(const std::string& command_line) {
  DWORD code = 1;
  return e2e::RunHidden(command_line, 60000, &code) && code == 0;
}

// Wine takes the screen DPI of a new process from this value.
bool SetScreenDpi(int dpi) {
  return RunAndWait(
      "reg.exe add \"HKCU\\Control Panel\\Desktop\" /v LogPixels /t "
      "REG_DWORD /d " +
      std::to_string(dpi) + " /f");
}

class WindowUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BecomeDpiAware(); }

  void SetUp() override {
    work_ = e2e::MakeTempFolder("ui");
    home_ = e2e::MakeTempFolder("ui-home");
    ASSERT_TRUE(e2e::MakeFolders(home_ + "\\AppData\\Roaming\\Thunderbird"));
    ASSERT_TRUE(e2e::MakeFolders(home_ + "\\Desktop"));
    // The shortcut goes to the desktop the shell names: the test's own.
    desktop_ = std::make_unique<MovedDesktop>(home_ + "\\Desktop");
    ASSERT_TRUE(desktop_->set());
    ASSERT_TRUE(e2e::MakeFolders(work_ + "\\Lang\\x.lng"));
    for (const char* name : {"dutch.lng", "german.lng", "russian.lng"}) {
      std::string bytes;
      ASSERT_TRUE(e2e::ReadBytes(
          BuildPath(std::string(QV_SOURCE_DIR "/lang/") + name), &bytes));
      ASSERT_TRUE(e2e::WriteBytes(work_ + "\\Lang\\" + name, bytes));
    }
  }
  void TearDown() override {
    if (app_ != nullptr) {
      EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
    }
    app_.reset();
    desktop_.reset();
    e2e::RemoveTree(work_);
    e2e::RemoveTree(home_);
  }

  void Launch(const std::map<std::string, std::string>& settings = {}) {
    ASSERT_TRUE(
        e2e::WriteBytes(work_ + "\\quillvault.prefs", e2e::FullSettings(settings)));
    app_ = std::make_unique<AppUnderTest>();
    ASSERT_TRUE(app_->Start(BuildPath(QV_BIN_DIR "/quillvault.exe"), work_,
                            {{"USERPROFILE", home_}}));
    ASSERT_TRUE(app_->WaitForWindow());
    app_->WaitUntilIdle();
  }

  std::string Profile() const {
    return home_ + "\\AppData\\Roaming\\Thunderbird";
  }
  std::string Settings() const {
    std::string bytes;
    e2e::ReadBytes(work_ + "\\quillvault.prefs", &bytes);
    return bytes;
  }

  // The caption or content each control starts with.
  std::string Expected(StringTable& table, const ControlRow& desc) const {
    if (desc.control == Control::ProfilePathField) return Profile();
    if (!desc.text_key.empty()) {
      return table.GetText(desc.text_group, desc.text_key);
    }
    if (desc.kind == ControlKind::kCombo) {
      return table.GetText("Names", "LanguagePrompt");
    }
    return std::string(desc.fixed_text);
  }

  // Place and size of every control at `dpi`. One-line labels and check
  // boxes may grow to the right to show a caption the font makes wider.
  void ExpectLayout(int dpi) {
    auto s = [dpi](int v) { return MulDiv(v, dpi, kFieldsDpi); };
    const SIZE inner = app_->ClientSize();
    EXPECT_EQ(inner.cx, s(kWindowWidth));
    EXPECT_EQ(inner.cy, s(kWindowHeight));
    for (const ControlRow& desc : MainWindowControls()) {
      const ControlView v = app_->View(ControlId(desc.control));
      SCOPED_TRACE(std::string(desc.text_key) + " " +
                   std::to_string(static_cast<int>(desc.control)));
      ASSERT_TRUE(v.found);
      EXPECT_EQ(Lower(v.cls), ClassOf(desc.kind));
      const RECT& r = v.rect;
      if (desc.kind == ControlKind::kStatusBar) {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, inner.cx);
        EXPECT_EQ(r.bottom, inner.cy);
        EXPECT_GE(r.top, s(210));
        continue;
      }
      EXPECT_EQ(r.left, s(desc.x));
      EXPECT_EQ(r.top, s(desc.y));
      EXPECT_EQ(r.bottom - r.top, s(desc.h));
      const bool may_grow = desc.kind == ControlKind::kCheck ||
                            (desc.kind == ControlKind::kLabel && desc.h <= 20);
      if (desc.kind == ControlKind::kSpin) {
        // The edit and its arrows share the rectangle side by side.
        const ControlView arrows = app_->View(ControlId(desc.control) + 100);
        ASSERT_TRUE(arrows.found);
        EXPECT_EQ(arrows.rect.left, r.right);
        EXPECT_EQ(arrows.rect.right, s(desc.x + desc.w));
        EXPECT_EQ(arrows.rect.top, r.top);
        EXPECT_EQ(arrows.rect.bottom, r.bottom);
      } else if (may_grow) {
        EXPECT_GE(r.right - r.left, s(desc.w));
      } else {
        EXPECT_EQ(r.right - r.left, s(desc.w));
      }
    }
  }

  void ExpectTexts(StringTable& table) {
    for (const ControlRow& desc : MainWindowControls()) {
      if (desc.kind == ControlKind::kTabPanel ||
          desc.kind == ControlKind::kTrackBar ||
          desc.kind == ControlKind::kStatusBar) {
        continue;
      }
      const ControlView v = app_->View(ControlId(desc.control));
      EXPECT_EQ(v.text, Expected(table, desc)) << desc.text_key;
    }
    bool centred = false;
    EXPECT_EQ(app_->StatusText(ControlId(Control::MainStatusBar), &centred),
              table.GetText("MainWindow", "StatusBarText"));
    EXPECT_TRUE(centred);
  }

  std::string work_;
  std::string home_;
  std::unique_ptr<MovedDesktop> desktop_;
  std::unique_ptr<AppUnderTest> app_;
};

// The labels that only name a field for accessibility tools.
bool NamingLabel(Control c) {
  return c == Control::HourName || c == Control::MinuteName ||
         c == Control::LanguageName;
}

// The warning sign shows only while the standing line warns; this start
// has no history, so there is nothing to warn of.
bool StartsHidden(Control c) {
  return c == Control::TextMonth || c == Control::ButtonDeleteTask ||
         c == Control::ButtonOpenLocation || c == Control::StandingIcon ||
         NamingLabel(c);
}

bool StartsDisabled(Control c) {
  return (c >= Control::OptionSunday && c <= Control::OptionSaturday) ||
         (c >= Control::OptionFirst && c <= Control::OptionLastDay) ||
         c == Control::ButtonCreateTask || c == Control::ButtonCreateBackup ||
         c == Control::ButtonOpenLocation;  // Restore needs no Backup folder
}

TEST_F(WindowUiTest, EnglishWindowShowsItsDescription) {
  Launch();
  StringTable english;
  english.BuildDefaults();
  EXPECT_TRUE(app_->WindowVisible());
  EXPECT_FALSE(app_->TopMost());
  EXPECT_FALSE(app_->TrayIconPresent());
  wchar_t title[64] = {};
  GetWindowTextW(app_->main_window(), title, 64);
  EXPECT_EQ(e2e::U(title), "Quillvault");
  ExpectLayout(96);
  ExpectTexts(english);
  for (const ControlRow& desc : MainWindowControls()) {
    if (desc.kind == ControlKind::kStatusBar) continue;
    const ControlView v = app_->View(ControlId(desc.control));
    SCOPED_TRACE(desc.text_key);
    EXPECT_EQ(v.visible, !StartsHidden(desc.control));
    EXPECT_EQ(v.enabled, !StartsDisabled(desc.control));
    EXPECT_FALSE(v.checked);
  }
  const int bar = ControlId(Control::CompressionTrackBar);
  EXPECT_EQ(app_->TrackMin(bar), 0);
  EXPECT_EQ(app_->TrackMax(bar), 9);
  EXPECT_EQ(app_->TrackTicks(bar), 10);
  EXPECT_EQ(app_->TrackPosition(bar), 0);
  // Each language by its own name; English, in use, has no file here.
  const std::map<std::string, std::string> own_names = {
      {"dutch.lng", "Nederlands"},
      {"german.lng", "Deutsch"},
      {"russian.lng", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"}};
  std::vector<std::string> items = {"Select Language:"};
  for (const std::string& name : ListedLanguageFiles(work_ + "\\Lang"))
    items.push_back(own_names.at(name));
  ASSERT_EQ(items.size(), 4u);  // the folder x.lng is not one of them
  const int combo = ControlId(Control::LanguageCombo);
  EXPECT_EQ(app_->ComboItems(combo), items);
  EXPECT_EQ(app_->ComboSelection(combo), 0);
}

TEST_F(WindowUiTest, RealClicksAndKeysDriveTabsButtonsAndCheckBoxes) {
  Launch();
  const ControlView first_before = app_->View(ControlId(Control::TBPath));
  EXPECT_TRUE(IsWindowVisible(first_before.hwnd));
  app_->ShowTab(3);
  const ControlView check = app_->View(ControlId(Control::CheckClose));
  ASSERT_TRUE(IsWindowVisible(check.hwnd));
  EXPECT_FALSE(IsWindowVisible(first_before.hwnd));

  const int id = ControlId(Control::CheckClose);
  ASSERT_TRUE(ClickControl(check.hwnd));
  EXPECT_TRUE(WaitFor([&] { return app_->View(id).checked; }));
  EXPECT_TRUE(WaitFor([&] {
    return Settings().find("CloseToTray = 1\r\n") != std::string::npos;
  }));
  // A second box: the window goes on top at once.
  const ControlView top = app_->View(ControlId(Control::CheckStayOnTop));
  ASSERT_TRUE(ClickControl(top.hwnd));
  EXPECT_TRUE(WaitFor(
      [&] { return app_->View(ControlId(Control::CheckStayOnTop)).checked; }));
  EXPECT_TRUE(WaitFor([&] { return app_->TopMost(); }));
  EXPECT_NE(Settings().find("StayOnTop = 1\r\n"), std::string::npos);

  // The keyboard: Tab to the next control in creation order, Ctrl+Tab and
  // Ctrl+Shift+Tab through the tabs, each time onto the tab's first control.
  // The warning age's field comes before the buttons' row.
  ASSERT_TRUE(SendKeys("Tab"));
  EXPECT_TRUE(WaitFor([&] {
    return app_->Focus() == app_->Find(ControlId(Control::WarnDaysSpin));
  }));
  ASSERT_TRUE(SendKeys("Tab"));
  EXPECT_TRUE(WaitFor([&] {
    return app_->Focus() ==
           app_->Find(ControlId(Control::ButtonDesktopShortcut));
  }));
  // Enter presses the focused button: the shortcut is made through the
  // shell's link object, and the button goes grey.
  const std::string link = home_ + "\\Desktop\\Quillvault.lnk";
  ASSERT_FALSE(e2e::Exists(link));
  ASSERT_TRUE(SendKeys("Return"));
  EXPECT_TRUE(WaitFor([&] { return e2e::Exists(link); }));
  EXPECT_TRUE(WaitFor([&] {
    return !app_->View(ControlId(Control::ButtonDesktopShortcut)).enabled;
  }));
  ASSERT_TRUE(SendKeys("ctrl+Tab"));
  EXPECT_TRUE(WaitFor([&] { return app_->CurrentTab() == 0; }));
  EXPECT_TRUE(WaitFor([&] {
    return app_->Focus() == app_->Find(ControlId(Control::ProfilePathField));
  }));
  ASSERT_TRUE(SendKeys("ctrl+shift+Tab"));
  EXPECT_TRUE(WaitFor([&] { return app_->CurrentTab() == 3; }));
  EXPECT_TRUE(WaitFor([&] {
    return app_->Focus() == app_->Find(ControlId(Control::CheckClose));
  }));

  // Hidden controls stay hidden when their tab comes back.
  app_->ShowTab(2);
  EXPECT_FALSE(IsWindowVisible(app_->Find(ControlId(Control::TextMonth))));
  EXPECT_TRUE(IsWindowVisible(app_->Find(ControlId(Control::TaskFrame))));
}

TEST_F(WindowUiTest, SetLocationBrowsesFromTheHomeDriveAndStoresTheFolder) {
  Launch();
  ASSERT_TRUE(ClickControl(app_->Find(ControlId(Control::ButtonSetLocation))));
  std::vector<std::string> texts;
  HWND dialog = app_->WaitForDialog(&texts);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Choose Backup Location:"),
            texts.end());
  // OK takes the folder the dialog starts at: the home drive's root.
  e2e::PressButton(dialog, IDOK);
  const int field = ControlId(Control::BackupPathField);
  EXPECT_TRUE(WaitFor([&] { return app_->View(field).text == "C:\\"; }))
      << app_->View(field).text;
  EXPECT_NE(Settings().find("BkUpDir = C:\\\r\n"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] {
    return app_->View(ControlId(Control::ButtonOpenLocation)).visible &&
           !app_->View(ControlId(Control::ButtonSetLocation)).visible;
  }));
  // The working folder stays where the program started.
  EXPECT_TRUE(e2e::Exists(work_ + "\\7z.exe"));
}

TEST_F(WindowUiTest, GermanWindowShowsGermanCaptions) {
  Launch({{"Language", "2"}});
  Win32FileSystem fs;
  Win32Text text;
  PrefStore prefs(fs, text);
  StringTable german;
  german.LoadLanguage(work_ + "\\Lang\\german.lng", prefs);
  ASSERT_NE(german.GetText("MainWindow", "TBPath"), "Thunderbird Path:");
  ExpectTexts(german);
}

std::string ClassOfWindow(HWND hwnd) {
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  return e2e::U(cls);
}

// The name the accessibility layer reports for the window's client object;
// "<none>" when it reports none.
std::string AccessibleName(HWND hwnd) {
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  const auto from_window = reinterpret_cast<FromWindow>(reinterpret_cast<void*>(
      GetProcAddress(LoadLibraryW(L"oleacc.dll"), "AccessibleObjectFromWindow")));
  IAccessible* object = nullptr;
  if (from_window == nullptr ||
      FAILED(from_window(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                         IID_IAccessible, reinterpret_cast<void**>(&object)))) {
    return "<none>";
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string result = "<none>";
  if (object->get_accName(self, &name) == S_OK && name != nullptr) {
    result = e2e::U(name);
    SysFreeString(name);
  }
  object->Release();
  return result;
}

// Accessibility tools name an input field after the label just before it
// among its siblings; fields without a visible caption have a hidden one.
TEST_F(WindowUiTest, EveryInputFieldIsNamedByTheLabelBeforeIt) {
  Launch({{"Language", "2"}});
  Win32FileSystem fs;
  Win32Text text;
  PrefStore prefs(fs, text);
  StringTable german;
  german.LoadLanguage(work_ + "\\Lang\\german.lng", prefs);
  const auto rows = MainWindowControls();
  int fields = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const ControlKind kind = rows[i].kind;
    if (kind != ControlKind::kEditField && kind != ControlKind::kReadOnlyField &&
        kind != ControlKind::kSpin && kind != ControlKind::kCombo &&
        kind != ControlKind::kTrackBar) {
      continue;
    }
    ++fields;
    SCOPED_TRACE(static_cast<int>(rows[i].control));
    HWND field = app_->Find(ControlId(rows[i].control));
    ASSERT_NE(field, nullptr);
    HWND label = GetWindow(field, GW_HWNDPREV);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Lower(ClassOfWindow(label)), "static");
    const std::string name = app_->Text(label);
    EXPECT_EQ(name, german.GetText(rows[i - 1].text_group,
                                   rows[i - 1].text_key));
    EXPECT_GE(name.size(), 4u);
    // Wine's accessibility layer, like Windows', names an edit field after
    // that label.
    if (Lower(ClassOfWindow(field)) == "edit") {
      EXPECT_EQ(AccessibleName(field), name);
    }
  }
  EXPECT_EQ(fields, 9);  // the full-backup spin box among them
}

TEST_F(WindowUiTest, StartInTrayShowsNoWindowButTheIcon) {
  Launch({{"OpenToTray", "1"}, {"Compression", "12"}});
  EXPECT_FALSE(app_->WindowVisible());
  EXPECT_TRUE(app_->TrayIconPresent());
  EXPECT_TRUE(app_->View(ControlId(Control::CheckStartInTray)).checked);
  EXPECT_EQ(app_->TrackPosition(ControlId(Control::CompressionTrackBar)), 9);
}

class HighDpiWindowUiTest : public WindowUiTest {
 protected:
  void SetUp() override {
    WindowUiTest::SetUp();
    ASSERT_TRUE(SetScreenDpi(144));
  }
  void TearDown() override {
    WindowUiTest::TearDown();
    EXPECT_TRUE(SetScreenDpi(96));
  }
};

TEST_F(HighDpiWindowUiTest, EverythingIsScaledByOneAndAHalf) {
  Launch();
  ExpectLayout(144);
}

// The layout rule, checked on the real window in every language at 96 and
// 144 DPI: on every tab page, no control that can be shown covers another,
// every caption fits its control as its own font draws it, and nothing
// leaves the page.
class LayoutRuleUiTest : public WindowUiTest {
 protected:
  void TearDown() override {
    WindowUiTest::TearDown();
    EXPECT_TRUE(SetScreenDpi(96));
  }

  struct Placed {
    Control control;
    ControlKind kind;
    HWND hwnd;
    RECT rect;  // in the page's inner area, the spin box with its arrows
  };

  // The width and height the caption needs in the program's font, the
  // system's message font (a font handle of the program means nothing in
  // this process); `wrap_width` > 0 wraps it at that width.
  static SIZE Needed(HWND control, int wrap_width) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, wrap_width, 0};
    DrawTextW(dc, text.c_str(), length, &r,
              DT_CALCRECT | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return {r.right - r.left, r.bottom - r.top};
  }

  void CheckPages(const std::string& language, int dpi) {
    auto s = [dpi](int v) { return MulDiv(v, dpi, kFieldsDpi); };
    std::map<int, std::vector<Placed>> pages;
    for (const ControlRow& desc : MainWindowControls()) {
      if (desc.tab < 1 || NamingLabel(desc.control)) continue;
      const ControlView v = app_->View(ControlId(desc.control));
      ASSERT_TRUE(v.found);
      Placed placed{desc.control, desc.kind, v.hwnd, v.rect};
      if (desc.kind == ControlKind::kSpin) {
        placed.rect.right =
            app_->View(ControlId(desc.control) + kSpinArrowsIdOffset).rect.right;
      }
      pages[desc.tab].push_back(placed);
    }
    for (auto& [tab, controls] : pages) {
      app_->ShowTab(tab - 1);
      RECT page{};
      GetClientRect(GetParent(controls.front().hwnd), &page);
      for (size_t i = 0; i < controls.size(); ++i) {
        const Placed& a = controls[i];
        const RECT& r = a.rect;
        SCOPED_TRACE(language + " at " + std::to_string(dpi) + " DPI, tab " +
                     std::to_string(tab) + ", control " +
                     std::to_string(static_cast<int>(a.control)) + " \"" +
                     app_->Text(a.hwnd) + "\"");
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, page.right) << "leaves the page";
        EXPECT_LE(r.bottom, page.bottom) << "leaves the page";
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        switch (a.kind) {
          case ControlKind::kLabel:
          case ControlKind::kHyperlink:
            if (height <= s(20)) {
              EXPECT_LE(Needed(a.hwnd, 0).cx, width) << "cut";
            } else {
              EXPECT_LE(Needed(a.hwnd, width).cy, height) << "cut";
            }
            break;
          case ControlKind::kButton:
            // The edge and the focus frame take a few pixels on each side.
            EXPECT_LE(Needed(a.hwnd, 0).cx + s(8), width) << "cut";
            break;
          case ControlKind::kCheck:
          case ControlKind::kOption:
            EXPECT_LE(Needed(a.hwnd, 0).cx + GetSystemMetrics(SM_CXMENUCHECK) +
                          s(4),
                      width)
                << "cut";
            break;
          case ControlKind::kFrame:
            EXPECT_LE(Needed(a.hwnd, 0).cx + s(16), width) << "cut";
            break;
          default:
            break;
        }
        for (size_t j = i + 1; j < controls.size(); ++j) {
          const Placed& b = controls[j];
          // The frame holds the schedule's controls; the two Backup-path
          // buttons take turns at one place.
          if (a.kind == ControlKind::kFrame || b.kind == ControlKind::kFrame) {
            continue;
          }
          if (a.control == Control::ButtonSetLocation &&
              b.control == Control::ButtonOpenLocation) {
            continue;
          }
          RECT both{};
          EXPECT_FALSE(IntersectRect(&both, &a.rect, &b.rect))
              << "covers control " << static_cast<int>(b.control) << " \""
              << app_->Text(b.hwnd) << "\"";
        }
      }
    }
  }
};

TEST_F(LayoutRuleUiTest, NothingOverlapsIsCutOrLeavesThePage) {
  const std::pair<const char*, const char*> languages[] = {
      {"English", "1"}, {"German", "2"}, {"Dutch", "0"}, {"Russian", "3"}};
  for (int dpi : {96, 144}) {
    ASSERT_TRUE(SetScreenDpi(dpi));
    for (const auto& [language, value] : languages) {
      Launch({{"Language", value}});
      CheckPages(language, dpi);
      EXPECT_EQ(app_->End(MenuId(MenuItem::QuitApp)), 0u);
      app_.reset();
    }
  }
}

}  // namespace
}  // namespace qv::ui
