// Drives the real quillvault.exe under Wine from outside: starts it in a
// prepared folder, finds its main window and every control by its ID, reads
// what the user would see, answers message boxes, sends real mouse clicks and
// keys through xdotool on the X display, and ends the program.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace qv::ui {

/// What one native control shows.
struct ControlView {
  bool found = false;
  HWND hwnd = nullptr;
  std::string cls;
  RECT rect{};  // relative to the inner area of its parent (page or window)
  std::string text;
  bool enabled = false;
  bool visible = false;  // its own visibility, whatever tab is shown
  bool checked = false;
};

/// Makes this test process aware of the screen DPI, so that coordinates it
/// reads are physical pixels like those of the program. Call first.
void BecomeDpiAware();

class AppUnderTest {
 public:
  AppUnderTest() = default;
  ~AppUnderTest();
  AppUnderTest(const AppUnderTest&) = delete;
  AppUnderTest& operator=(const AppUnderTest&) = delete;

  /// Starts the program in `folder` with the environment changes given, on
  /// the named desktop when one is given (else on this process's).
  bool Start(const std::string& program, const std::string& folder,
             const std::map<std::string, std::string>& set_env,
             const std::string& desktop = "");
  /// Waits until the main window exists (shown or not); false on timeout.
  bool WaitForWindow(DWORD timeout_ms = 30000);
  /// Waits until the program waits for input (its start-up is done).
  void WaitUntilIdle();
  /// Returns once the program has handled what it was sent so far.
  void Sync() const;
  HWND main_window() const { return main_; }
  DWORD process_id() const { return process_.dwProcessId; }

  /// The control with this ID anywhere in the main window; null if none.
  HWND Find(int id) const;
  ControlView View(int id) const;
  std::string Text(HWND hwnd) const;
  /// Range and position of a track bar, and how many ticks it shows.
  int TrackPosition(int id) const;
  int TrackMin(int id) const;
  int TrackMax(int id) const;
  int TrackTicks(int id) const;
  std::vector<std::string> ComboItems(int id) const;
  int ComboSelection(int id) const;
  /// The text of the status bar's one part as the user reads it (without
  /// the tab that centres it), and whether it is centred.
  std::string StatusText(int id, bool* centred = nullptr) const;
  /// The inner size of the main window.
  SIZE ClientSize() const;
  bool WindowVisible() const;
  bool TopMost() const;
  /// Whether the notification area holds the program's icon.
  bool TrayIconPresent(UINT icon_id = 1) const;
  /// Selects a tab with a real click on it.
  void ShowTab(int index) const;
  int CurrentTab() const;
  /// The window that has the keyboard focus in the program.
  HWND Focus() const;
  /// The file names of the modules loaded in the program, lower case.
  std::vector<std::string> LoadedModules() const;

  /// The first dialog window (message box, folder or file dialog) the
  /// program shows within the time; null if none. `texts` gets the texts of
  /// its static controls.
  HWND WaitForDialog(std::vector<std::string>* texts, DWORD timeout_ms = 15000);

  /// Answers every message box the program shows now; returns them.
  std::vector<e2e::SeenBox> AnswerBoxes(int button = IDOK);
  /// Waits for message boxes and answers those up then; empty when none
  /// came within the time.
  std::vector<e2e::SeenBox> WaitAndAnswerBoxes(int button = IDOK,
                                               DWORD timeout_ms = 10000);
  /// Waits for the next dialog, presses `button` on it and waits until it
  /// is gone; says what it showed ("<no box>" as title when none came).
  e2e::SeenBox AnswerNextDialog(int button, DWORD timeout_ms = 15000);

  /// Asks the main window to close and waits for the program to end. When
  /// it is still running after a few seconds (it went to the tray), sends
  /// `quit_command` as a menu choice when given. Ends it by force after the
  /// timeout. Returns the exit code.
  DWORD End(int quit_command = 0, DWORD timeout_ms = 20000);

 private:
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

/// The user's desktop folder moved to `folder`, as the shell records it
/// (the user's shell folders in the registry), while this object lives; the
/// earlier value comes back at its end. Programs started meanwhile find the
/// desktop there.
class MovedDesktop {
 public:
  explicit MovedDesktop(const std::string& folder);
  ~MovedDesktop();
  MovedDesktop(const MovedDesktop&) = delete;
  MovedDesktop& operator=(const MovedDesktop&) = delete;
  bool set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  bool had_ = false;
  bool set_ = false;
  DWORD old_type_ = REG_EXPAND_SZ;
  DWORD old_size_ = 0;
  wchar_t old_[MAX_PATH * 2] = {};
};

using e2e::WaitFor;

/// Real input on the X display through xdotool; Wine maps window
/// coordinates 1:1 to the display's. A click comes as a hand gives it: Wine
/// may take a press without a motion before it, or a press and release at
/// once, for no click at all, and two clicks close together for a double
/// click. So the pointer comes from elsewhere after a pause and the button
/// is held briefly.
bool ClickAt(int x, int y, int button = 1);
bool ClickControl(HWND control);
/// xdotool key names, e.g. "Tab", "ctrl+Tab", "space".
bool SendKeys(const std::string& keys);
/// Runs xdotool with these arguments and waits for it.
bool Xdotool(const std::string& arguments);

}  // namespace qv::ui
