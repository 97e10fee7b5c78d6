/*
 * Records each Gui call as state a test can read back, instead of drawing anything. Controls live
 * in an array indexed by the Control value. Window, tray, menu, timer and status fields hold the
 * latest state, with histories for status text, taskbar progress and tray tooltips. Most calls
 * also append a line to an optional shared trace. Dialogs and WaitEvent take scripted answers from
 * the front of deques: an empty deque reads as cancelled, or as a close request for WaitEvent.
 * FakeShellLinks hands out links that note each setter in the owner's calls and, on Save, add a
 * link file to the owner's fake file system.
 */
#include "platform/fake/fake_gui.h"

namespace qv {

namespace {

// A null trace turns tracing off, so each fake works with or without a shared trace.
void Note(Trace* trace, std::string entry) {
  if (trace != nullptr) trace->push_back(std::move(entry));
}

// Controls appear in the trace by their enum number, as in "gui create 3".
std::string Id(Control c) { return std::to_string(static_cast<int>(c)); }

}  // namespace

bool FakeGui::OpenWindow(const std::string& t, int width, int height,
                         bool visible) {
  Note(trace, "gui open " + std::to_string(width) + "x" +
                  std::to_string(height) + (visible ? " visible" : " hidden"));
  // The open is traced before open_fails is checked. A refused open therefore still shows in the
  // trace but leaves window_open, title and visibility as they were.
  if (open_fails) return false;
  window_open = true;
  title = t;
  window_visible = visible;
  return true;
}

void FakeGui::CreateControl(const ControlRow& desc, const std::string& text) {
  Note(trace, "gui create " + Id(desc.control));
  FakeControl& c = at(desc.control);
  c.created = true;
  c.desc = desc;
  c.text = text;
  // A combo starts with no selection (-1), so GetText returns "" until SetState picks an item.
  if (desc.kind == ControlKind::kCombo) c.state = -1;
  // The status bar's first text becomes status_text without entering status_history, which only
  // SetStatusText feeds.
  if (desc.kind == ControlKind::kStatusBar) status_text = text;
  created.push_back(desc.control);
}

void FakeGui::AddTab(const std::string& caption) {
  Note(trace, "gui tab " + caption);
  tabs.push_back(caption);
}

void FakeGui::AddListItem(Control control, const std::string& text) {
  at(control).items.push_back(text);
}

bool FakeGui::CreatePopUpMenu(const std::vector<MenuEntry>& entries) {
  Note(trace, "gui menu");
  // On failure the earlier menu entries are kept.
  if (menu_fails) return false;
  menu = entries;
  return true;
}

void FakeGui::StartTimer(int id, uint32_t interval_ms) {
  Note(trace, "gui timer " + std::to_string(id));
  timers.emplace_back(id, interval_ms);
}

void FakeGui::StopTimer(int id) {
  Note(trace, "gui timer stop " + std::to_string(id));
  // Every running timer with this id is dropped, so a timer started twice is stopped by one call.
  std::erase_if(timers, [id](const auto& t) { return t.first == id; });
}

void FakeGui::SetEnabled(Control control, bool enabled) {
  at(control).enabled = enabled;
}

bool FakeGui::IsEnabled(Control control) { return at(control).enabled; }

void FakeGui::SetVisible(Control control, bool visible) {
  at(control).visible = visible;
}

void FakeGui::SetText(Control control, const std::string& text) {
  at(control).text = text;
}

std::string FakeGui::GetText(Control control) {
  const FakeControl& c = at(control);
  // A drop-down list reads as its selected item, as the native one does.
  if (c.desc.kind == ControlKind::kCombo) {
    // A selection outside the items reads as empty: state 2 with two items gives "".
    if (c.state < 0 || static_cast<size_t>(c.state) >= c.items.size()) return "";
    return c.items[static_cast<size_t>(c.state)];
  }
  return c.text;
}

void FakeGui::SetState(Control control, int64_t state) {
  FakeControl& c = at(control);
  // Selecting an option button clears the others of its group only.
  if (c.desc.kind == ControlKind::kOption && state == 1) {
    for (FakeControl& other : controls) {
      if (other.created && other.desc.kind == ControlKind::kOption &&
          other.desc.group == c.desc.group) {
        other.state = 0;
      }
    }
  }
  c.state = state;
}

int64_t FakeGui::GetState(Control control) { return at(control).state; }

void FakeGui::SetFocus(Control control) {
  Note(trace, "gui focus " + Id(control));
  focus = control;
}

void FakeGui::SetTooltip(Control control, const std::string& text) {
  at(control).tooltip = text;
}

void FakeGui::SetStatusText(const std::string& text) {
  status_text = text;
  status_history.push_back(text);
}

void FakeGui::ShowMainWindow(WindowShow how) {
  Note(trace, how == WindowShow::kHide ? "gui hide" : "gui restore");
  // Only kRestore makes the window visible. Any other value counts as hidden, though the trace
  // says "gui restore" for everything but kHide.
  window_visible = how == WindowShow::kRestore;
}

bool FakeGui::MainWindowShown() { return window_visible; }

void FakeGui::SetTaskbarProgress(int percent) {
  taskbar_progress = percent;
  taskbar_history.push_back(percent);
}

void FakeGui::SetStayOnTop(bool top) {
  Note(trace, top ? "gui topmost on" : "gui topmost off");
  on_top = top;
}

void FakeGui::AddTrayIcon(const std::string& tooltip) {
  Note(trace, "gui tray add " + tooltip);
  tray_present = true;
  tray_tooltip = tooltip;
  // Counts every add, including a second one while the icon is already present.
  ++tray_adds;
}

void FakeGui::RemoveTrayIcon() {
  Note(trace, "gui tray remove");
  tray_present = false;
  tray_tooltip.clear();
}

void FakeGui::SetTrayTooltip(const std::string& tooltip) {
  // The history keeps each tooltip, but the live one changes only while the icon exists.
  if (tray_present) tray_tooltip = tooltip;
  tooltip_history.push_back(tooltip);
}

void FakeGui::PaintNow() { Note(trace, "gui paint"); }

void FakeGui::ShowTrayNotification(const std::string& heading,
                                   const std::string& text, NoticeIcon icon) {
  Note(trace, "gui notify " + heading + ": " + text);
  // Always traced, but kept only while the tray icon is present. notifications and notice_icons
  // stay paired by index.
  if (!tray_present) return;
  notifications.push_back(heading + ": " + text);
  notice_icons.push_back(icon);
}

void FakeGui::SetMenuItemEnabled(MenuItem item, bool enabled) {
  menu_items_enabled[static_cast<size_t>(item)] = enabled;
}

void FakeGui::ShowPopUpMenu() {
  Note(trace, "gui popup");
  ++popups_shown;
}

Event FakeGui::WaitEvent(uint32_t timeout_ms, Program* program) {
  wait_timeouts.push_back(timeout_ms);
  // on_wait runs first, then on_dry gets one chance to refill an empty queue before a close is
  // returned.
  if (on_wait) on_wait(timeout_ms, program);
  if (events.empty() && on_dry) on_dry();
  if (events.empty()) {
    ++dry_waits;
    Event close;
    close.kind = EventKind::kClose;
    return close;
  }
  Event e = events.front();
  events.pop_front();
  return e;
}

std::string FakeGui::BrowseFolder(const std::string& text,
                                  const std::string& start_folder) {
  Note(trace, "gui browse " + start_folder);
  // A browse call records an empty filter and pattern, so every dialog kind fills the same record.
  dialog_calls.push_back({"browse", text, start_folder, "", ""});
  if (folder_answers.empty()) return "";
  std::string answer = folder_answers.front();
  folder_answers.pop_front();
  return answer;
}

std::string FakeGui::OpenFileDialog(const std::string& t,
                                    const std::string& start_folder,
                                    const std::string& filter_name,
                                    const std::string& pattern) {
  Note(trace, "gui open-file " + start_folder);
  dialog_calls.push_back({"open", t, start_folder, filter_name, pattern});
  if (file_answers.empty()) return "";
  std::string answer = file_answers.front();
  file_answers.pop_front();
  return answer;
}

std::optional<PasswordEntry> FakeGui::AskPassword(
    const PasswordPrompt& prompt) {
  Note(trace, "gui password " + prompt.title);
  password_prompts.push_back(prompt);
  // A queued nullopt is also a cancel, so a test can script a cancel between real answers.
  if (password_answers.empty()) return std::nullopt;
  std::optional<PasswordEntry> answer = password_answers.front();
  password_answers.pop_front();
  return answer;
}

std::optional<std::vector<size_t>> FakeGui::ChooseTreeRows(
    const TreePrompt& prompt) {
  Note(trace, "gui tree " + prompt.title);
  tree_prompts.push_back(prompt);
  if (tree_answers.empty()) return std::nullopt;
  std::optional<std::vector<size_t>> answer = tree_answers.front();
  tree_answers.pop_front();
  return answer;
}

// ---------------------------------------------------------------------------

namespace {

class FakeShellLink : public ShellLink {
 public:
  // Keeps a reference to its FakeShellLinks, which must outlive it.
  explicit FakeShellLink(FakeShellLinks& owner) : owner_(owner) {}
  void SetPath(const std::string& v) override { Call("SetPath " + v); }
  void SetArguments(const std::string& v) override {
    Call("SetArguments " + v);
  }
  void SetWorkingDirectory(const std::string& v) override {
    Call("SetWorkingDirectory " + v);
  }
  void SetDescription(const std::string& v) override {
    Call("SetDescription " + v);
  }
  void SetShowCmd(int v) override { Call("SetShowCmd " + std::to_string(v)); }
  void SetHotkey(int v) override { Call("SetHotkey " + std::to_string(v)); }
  void SetIconLocation(const std::string& path, int index) override {
    Call("SetIconLocation " + path + "," + std::to_string(index));
  }
  bool Save(const std::string& link_path) override {
    // With persist_missing the save fails and no link file is added.
    if (owner_.persist_missing) {
      Call("QueryInterface IPersistFile failed");
      return false;
    }
    Call("Save " + link_path);
    if (owner_.fs != nullptr) owner_.fs->AddFile(link_path, "link");
    return true;
  }

 private:
  void Call(const std::string& entry) {
    owner_.calls.push_back(entry);
    Note(owner_.trace, "link " + entry);
  }
  FakeShellLinks& owner_;
};

}  // namespace

std::unique_ptr<ShellLink> FakeShellLinks::Create() {
  // Even a failed creation is recorded in calls and in the trace before nullptr is returned.
  calls.emplace_back(create_fails ? "Create failed" : "Create");
  Note(trace, calls.back());
  if (create_fails) return nullptr;
  return std::make_unique<FakeShellLink>(*this);
}

}  // namespace qv
