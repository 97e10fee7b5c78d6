/*
 * Backs the platform ports with in-memory fakes that record what they are asked and let a test
 * script refusals. FakeFileSystem keeps a sorted map from normalized upper-case keys to nodes.
 * Every path goes through Key, and every change asks Changing first. Open files, holds and turns
 * register on their node, so later opens, removals and renames see them. FakeLauncher copies a
 * per-file script into each started program after a start hook may rewrite it, while FakeWork runs
 * its function only when waited for. The other fakes return queued or fixed answers, and
 * FakeSecrets seals text per user in a reversible form.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace qv {

std::string FakeEnvironment::GetVar(const std::string& name) {
  // Names match ignoring ASCII case. The first match in vars wins, and an unknown name reads as
  // "".
  for (const auto& [key, value] : vars) {
    if (EqualsIgnoreAsciiCase(key, name)) return value;
  }
  return "";
}

namespace {
void Note(Trace* trace, std::string entry) {
  if (trace != nullptr) trace->push_back(std::move(entry));
}
}  // namespace

bool FakeEnvironment::ChangeDirectory(const std::string& folder) {
  Note(trace, "chdir " + folder);
  // A refused change is traced but neither recorded nor applied.
  if (refuse_change) return false;
  directory_changes.push_back(folder);
  current_directory = folder;
  // The stored folder always ends in a backslash. A relative path joined to it by Key therefore
  // gets a doubled separator, which Key collapses.
  if (current_directory.empty() || current_directory.back() != '\\') {
    current_directory.push_back('\\');
  }
  return true;
}

void FakeClock::SleepMs(uint32_t ms) {
  Note(trace, "sleep " + std::to_string(ms));
  sleeps.push_back(ms);
  // on_sleep lets a test change state at each sleep, so a loop that waits can see its condition
  // met.
  if (on_sleep) on_sleep(ms);
}

// ---------------------------------------------------------------------------

FakeText::FakeText() : ansi_to_unicode(256) {
  // Windows-1252: Latin-1 with typographic characters in 0x80..0x9F.
  static constexpr char32_t k80[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  // Bytes 0x80 to 0x9F take their code point from k80. Every other byte maps to the code point of
  // the same value.
  for (int b = 0; b < 256; ++b) {
    ansi_to_unicode[static_cast<size_t>(b)] =
        (b >= 0x80 && b < 0xA0) ? k80[b - 0x80] : static_cast<char32_t>(b);
  }
}

std::string FakeText::AnsiToUtf8(std::string_view ansi) {
  std::string out;
  for (char c : ansi) {
    AppendUtf8(ansi_to_unicode[static_cast<unsigned char>(c)], &out);
  }
  return out;
}

std::string FakeText::Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  for (char32_t cp : DecodeUtf8(utf8)) {
    // The reverse lookup takes the first byte whose table entry equals cp. A code point the table
    // lacks, or 0xFFFD, which several slots share, becomes default_char.
    auto it = std::find(ansi_to_unicode.begin(), ansi_to_unicode.end(), cp);
    out.push_back(it == ansi_to_unicode.end() || cp == 0xFFFD
                      ? default_char
                      : static_cast<char>(it - ansi_to_unicode.begin()));
  }
  return out;
}

std::string FakeText::ToUpper(std::string_view utf8) {
  std::u32string text = DecodeUtf8(utf8);
  for (char32_t& cp : text) {
    // ASCII, Latin-1 and basic Cyrillic.
    if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) ||
        (cp >= 0x430 && cp <= 0x44F)) {
      // For example, 'a' (0x61) becomes 'A' (0x41) and 0x430 becomes 0x410. Anything outside the
      // ranges is left unchanged.
      cp -= 0x20;
    } else if (cp >= 0x450 && cp <= 0x45F) {
      // 0x450 to 0x45F map to 0x400 to 0x40F.
      cp -= 0x50;
    }
  }
  return EncodeUtf8(text);
}

// ---------------------------------------------------------------------------

std::string FakeFileSystem::Key(const std::string& path) const {
  // A relative path is joined to the current folder, without a leading ".\\". The result is
  // upper-cased, slashes become backslashes, doubled separators collapse and trailing ones are
  // cut, except in a three-character root. For example, "d:/Backups//a.7z" becomes
  // "D:\\BACKUPS\\A.7Z" and "D:\\Backups\\" becomes "D:\\BACKUPS". The size check in the loop
  // keeps a leading pair of backslashes.
  std::string full = path;
  const bool absolute = (path.size() >= 2 && path[1] == ':') ||
                        (!path.empty() && (path[0] == '\\' || path[0] == '/'));
  if (!absolute && current_directory != nullptr) {
    full = *current_directory + "\\" +
           (path.rfind(".\\", 0) == 0 ? path.substr(2) : path);
  }
  std::string key = AsciiUpper(full);
  std::replace(key.begin(), key.end(), '/', '\\');
  // Windows collapses doubled separators inside a path.
  std::string collapsed;
  for (char c : key) {
    if (c == '\\' && collapsed.size() > 1 && collapsed.back() == '\\') continue;
    collapsed.push_back(c);
  }
  while (collapsed.size() > 3 && collapsed.back() == '\\') collapsed.pop_back();
  return collapsed;
}

namespace {

std::string ParentKey(const std::string& key) {
  // The parent is everything before the last backslash: "D:\\BACKUPS\\A.7Z" has parent
  // "D:\\BACKUPS", which is also the key of "D:\\Backups\\".
  const size_t slash = key.rfind('\\');
  return slash == std::string::npos ? "" : key.substr(0, slash);
}

bool WritesIn(OpenMode mode) {
  return mode == OpenMode::kReadWriteShareRead ||
         mode == OpenMode::kReadWriteExisting ||
         mode == OpenMode::kCreateAlways || mode == OpenMode::kAppendShareAll;
}

bool SharesWrite(OpenMode mode) {
  return mode == OpenMode::kReadShareReadWrite ||
         mode == OpenMode::kAppendShareAll;
}

bool Creates(OpenMode mode) {
  return mode == OpenMode::kCreateAlways || mode == OpenMode::kAppendShareAll;
}

}  // namespace

class FakeFile : public File {
 public:
  FakeFile(FakeFileSystem* fs, std::string key, bool write, bool share_write)
      : fs_(fs), key_(std::move(key)), handle_{write, share_write} {
    // The handle is registered on the node for as long as this object lives. Open handles block
    // Remove, Replace and conflicting opens.
    node().handles.push_back(&handle_);
  }
  ~FakeFile() override {
    auto it = fs_->nodes_.find(key_);
    if (it == fs_->nodes_.end()) return;
    auto& handles = it->second.handles;
    handles.erase(std::remove(handles.begin(), handles.end(), &handle_),
                  handles.end());
  }
  bool ReadAll(std::string* content) override {
    *content = node().content;
    return true;
  }
  bool ReadStart(size_t count, std::string* bytes) override {
    *bytes = node().content.substr(0, count);
    return true;
  }
  bool Size(uint64_t* size) override {
    *size = node().content.size();
    return true;
  }
  bool Rewrite(std::string_view bytes) override {
    if (!handle_.write) return false;
    // The old content is dropped first, so a write cut short by space leaves only the part that
    // fit.
    node().content.clear();
    return Write(bytes);
  }
  bool Append(std::string_view bytes) override {
    if (!handle_.write) return false;
    return Write(bytes);
  }
  bool Flush() override { return true; }

 private:
  FakeFileSystem::Node& node() { return fs_->nodes_[key_]; }
  bool Write(std::string_view bytes) {
    // A negative space_left means unlimited. Otherwise a write that does not fit appends what fits
    // and fails: with 3 bytes left, "abcde" appends "abc", leaves 0 and returns false.
    if (fs_->space_left >= 0 &&
        static_cast<long long>(bytes.size()) > fs_->space_left) {
      node().content.append(
          bytes.substr(0, static_cast<size_t>(fs_->space_left)));
      fs_->space_left = 0;
      return false;
    }
    if (fs_->space_left >= 0)
      fs_->space_left -= static_cast<long long>(bytes.size());
    node().content.append(bytes);
    return true;
  }

  FakeFileSystem* fs_;
  std::string key_;
  FakeFileSystem::Handle handle_;
};

PathKind FakeFileSystem::Stat(const std::string& path) {
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end()) return PathKind::kNone;
  return it->second.folder ? PathKind::kFolder : PathKind::kFile;
}

bool FakeFileSystem::RootExists(const std::string& path) {
  const std::string key = Key(path);
  for (const std::string& root : missing_roots) {
    const std::string missing = Key(root);
    // A path is unreachable when its key equals a missing root or continues it after a backslash.
    // "D:\\A" blocks "D:\\A\\B" but not "D:\\AB".
    if (key.rfind(missing, 0) == 0 &&
        (key.size() == missing.size() || key[missing.size()] == '\\')) {
      return false;
    }
  }
  return true;
}

bool FakeFileSystem::CanCreateIn(const std::string& key) const {
  const std::string parent = ParentKey(key);
  for (const auto& folder : unwritable_folders) {
    if (Key(folder) == parent) return false;
  }
  return true;
}

std::unique_ptr<File> FakeFileSystem::Open(const std::string& path,
                                           OpenMode mode) {
  const std::string key = Key(path);
  const bool write = WritesIn(mode);
  const bool share_write = SharesWrite(mode);
  auto it = nodes_.find(key);
  // Checks run in this order: folders and locked paths, then creating modes spend a change even on
  // an existing file, then a missing file needs a creating mode and a writable parent, then
  // read_only refuses writers.
  if (it != nodes_.end() && it->second.folder) return nullptr;
  for (const auto& held : locked) {
    if (Key(held) == key) return nullptr;
  }
  if (Creates(mode) && !Changing()) return nullptr;
  if (it == nodes_.end()) {
    if (!Creates(mode) || !CanCreateIn(key)) return nullptr;
  }
  if (write) {
    for (const auto& ro : read_only) {
      if (Key(ro) == key) return nullptr;
    }
  }
  if (it != nodes_.end()) {
    for (const Handle* h : it->second.handles) {
      // A writer needs every open handle to share write. Any opener is refused by an open writer
      // unless the opener shares write itself.
      if ((write && !h->share_write) || (h->write && !share_write)) {
        return nullptr;
      }
    }
  }
  // Only a successful open is traced.
  Note(trace, std::string(write ? "open-write " : "open-read ") + path);
  Node& node = nodes_[key];
  // A new node keeps the spelling of the path it was created with, and ListFiles returns that
  // spelling.
  if (it == nodes_.end()) node.name = path;
  // kCreateAlways empties an existing file; other modes keep its content.
  if (mode == OpenMode::kCreateAlways) node.content.clear();
  if (write) writes_opened.push_back(path);
  return std::make_unique<FakeFile>(this, key, write, share_write);
}

bool FakeFileSystem::Replace(const std::string& from, const std::string& to) {
  // Recorded and traced before any check, so refused replaces show too. refuse_replace fails
  // without spending a change.
  replaces.push_back(from + " -> " + to);
  Note(trace, "replace " + from + " -> " + to);
  if (refuse_replace) return false;
  if (!Changing()) return false;
  auto src = nodes_.find(Key(from));
  if (src == nodes_.end() || src->second.folder ||
      !src->second.handles.empty()) {
    return false;
  }
  auto dst = nodes_.find(Key(to));
  if (dst != nodes_.end() &&
      (dst->second.folder || !dst->second.handles.empty())) {
    return false;
  }
  for (const auto& ro : read_only) {
    if (Key(ro) == Key(to)) return false;
  }
  Node moved = std::move(src->second);
  nodes_.erase(src);
  // An existing target keeps its spelling; otherwise the moved node takes `to` as its name.
  moved.name = dst != nodes_.end() ? dst->second.name : to;
  nodes_[Key(to)] = std::move(moved);
  return true;
}

namespace {

class FakeTurn : public FileTurn {
 public:
  FakeTurn(FakeFileSystem& fs, std::string path)
      : fs_(fs), path_(std::move(path)) {}
  ~FakeTurn() override {
    // Turns on one key are counted, so the entry disappears only when the last one ends.
    if (--fs_.turns_held[fs_.Key(path_)] == 0) {
      fs_.turns_held.erase(fs_.Key(path_));
    }
    Note(fs_.trace, "end-turn " + path_);
  }

 private:
  FakeFileSystem& fs_;
  std::string path_;
};

}  // namespace

std::unique_ptr<FileTurn> FakeFileSystem::TakeTurn(const std::string& path) {
  Note(trace, "turn " + path);
  // A refused turn returns nullptr and is not counted.
  if (refuse_turns) return nullptr;
  ++turns_held[Key(path)];
  return std::make_unique<FakeTurn>(*this, path);
}

bool FakeFileSystem::Changing() {
  // A negative changes_until_cut means no limit. Otherwise that many changes succeed and later
  // ones fail without counting: with a limit of 2, the third change fails and changes stays at 2.
  if (changes_until_cut >= 0 && changes >= changes_until_cut) return false;
  ++changes;
  return true;
}

bool FakeFileSystem::Remove(const std::string& path) {
  if (!Changing()) return false;
  auto it = nodes_.find(Key(path));
  // A missing file or one with an open handle cannot be removed.
  if (it == nodes_.end() || !it->second.handles.empty()) return false;
  nodes_.erase(it);
  return true;
}

namespace {

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  // '*' tries every split of the rest of the name, including the empty one. '?' takes any one
  // character, and other characters match ignoring ASCII case. "*.7z" matches "a.new-1.7z", and
  // "Q?.7z" matches "qa.7Z".
  if (pattern[0] == '*') {
    for (size_t i = 0; i <= name.size(); ++i) {
      if (WildcardMatch(pattern.substr(1), name.substr(i))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != '?' &&
      !EqualsIgnoreAsciiCase(pattern.substr(0, 1), name.substr(0, 1))) {
    return false;
  }
  return WildcardMatch(pattern.substr(1), name.substr(1));
}

}  // namespace

std::vector<std::string> FakeFileSystem::ListFiles(const std::string& folder,
                                                   const std::string& pattern) {
  const std::string parent = Key(folder);
  std::vector<std::string> names;
  for (const auto& [key, node] : nodes_) {
    // Only direct children count: a node belongs when its key's parent equals the folder's key.
    // Names come in key order with their stored spelling.
    if (node.folder || ParentKey(key) != parent) continue;
    const std::string name =
        node.name.substr(node.name.find_last_of("\\/") + 1);
    if (WildcardMatch(pattern, name)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> FakeFileSystem::KeysUnder(
    const std::string& key) const {
  std::vector<std::string> keys;
  // Keys that start with the prefix are contiguous in the sorted map, so the walk stops at the
  // first that does not. Among them only the key itself and keys that continue with a backslash
  // are taken, so "D:\\AB" is not under "D:\\A".
  for (auto it = nodes_.lower_bound(key); it != nodes_.end(); ++it) {
    const std::string& k = it->first;
    if (k.rfind(key, 0) != 0) break;
    if (k.size() == key.size() || k[key.size()] == '\\') keys.push_back(k);
  }
  return keys;
}

bool FakeFileSystem::MakeFolder(const std::string& path) {
  const std::string key = Key(path);
  Note(trace, "mkdir " + path);
  if (!Changing()) return false;
  // Fails when the key exists already, even as a file, or when the parent is unwritable.
  if (nodes_.contains(key) || !CanCreateIn(key)) return false;
  AddFolder(path);
  return true;
}

bool FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  renames.push_back(from + " -> " + to);
  Note(trace, "rename " + from + " -> " + to);
  // refused_renames names calls by their 1-based position in renames, so {2} refuses only the
  // second rename. That refusal spends no change.
  if (refused_renames.contains(static_cast<int>(renames.size()))) return false;
  if (!Changing()) return false;
  const std::string from_key = Key(from);
  const std::vector<std::string> moving = KeysUnder(from_key);
  // The source must exist, and nothing may exist at or under the target. Open files block the move
  // unless renames_move_open_files is set.
  if (moving.empty() || !KeysUnder(Key(to)).empty()) return false;
  for (const std::string& k : moving) {
    if (!nodes_[k].handles.empty() && !renames_move_open_files) return false;
  }
  for (const std::string& k : moving) {
    Node node = std::move(nodes_[k]);
    nodes_.erase(k);
    // Each node keeps the spelling of its part below the moved folder: moving "D:\\Old" to
    // "D:\\New" turns "D:\\Old\\a.txt" into "D:\\New\\a.txt".
    const size_t tail = k.size() - from_key.size();
    node.name = to + node.name.substr(node.name.size() - tail);
    nodes_[Key(to) + k.substr(from_key.size())] = std::move(node);
  }
  return true;
}

bool FakeFileSystem::RemoveTree(const std::string& path) {
  Note(trace, "remove-tree " + path);
  if (!Changing()) return false;
  bool all = true;
  std::vector<std::string> keys = KeysUnder(Key(path));
  // Deepest first, so a folder goes only after what it holds.
  std::reverse(keys.begin(), keys.end());
  for (const std::string& k : keys) {
    const bool held = !nodes_[k].handles.empty();
    const bool holds_more = KeysUnder(k).size() > 1;
    // A held file stays, and so does every folder that still contains something. The call then
    // reports false, but everything else is gone, all for a single change.
    if (held || holds_more) {
      all = false;
      continue;
    }
    nodes_.erase(k);
  }
  return all;
}

std::string FakeFileSystem::FindUndeletableFile(const std::string& folder) {
  for (const std::string& k : KeysUnder(Key(folder))) {
    const Node& node = nodes_[k];
    // The first open file in key order, with its stored spelling, or "" when none is open.
    if (!node.folder && !node.handles.empty()) return node.name;
  }
  return "";
}

class FakeHold : public FileHold {
 public:
  FakeHold(FakeFileSystem& fs, std::string folder)
      : fs_(fs), folder_(std::move(folder)) {
    // The first locked or already open file becomes refused_ and ends construction before any
    // handle is attached, so a refused hold holds nothing.
    for (const std::string& k : fs_.KeysUnder(fs_.Key(folder_))) {
      const FakeFileSystem::Node& node = fs_.nodes_[k];
      if (node.folder) continue;
      bool locked = false;
      for (const auto& held : fs_.locked) locked = locked || fs_.Key(held) == k;
      if (locked || !node.handles.empty()) {
        refused_ = node.name;
        return;
      }
      keys_.push_back(k);
    }
    // Each held file gets a writing, non-sharing handle. While the hold lives, writers and any
    // opener that does not share write are refused, as are Remove and Replace.
    for (const std::string& k : keys_) fs_.nodes_[k].handles.push_back(&handle_);
  }
  ~FakeHold() override {
    for (const std::string& k : keys_) {
      auto it = fs_.nodes_.find(k);
      if (it == fs_.nodes_.end()) continue;
      auto& handles = it->second.handles;
      handles.erase(std::remove(handles.begin(), handles.end(), &handle_),
                    handles.end());
    }
    Note(fs_.trace, "release " + folder_);
  }
  std::string FirstRefused() override { return refused_; }
  std::string RefusalReason() override {
    if (refused_.empty()) return "";
    for (const auto& [path, reason] : fs_.refusal_reasons) {
      if (fs_.Key(path) == fs_.Key(refused_)) return reason;
    }
    // A reason set for the refused path in refusal_reasons wins; otherwise kInUseReason is
    // returned.
    return FakeFileSystem::kInUseReason;
  }
  void DeleteAll() override {
    Note(fs_.trace, "delete-held " + folder_);
    // Only the files held at construction are deleted. If the change is cut, nothing is.
    if (!fs_.Changing()) return;
    for (const std::string& k : keys_) fs_.nodes_.erase(k);
    keys_.clear();
    std::vector<std::string> below = fs_.KeysUnder(fs_.Key(folder_));
    // Deepest first; a folder that still holds something stays.
    std::reverse(below.begin(), below.end());
    for (const std::string& k : below) {
      // A folder is erased only when KeysUnder finds just itself. The held folder itself goes too
      // once it is empty.
      if (fs_.nodes_[k].folder && fs_.KeysUnder(k).size() == 1) {
        fs_.nodes_.erase(k);
      }
    }
  }

 private:
  FakeFileSystem& fs_;
  std::string folder_;
  std::string refused_;
  std::vector<std::string> keys_;
  FakeFileSystem::Handle handle_{true, false};
};

std::unique_ptr<FileHold> FakeFileSystem::HoldFiles(const std::string& folder) {
  Note(trace, "hold " + folder);
  return std::make_unique<FakeHold>(*this, folder);
}

std::vector<std::string> FakeFileSystem::ListFolders(
    const std::string& folder, const std::string& pattern) {
  const std::string parent = Key(folder);
  std::vector<std::string> names;
  for (const auto& [key, node] : nodes_) {
    if (!node.folder || ParentKey(key) != parent) continue;
    const std::string name =
        node.name.substr(node.name.find_last_of("\\/") + 1);
    if (WildcardMatch(pattern, name)) names.push_back(name);
  }
  return names;
}

bool FakeFileSystem::FreeSpace(const std::string&, uint64_t* bytes) {
  // A negative space_left is reported as 2^40 bytes.
  if (refuse_free_space) return false;
  *bytes = space_left < 0 ? uint64_t{1} << 40 : static_cast<uint64_t>(space_left);
  return true;
}

bool FakeFileSystem::TreeSize(const std::string& folder, uint64_t* bytes) {
  const std::vector<std::string> keys = KeysUnder(Key(folder));
  // False when nothing exists at the path; otherwise the sum of the content sizes of the path and
  // everything below it.
  if (keys.empty()) return false;
  *bytes = 0;
  for (const std::string& k : keys) *bytes += nodes_[k].content.size();
  return true;
}

std::vector<std::string> FakeFileSystem::ListLinks(const std::string& folder) {
  const std::string key = Key(folder);
  std::vector<std::string> links;
  for (const std::string& k : KeysUnder(key)) {
    const Node& node = nodes_[k];
    // Links at any depth are returned relative to the folder: under "D:\\F", "D:\\F\\sub\\x.lnk"
    // yields "sub\\x.lnk".
    if (node.link) links.push_back(node.name.substr(node.name.size() -
                                                    (k.size() - key.size() - 1)));
  }
  return links;
}

bool FakeFileSystem::CopyTree(const std::string& from, const std::string& to,
                              std::string* failed) {
  Note(trace, "copy-tree " + from + " -> " + to);
  const std::string from_key = Key(from);
  const std::vector<std::string> keys = KeysUnder(from_key);
  // The target must not exist and its parent must be writable. `failed` names the source when the
  // source is absent, and the target otherwise.
  if (keys.empty() || Stat(to) != PathKind::kNone || !CanCreateIn(Key(to))) {
    *failed = keys.empty() ? from : to;
    return false;
  }
  // Parents come before what they hold in the map's order.
  for (const std::string& k : keys) {
    const Node source = nodes_[k];
    if (source.link) continue;
    const std::string target = to + source.name.substr(
                                        source.name.size() -
                                        (k.size() - from_key.size()));
    if (source.folder) {
      AddFolder(target);
      continue;
    }
    bool unreadable = false;
    for (const auto& held : locked) unreadable = unreadable || Key(held) == k;
    for (const Handle* h : source.handles) {
      unreadable = unreadable || (h->write && !h->share_write);
    }
    // A locked file, or one open for writing without sharing, stops the copy with `failed` naming
    // it. What was copied already stays.
    if (unreadable) {
      *failed = source.name;
      return false;
    }
    const auto size = static_cast<long long>(source.content.size());
    // The file that overflows is copied in part and named in `failed`.
    if (space_left >= 0 && size > space_left) {
      AddFile(target, source.content.substr(0, static_cast<size_t>(space_left)));
      space_left = 0;
      *failed = target;
      return false;
    }
    if (space_left >= 0) space_left -= size;
    AddFile(target, source.content);
  }
  return true;
}

// AddFile, AddFolder and AddLink set up tests directly: they bypass Changing, locks, space limits
// and unwritable folders.
void FakeFileSystem::AddFile(const std::string& path, std::string content) {
  Node& node = nodes_[Key(path)];
  node.folder = false;
  node.name = path;
  node.content = std::move(content);
}

void FakeFileSystem::AddFolder(const std::string& path) {
  Node& node = nodes_[Key(path)];
  node.folder = true;
  node.name = path;
}

void FakeFileSystem::AddLink(const std::string& path, bool to_folder) {
  Node& node = nodes_[Key(path)];
  node.folder = to_folder;
  node.link = true;
  node.name = path;
}

bool FakeFileSystem::HasFile(const std::string& path) const {
  auto it = nodes_.find(Key(path));
  return it != nodes_.end() && !it->second.folder;
}

std::string FakeFileSystem::Content(const std::string& path) const {
  auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? "" : it->second.content;
}

std::string FakeFileSystem::Text(const std::string& path) const {
  std::string content = Content(path);
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
  return content;
}

int FakeFileSystem::OpenHandles(const std::string& path) const {
  auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? 0 : static_cast<int>(it->second.handles.size());
}

// ---------------------------------------------------------------------------

namespace {

class FakeProgram : public Program {
 public:
  explicit FakeProgram(FakeProgramScript script) : script_(std::move(script)) {}
  bool StillRunning() override {
    // running_polls forces that many StillRunning calls to report true. After that the program
    // runs while unread lines remain: with 2 polls and one line, the calls give true, true, true,
    // then false once the line is read.
    if (script_.running_polls > 0) {
      --script_.running_polls;
      return true;
    }
    return next_line_ < script_.output.size();
  }
  bool ReadOutputLine(std::string* line) override {
    if (next_line_ >= script_.output.size()) return false;
    *line = script_.output[next_line_++];
    return true;
  }
  std::string TakeAvailableOutput() override {
    if (next_piece_ >= script_.output_pieces.size()) return "";
    return script_.output_pieces[next_piece_++];
  }
  // Ends the program with exit code 1 and lets the script react through on_terminate.
  void Terminate() override {
    script_.running_polls = 0;
    script_.exit_code = 1;
    if (script_.on_terminate) script_.on_terminate();
  }
  void WaitForExit() override { script_.running_polls = 0; }
  // No exit code while forced polls remain; WaitForExit clears them.
  bool ExitCode(int* code) override {
    if (script_.running_polls > 0) return false;
    *code = script_.exit_code;
    return true;
  }

 private:
  FakeProgramScript script_;
  size_t next_line_ = 0;
  size_t next_piece_ = 0;
};

}  // namespace

StartResult FakeLauncher::StartProgram(const std::string& file,
                                       const std::string& parameters,
                                       const std::string& folder,
                                       const StartOptions& options) {
  starts.push_back({file, parameters, folder, options});
  Note(trace, "start " + file + (parameters.empty() ? "" : " " + parameters));
  // The hook runs before the script lookup, so it can rewrite scripts for this start.
  if (on_start) on_start(starts.back());
  FakeProgramScript script;
  for (const auto& [name, s] : scripts) {
    // File names match ignoring ASCII case. A file without a script gets a default one, and when
    // several match, the last in map order wins.
    if (EqualsIgnoreAsciiCase(name, file)) script = s;
  }
  StartResult result;
  if (script.start_fails) return result;
  if (script.on_start) script.on_start();
  result.started = true;
  // A waited start reports the script's exit code at once. A kept handle gets its own copy of the
  // script, so later changes to scripts do not reach it.
  if (options.wait) {
    script.running_polls = 0;
    result.exit_code = script.exit_code;
  }
  if (options.keep_handle)
    result.program = std::make_unique<FakeProgram>(std::move(script));
  return result;
}

namespace {

class FakeWork : public Program {
 public:
  explicit FakeWork(std::function<bool()> work) : work_(std::move(work)) {}
  bool StillRunning() override { return !result_.has_value(); }
  bool ReadOutputLine(std::string*) override { return false; }
  std::string TakeAvailableOutput() override { return ""; }
  void Terminate() override {}
  // The work runs on the first WaitForExit only; until then the program reports running and has no
  // exit code. A true result gives exit code 0, false gives 1.
  void WaitForExit() override {
    if (!result_) result_ = work_();
  }
  bool ExitCode(int* code) override {
    if (!result_) return false;
    *code = *result_ ? 0 : 1;
    return true;
  }

 private:
  std::function<bool()> work_;
  std::optional<bool> result_;
};

}  // namespace

std::unique_ptr<Program> FakeLauncher::StartWork(
    const std::function<bool()>& work) {
  Note(trace, "start-work");
  return std::make_unique<FakeWork>(work);
}

bool FakeProcessList::Snapshot(std::vector<std::string>* out) {
  ++snapshots;
  Note(trace, "process-list");
  if (!available) return false;
  *out = executables;
  return true;
}

WindowId FakeWindowList::Next(WindowId after) {
  ++probes;
  // Windows are numbered 1 to titles.size(). Next(0) gives 1, and 0 ends the enumeration.
  const WindowId next = after + 1;
  return next <= titles.size() ? next : 0;
}

std::string FakeWindowList::Title(WindowId window, std::size_t max_units) {
  if (window == 0 || window > titles.size()) return "";
  // Titles in tests are ASCII, so code units and bytes agree.
  return titles[window - 1].substr(0, max_units);
}

BoxAnswer FakeDialogs::ShowMessage(const std::string& title,
                                   const std::string& text, BoxIcon icon,
                                   BoxButtons buttons) {
  // Each box is recorded with the current auto_close_ms before on_box runs. Queued answers come
  // first, then kOk for an OK-only box and kYes for any other.
  boxes.push_back({title, text, icon, buttons, auto_close_ms});
  Note(trace, "box " + title + ": " + text);
  if (on_box) on_box(boxes.back());
  if (!answers.empty()) {
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  return buttons == BoxButtons::kOk ? BoxAnswer::kOk : BoxAnswer::kYes;
}

uint32_t FakeSystem::RegisterMessage(const std::string& name) {
  registered.push_back(name);
  Note(trace, "register " + name);
  return 0xC0F0;
}

uint32_t FakeSystem::CreateOwnedMutex(const std::string& name) {
  mutexes_created.push_back(name);
  Note(trace, "mutex " + name);
  // The first creation of a name succeeds and remembers the name; any later one reports that the
  // mutex exists.
  if (existing_mutexes.contains(name)) return 183;  // ERROR_ALREADY_EXISTS
  existing_mutexes.insert(name);
  return 0;
}

bool FakeSystem::AskRunningInstanceToShow() {
  ++show_requests;
  Note(trace, "show-request");
  // With no queued answer, the running instance counts as not reached.
  if (show_answers.empty()) return false;
  const bool reached = show_answers.front();
  show_answers.pop_front();
  return reached;
}

std::string_view FakeSystem::PayloadData(Payload which) {
  // Every payload other than kSevenZipExe is served from dll_payload.
  return which == Payload::kSevenZipExe ? exe_payload : dll_payload;
}

namespace {

constexpr char kSealMark[] = "sealed-for:";

}  // namespace

std::string FakeSecrets::Protect(std::string_view plain) {
  if (refuse_protect) return "";
  // Reversed, so that the plain text never stands in the protected form.
  return kSealMark + user + ":" + std::string(plain.rbegin(), plain.rend());
}

std::optional<std::string> FakeSecrets::Unprotect(std::string_view sealed) {
  ++unprotects;
  const std::string head = kSealMark + user + ":";
  // Only text sealed for the same user opens: "ab" sealed for user "u" is "sealed-for:u:ba", which
  // Unprotect rejects under any other user.
  if (!sealed.starts_with(head)) return std::nullopt;
  const std::string_view body = sealed.substr(head.size());
  return std::string(body.rbegin(), body.rend());
}

}  // namespace qv
