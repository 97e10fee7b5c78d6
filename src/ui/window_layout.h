// The main window as data: every control with its kind, tab, place, size,
// caption and initial state, in the order of creation, and the pop-up menu.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/gui.h"

namespace qv {

inline constexpr int kWindowWidth = 500;
inline constexpr int kWindowHeight = 235;
inline constexpr int kTabCount = 4;
/// At most this many characters of the tray tooltip are shown.
inline constexpr std::size_t kTrayTooltipMax = 63;

struct TabRow {
  std::string_view text_group;
  std::string_view text_key;
};

/// The four tab captions, in tab order.
std::span<const TabRow> MainTabs();

/// The tab panel, every control of tabs 1 to 4 and the status bar, in the
/// order in which they are created (the status bar after the last control of
/// tab 1).
std::span<const ControlRow> MainWindowControls();

/// The row of one control; null for the tray icon, which has no row.
const ControlRow* FindControl(Control control);

struct MenuRow {
  bool is_separator;
  MenuItem item;
  std::string_view text_key;  // in group PopUpMenu
};

/// The pop-up menu of the tray icon, top to bottom.
std::span<const MenuRow> PopUpMenuItems();

/// The controls of one option group, in creation order, as the rows give
/// them.
std::vector<Control> OptionGroupMembers(OptionGroup group);

}  // namespace qv
