#include "jobs/outside_profiles.h"

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "jobs/encryption.h"

namespace qv {

namespace {

std::string ParentOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) return "";
  // "D:\x" has the drive "D:\" as its parent.
  return cut == 2 && path[1] == ':' ? path.substr(0, 3) : path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.find_last_of('\\') + 1);
}

// The rename command; "--" ends the switches, so no name is taken for one.
std::string RenameParameters(const BackupInputs& in, const std::string& archive,
                             const std::string& from, const std::string& to) {
  const std::string encryption =
      in.password ? std::string(kPasswordInputSwitch) + " " : "";
  return "rn -y -bso0 -bsp1 " + encryption +
         ArchiveArgument(in.folder, archive) + " -- " + Quoted(from) + " " +
         Quoted(to);
}

}  // namespace

std::vector<std::string> AddFolderCalls(TextServices& text,
                                         const BackupInputs& in,
                                         const std::string& archive,
                                         const std::string& folder,
                                         const std::string& name,
                                         const std::vector<std::string>& taken) {
  const std::string own = NameOf(folder);
  std::string parked;
  for (const std::string& top : taken) {
    if (text.ToUpper(top) == text.ToUpper(own)) parked = top;
  }
  std::vector<std::string> calls;
  const std::string aside = parked + ".parked";
  if (!parked.empty()) {
    calls.push_back(RenameParameters(in, archive, parked, aside));
  }
  BackupInputs add = in;
  add.profile = folder;
  std::string parameters = BackupParameters(add, archive);
  for (const char* cache : kLeftOutCaches) {
    parameters += " " + QuotedIfBlank("-x!" + own + "\\" + cache);
  }
  calls.push_back(parameters);
  calls.push_back(RenameParameters(in, archive, own, name));
  if (!parked.empty()) {
    calls.push_back(RenameParameters(in, archive, aside, parked));
  }
  return calls;
}

std::vector<ProfilePlace> ProfilesToAdd(AppState& app, const BackupInputs& in) {
  Platform& p = app.platform;
  auto read = [&](const char* name) {
    std::string text;
    std::unique_ptr<File> file =
        p.fs.Open(in.profile + "\\" + name, OpenMode::kReadShareReadWrite);
    if (!file || !file->ReadAll(&text)) text.clear();
    return text;
  };
  std::vector<ListedProfile> list = ReadProfileList(read("profiles.ini"));
  for (ListedProfile& install : ReadInstallList(read("installs.ini"))) {
    list.push_back(std::move(install));
  }
  const OutsideProfiles outside =
      OutsideProfileFolders(p.text, list, in.profile);
  for (const std::string& folder : outside.holding_thunderbird) {
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogProfileOverlaps", folder));
  }
  std::vector<ProfilePlace> places;
  for (const ProfilePlace& place : outside.places) {
    if (p.fs.Stat(place.folder) != PathKind::kFolder) {
      WriteLog(p, kLogName, app.strings.Format("LogMessages",
                                               "LogProfileMissing",
                                               place.folder));
    } else if (IsSameOrInside(p.text, in.folder, place.folder)) {
      // Its archive would hold the earlier archives, and a restore of it
      // would delete them.
      WriteLog(p, kLogName, app.strings.Format("LogMessages",
                                               "LogProfileOverlaps",
                                               place.folder));
    } else {
      places.push_back(place);
    }
  }
  return places;
}

ArchiverOutcome AddOutsideProfiles(
    AppState& app, const BackupInputs& in, const std::string& archive,
    const std::vector<ProfilePlace>& places,
    const std::function<ArchiverOutcome(const std::string& parameters)>& run) {
  ArchiverOutcome done;
  done.started = done.exit_known = true;
  if (places.empty()) return done;
  Platform& p = app.platform;
  std::vector<std::string> taken = {kProfileFolderName};
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string name =
        std::string(kElsewhereFolderName) + "\\" + std::to_string(i + 1);
    for (const std::string& call : AddFolderCalls(
             p.text, in, archive, places[i].folder, name, taken)) {
      const ArchiverOutcome outcome = run(call);
      if (!outcome.succeeded()) return outcome;
    }
    if (i == 0) taken.emplace_back(kElsewhereFolderName);
  }
  // The index goes in from a folder of its own beside the archive, which
  // the archiver stores under its own name.
  const std::string index_root = in.folder + archive + ".index";
  const std::string index_folder =
      index_root + "\\" + kElsewhereFolderName;
  p.fs.RemoveTree(index_root);
  ArchiverOutcome outcome;
  outcome.started = true;  // a failure here is ours, with no exit code
  if (p.fs.MakeFolder(index_root) && p.fs.MakeFolder(index_folder)) {
    std::unique_ptr<File> file = p.fs.Open(
        index_folder + "\\" + kElsewhereIndexName, OpenMode::kCreateAlways);
    const bool written =
        file && file->Rewrite(ElsewhereIndexText(places)) && file->Flush();
    file.reset();
    if (written) {
      BackupInputs add = in;
      add.profile = index_folder;
      outcome = run(BackupParameters(add, archive));
    }
  }
  p.fs.RemoveTree(index_root);
  return outcome;
}

// ---------------------------------------------------------------------------
// The restore.

namespace {

RestoreOutcome Failed(RestoreFailure failure, const std::string& place = "") {
  RestoreOutcome outcome;
  outcome.failure = failure;
  outcome.place = place;
  return outcome;
}

// One folder that takes the place of another.
struct Placement {
  std::string place;
  std::string staged;
  std::string aside;  // where the old folder went, while it is there
  bool swapped = false;
};

// Makes the missing folders above `place` (not the place itself), top down,
// adding each to `made`. False when one cannot be made: a drive that is not
// there, a folder that refuses new ones.
bool MakeParents(FileSystem& fs, const std::string& place,
                 std::vector<std::string>* made) {
  std::vector<std::string> missing;
  for (std::string up = ParentOf(place);; up = ParentOf(up)) {
    const PathKind kind = fs.Stat(up);
    if (kind == PathKind::kFolder) break;
    const std::string above = ParentOf(up);
    if (kind == PathKind::kFile || above.empty() || above == up) return false;
    missing.push_back(up);
  }
  for (size_t i = missing.size(); i-- > 0;) {
    if (!fs.MakeFolder(missing[i])) return false;
    made->push_back(missing[i]);
  }
  return true;
}

// Why an old folder could not be renamed aside: Windows refuses while
// another program holds a file in it, and then that file is named.
RestoreOutcome NotRenamed(FileSystem& fs, const std::string& place) {
  RestoreOutcome in_use = Failed(RestoreFailure::kProfileInUse, place);
  in_use.held_file = fs.FindUndeletableFile(place);
  if (!in_use.held_file.empty()) return in_use;
  return Failed(RestoreFailure::kNotReplaced, place);
}

// `path` below `from` told below `to`.
std::string Moved(const std::string& path, const std::string& from,
                  const std::string& to) {
  if (path.compare(0, from.size(), from) != 0) return path;
  return to + path.substr(from.size());
}

// Puts every staged folder in its place, or none: each old folder is renamed
// aside, then every file in it is opened for deletion without sharing
// (Windows refuses the rename while another program holds one of its files;
// Wine renames all the same, and then the open finds that file). The open
// files are deleted through those handles only once all new folders are in,
// so the check costs no second pass over the old files.
RestoreOutcome SwapAll(FileSystem& fs, std::vector<Placement>& all) {
  std::vector<std::unique_ptr<FileHold>> holds(all.size());
  RestoreOutcome outcome;
  for (size_t i = 0; i < all.size(); ++i) {
    Placement& one = all[i];
    if (fs.Stat(one.place) != PathKind::kNone) {
      one.aside = FreePath(fs, one.place + ".replaced-");
      if (one.aside.empty() || !fs.Rename(one.place, one.aside)) {
        one.aside.clear();
        outcome = NotRenamed(fs, one.place);
        break;
      }
      holds[i] = fs.HoldFiles(one.aside);
      const std::string refused = holds[i]->FirstRefused();
      if (!refused.empty()) {
        holds[i].reset();
        outcome = Failed(RestoreFailure::kProfileInUse, one.place);
        outcome.held_file = Moved(refused, one.aside, one.place);
        if (!fs.Rename(one.aside, one.place)) {
          outcome = Failed(RestoreFailure::kLeftAside, one.place);
          outcome.aside = one.aside;
        }
        one.aside.clear();
        break;
      }
    }
    if (!fs.Rename(one.staged, one.place)) {
      outcome = Failed(RestoreFailure::kNotReplaced, one.place);
      // Windows renames no folder while a file in it is open, ours too.
      holds[i].reset();
      if (!one.aside.empty() && !fs.Rename(one.aside, one.place)) {
        outcome = Failed(RestoreFailure::kLeftAside, one.place);
        outcome.aside = one.aside;
      }
      one.aside.clear();
      break;
    }
    one.swapped = true;
  }
  if (outcome.succeeded()) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (holds[i]) holds[i]->DeleteAll();
      holds[i].reset();
      // What the handles could not delete (a read-only file) goes here.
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
      outcome = Failed(RestoreFailure::kLeftAside, one.place);
      // Where the old folder is; with none, the new one holds its place.
      outcome.aside = one.aside.empty() ? one.place : one.aside;
    }
  }
  return outcome;
}

}  // namespace

RestoreOutcome PlaceRestoredProfiles(Platform& p, const std::string& profile,
                                     const std::string& staging,
                                     const std::vector<std::string>& keep,
                                     const ExtractOne& extract) {
  std::vector<Placement> all = {
      {profile, staging + "\\" + kProfileFolderName, "", false}};
  std::string index;
  const std::string index_path = staging + "\\" + kElsewhereFolderName +
                                 "\\" + kElsewhereIndexName;
  if (p.fs.Stat(index_path) == PathKind::kFile) {
    std::unique_ptr<File> file =
        p.fs.Open(index_path, OpenMode::kReadShareReadWrite);
    if (!file || !file->ReadAll(&index)) {
      return Failed(RestoreFailure::kElsewhereMissing, index_path);
    }
  }
  std::vector<std::string> made;     // folders made above places
  std::vector<std::string> stagings;  // one beside each outside place
  RestoreOutcome outcome;
  for (const IndexEntry& entry : ReadElsewhereIndex(index)) {
    const std::string place = PlaceOf(entry.recorded, profile);
    const std::string inner =
        std::string(kElsewhereFolderName) + "\\" + entry.number;
    if (place.empty()) {
      outcome = Failed(RestoreFailure::kPlaceNotMade, entry.recorded);
      break;
    }
    // A place that holds, or is inside, the Thunderbird folder or another
    // place, or holds what must stay, would take them along.
    bool overlaps = false;
    for (const Placement& other : all) {
      overlaps = overlaps || IsSameOrInside(p.text, place, other.place) ||
                 IsSameOrInside(p.text, other.place, place);
    }
    for (const std::string& kept : keep) {
      if (IsSameOrInside(p.text, kept, place)) {
        outcome = Failed(RestoreFailure::kPlaceHoldsKept, place);
        outcome.held_file = kept;
      }
    }
    if (!outcome.succeeded()) break;
    if (overlaps) {
      outcome = Failed(RestoreFailure::kNotReplaced, place);
      break;
    }
    if (!MakeParents(p.fs, place, &made)) {
      outcome = Failed(RestoreFailure::kPlaceNotMade, place);
      break;
    }
    const std::string beside = FreePath(p.fs, place + ".restore-");
    if (beside.empty() || !p.fs.MakeFolder(beside)) {
      outcome = Failed(RestoreFailure::kPlaceNotMade, place);
      break;
    }
    stagings.push_back(beside);
    const ArchiverOutcome extracted = extract(beside, inner);
    if (!extracted.succeeded()) {
      outcome.failure = RestoreFailure::kArchiverFailed;
      outcome.archiver = extracted;
      break;
    }
    std::string staged = beside;
    staged += '\\';
    staged += inner;
    if (p.fs.Stat(staged) != PathKind::kFolder) {
      outcome = Failed(RestoreFailure::kElsewhereMissing, place);
      break;
    }
    all.push_back({place, staged, "", false});
  }
  if (outcome.succeeded()) outcome = SwapAll(p.fs, all);
  for (const std::string& beside : stagings) p.fs.RemoveTree(beside);
  if (!outcome.succeeded() && outcome.failure != RestoreFailure::kLeftAside) {
    // Folders made for places that did not take their profile go again.
    for (size_t i = made.size(); i-- > 0;) p.fs.RemoveTree(made[i]);
  }
  return outcome;
}

}  // namespace qv
