#include "jobs/restore_journal.h"

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "jobs/paths.h"

namespace qv {

namespace {

constexpr char kHeader[] = "; Quillvault restore journal";
constexpr char kTmpSuffix[] = ".tmp";
constexpr char kStagingMark[] = ".restore-";
constexpr char kAsideMark[] = ".replaced-";
/// Where a folder found in the way of an old one is kept.
constexpr char kKeptMark[] = ".unfinished-";

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::string_view part : SplitAtTabs(line)) fields.emplace_back(part);
  return fields;
}

// True while a running restore holds the file open.
bool HeldByARun(FileSystem& fs, const std::string& in_use) {
  return !in_use.empty() && fs.Stat(in_use) == PathKind::kFile &&
         !fs.Open(in_use, OpenMode::kReadWriteExisting);
}

void Log(Platform& p, const std::string& line) { WriteLog(p, kLogName, line); }

// Moves what stands at the place out of the way of its old folder. With
// its staged folder gone, it is that folder, moved in: it goes back, to be
// removed with the staging folder. Otherwise the mail client made it since
// the run was cut off, and it may hold new mail: it is kept, not deleted.
bool ClearPlace(Platform& p, StringTable& strings, const JournalPlace& one) {
  FileSystem& fs = p.fs;
  if (fs.Stat(one.place) == PathKind::kNone) return true;
  if (fs.Stat(one.staged) == PathKind::kNone) {
    return fs.Rename(one.place, one.staged);
  }
  const std::string kept = FreePath(fs, one.place + kKeptMark);
  if (kept.empty() || !fs.Rename(one.place, kept)) return false;
  Log(p, strings.Format("LogMessages", "LogRestoreKept", one.place, kept));
  return true;
}

// Gives one place its old folder again.
bool PutBack(Platform& p, StringTable& strings, const JournalPlace& one) {
  FileSystem& fs = p.fs;
  // It had none: only a new folder that took the place has to go.
  if (one.aside.empty()) return ClearPlace(p, strings, one);
  // Never moved aside: the old folder is still in its place.
  if (fs.Stat(one.aside) == PathKind::kNone) return true;
  return ClearPlace(p, strings, one) && fs.Rename(one.aside, one.place);
}

Recovery Finish(Platform& p, StringTable& strings,
                const RestoreJournal& journal) {
  FileSystem& fs = p.fs;
  if (journal.placed) {
    for (const JournalPlace& one : journal.places) {
      if (!one.aside.empty() && fs.Stat(one.aside) != PathKind::kNone &&
          !fs.RemoveTree(one.aside)) {
        return Recovery::kFailed;
      }
    }
  } else {
    for (size_t i = journal.places.size(); i-- > 0;) {
      if (!PutBack(p, strings, journal.places[i])) return Recovery::kFailed;
    }
  }
  for (const std::string& folder : journal.scratch) {
    if (fs.Stat(folder) != PathKind::kNone) fs.RemoveTree(folder);
  }
  if (!journal.placed) {
    for (size_t i = journal.made.size(); i-- > 0;) {
      if (fs.Stat(journal.made[i]) != PathKind::kNone) {
        fs.RemoveTree(journal.made[i]);
      }
    }
  }
  return journal.placed ? Recovery::kFinished : Recovery::kRolledBack;
}

// Staging ("<profile>.restore-N") and set-aside ("<profile>.replaced-N")
// folders beside the profile that a cut-off run left and no journal names.
void RemoveLeftovers(Platform& p, StringTable& strings,
                     const std::string& profile) {
  const std::string parent = ParentOf(profile);
  const std::string name = NameOf(profile);
  const bool profile_there = p.fs.Stat(profile) == PathKind::kFolder;
  for (const char* mark : {kStagingMark, kAsideMark}) {
    const std::string base = name + mark;
    for (const std::string& found : p.fs.ListFolders(parent, base + "*")) {
      if (!AllDigits(std::string_view(found).substr(base.size()))) continue;
      std::string folder = parent;
      folder += '\\';
      folder += found;
      if (HeldByARun(p.fs, folder + "\\" + kRestoreInUse)) continue;
      // An old profile set aside is deleted only while a profile is in
      // place: without one it is the only copy there is.
      if (mark == kAsideMark && !profile_there) continue;
      if (p.fs.RemoveTree(folder)) {
        Log(p, strings.Format("LogMessages", "LogRestoreLeftover", folder));
      }
    }
  }
}

}  // namespace

std::string JournalText(const RestoreJournal& journal) {
  std::string text = std::string(kHeader) + "\r\n";
  text += std::string("placed\t") + (journal.placed ? "1" : "0") + "\r\n";
  for (const JournalPlace& one : journal.places) {
    text += "place\t" + one.place + "\t" + one.staged + "\t" + one.aside +
            "\r\n";
  }
  for (const std::string& folder : journal.scratch) {
    text += "scratch\t" + folder + "\r\n";
  }
  for (const std::string& folder : journal.made) {
    text += "made\t" + folder + "\r\n";
  }
  text += "in-use\t" + journal.in_use + "\r\n";
  return text;
}

bool ReadJournal(std::string_view text, RestoreJournal* journal) {
  RestoreJournal read;
  bool header = false;
  bool placed_seen = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line == kHeader) {
      header = true;
      continue;
    }
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "placed" && f.size() == 2 && (f[1] == "0" || f[1] == "1")) {
      read.placed = f[1] == "1";
      placed_seen = true;
    } else if (f[0] == "place" && f.size() == 4 && !f[1].empty() &&
               !f[2].empty()) {
      read.places.push_back({f[1], f[2], f[3]});
    } else if (f[0] == "scratch" && f.size() == 2 && !f[1].empty()) {
      read.scratch.push_back(f[1]);
    } else if (f[0] == "made" && f.size() == 2 && !f[1].empty()) {
      read.made.push_back(f[1]);
    } else if (f[0] == "in-use" && f.size() == 2) {
      read.in_use = f[1];
    } else {
      return false;
    }
  }
  if (!header || !placed_seen) return false;
  *journal = std::move(read);
  return true;
}

bool WriteJournal(FileSystem& fs, const std::string& path,
                  const RestoreJournal& journal) {
  const std::string tmp = path + kTmpSuffix;
  std::unique_ptr<File> file = fs.Open(tmp, OpenMode::kCreateAlways);
  const bool written =
      file && file->Rewrite(JournalText(journal)) && file->Flush();
  file.reset();
  if (written && fs.Replace(tmp, path)) return true;
  fs.Remove(tmp);
  return false;
}

RecoveryOutcome FinishInterruptedRestore(Platform& p, StringTable& strings,
                                         const std::string& profile) {
  RecoveryOutcome outcome;
  const std::string path = profile + kJournalSuffix;
  if (p.fs.Stat(path) == PathKind::kFile) {
    std::string text;
    std::unique_ptr<File> file = p.fs.Open(path, OpenMode::kReadShareRead);
    RestoreJournal journal;
    if (!file || !file->ReadAll(&text) || !ReadJournal(text, &journal)) {
      // A journal that cannot be read names nothing to finish; the folders
      // it would have named are left for the user, as the log says.
      Log(p, strings.Format("LogMessages", "LogJournalUnreadable", path));
      return outcome;
    }
    file.reset();
    if (HeldByARun(p.fs, journal.in_use)) {
      outcome.what = Recovery::kRunning;
      return outcome;
    }
    outcome.what = Finish(p, strings, journal);
    const char* key = outcome.what == Recovery::kFinished ? "LogRestoreFinished"
                      : outcome.what == Recovery::kRolledBack
                          ? "LogRestoreUndone"
                          : "LogRestoreNotFinished";
    outcome.notice = strings.Format("LogMessages", key, path);
    Log(p, outcome.notice);
    if (outcome.what == Recovery::kFailed) return outcome;
    p.fs.Remove(path);
  }
  // A journal being written when the run was cut off; one a running
  // restore writes now is open, and stays.
  if (p.fs.Stat(path + kTmpSuffix) == PathKind::kFile) {
    p.fs.Remove(path + kTmpSuffix);
  }
  RemoveLeftovers(p, strings, profile);
  return outcome;
}

}  // namespace qv
