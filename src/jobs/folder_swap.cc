#include "jobs/folder_swap.h"

#include <memory>

#include "jobs/paths.h"
#include "jobs/restore_journal.h"

namespace qv {

RestoreOutcome RestoreFailed(RestoreFailure failure, const std::string& place) {
  RestoreOutcome outcome;
  outcome.failure = failure;
  outcome.place = place;
  return outcome;
}

namespace {

// Why an old folder could not be renamed aside: Windows refuses while
// another program holds a file in it, and then that file is named.
RestoreOutcome NotRenamed(FileSystem& fs, const std::string& place) {
  RestoreOutcome in_use = RestoreFailed(RestoreFailure::kProfileInUse, place);
  const std::unique_ptr<FileHold> hold = fs.HoldFiles(place);
  in_use.held_file = hold->FirstRefused();
  in_use.held_reason = hold->RefusalReason();
  if (!in_use.held_file.empty()) return in_use;
  return RestoreFailed(RestoreFailure::kNotReplaced, place);
}

// `path` below `from` told below `to`.
std::string Moved(const std::string& path, const std::string& from,
                  const std::string& to) {
  if (path.compare(0, from.size(), from) != 0) return path;
  return to + path.substr(from.size());
}

}  // namespace

// Puts every staged folder in its place, or none: each old folder is renamed
// aside, then every file in it is opened for deletion without sharing
// (Windows refuses the rename while another program holds one of its files;
// Wine renames all the same, and then the open finds that file). The held
// files are deleted through those handles only once all new folders are in;
// the files past those held are deleted by path with the rest of the tree,
// which no other program can open by its old paths once it is aside.
//
// The journal names every folder before the first one moves, and says when
// all new ones are in, so that a run cut off on the way can be finished by
// the next start.
RestoreOutcome SwapAll(FileSystem& fs, std::vector<Placement>& all,
                       const SwapJournal& journal) {
  RestoreJournal written;
  written.scratch = journal.scratch;
  written.made = journal.made;
  written.in_use = journal.in_use;
  for (Placement& one : all) {
    if (fs.Stat(one.place) != PathKind::kNone) {
      one.aside = FreePath(fs, one.place + ".replaced-");
      if (one.aside.empty()) return NotRenamed(fs, one.place);
    }
    written.places.push_back({one.place, one.staged, one.aside});
  }
  if (!journal.path.empty() && !WriteJournal(fs, journal.path, written)) {
    return RestoreFailed(RestoreFailure::kNotReplaced, all.front().place);
  }
  std::vector<std::unique_ptr<FileHold>> holds(all.size());
  RestoreOutcome outcome;
  for (size_t i = 0; i < all.size(); ++i) {
    Placement& one = all[i];
    if (!one.aside.empty()) {
      if (!fs.Rename(one.place, one.aside)) {
        one.aside.clear();
        outcome = NotRenamed(fs, one.place);
        break;
      }
      holds[i] = fs.HoldFiles(one.aside);
      const std::string refused = holds[i]->FirstRefused();
      if (!refused.empty()) {
        const std::string why = holds[i]->RefusalReason();
        holds[i].reset();
        outcome = RestoreFailed(RestoreFailure::kProfileInUse, one.place);
        outcome.held_file = Moved(refused, one.aside, one.place);
        outcome.held_reason = why;
        if (!fs.Rename(one.aside, one.place)) {
          outcome = RestoreFailed(RestoreFailure::kLeftAside, one.place);
          outcome.aside = one.aside;
        }
        one.aside.clear();
        break;
      }
    }
    if (!fs.Rename(one.staged, one.place)) {
      outcome = RestoreFailed(RestoreFailure::kNotReplaced, one.place);
      // Windows renames no folder while a file in it is open, ours too.
      holds[i].reset();
      if (!one.aside.empty() && !fs.Rename(one.aside, one.place)) {
        outcome = RestoreFailed(RestoreFailure::kLeftAside, one.place);
        outcome.aside = one.aside;
      }
      one.aside.clear();
      break;
    }
    one.swapped = true;
  }
  if (outcome.succeeded()) {
    written.placed = true;
    // Without a journal that says so, a run cut off while the old folders
    // go would put half-deleted ones back: with none at all, what is left
    // of them goes as the leftovers of a restore.
    if (!journal.path.empty() && !WriteJournal(fs, journal.path, written)) {
      fs.Remove(journal.path);
    }
    for (size_t i = 0; i < all.size(); ++i) {
      if (holds[i]) holds[i]->DeleteAll();
      holds[i].reset();
      // What the handles could not delete (a read-only file) or did not
      // hold goes here.
      if (!all[i].aside.empty() && fs.Stat(all[i].aside) != PathKind::kNone) {
        fs.RemoveTree(all[i].aside);
      }
    }
    return outcome;
  }
  holds.clear();
  // Back as they were, the last one first.
  for (size_t i = all.size(); i-- > 0;) {
    const Placement& one = all[i];
    if (!one.swapped) continue;
    const bool out = fs.Rename(one.place, one.staged);
    if (out && (one.aside.empty() || fs.Rename(one.aside, one.place))) continue;
    if (outcome.failure != RestoreFailure::kLeftAside) {
      outcome = RestoreFailed(RestoreFailure::kLeftAside, one.place);
      // Where the old folder is; with none, the new one holds its place.
      outcome.aside = one.aside.empty() ? one.place : one.aside;
    }
  }
  return outcome;
}

}  // namespace qv
