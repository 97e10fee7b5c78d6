#include "jobs/outside_profiles.h"

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "jobs/folder_swap.h"
#include "jobs/paths.h"
#include "jobs/restore_journal.h"

namespace qv {

namespace {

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
                                         const std::vector<std::string>& taken,
                                         const std::vector<std::string>& links) {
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
  std::vector<std::string> left_out(std::begin(kLeftOutCaches),
                                    std::end(kLeftOutCaches));
  left_out.insert(left_out.end(), links.begin(), links.end());
  const std::string parameters = BackupParameters(add, archive, left_out);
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
    const std::vector<std::vector<std::string>>& links,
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
             p.text, in, archive, places[i].folder, name, taken,
             i < links.size() ? links[i] : std::vector<std::string>{})) {
      const ArchiverOutcome outcome = run(call);
      if (!outcome.succeeded()) return outcome;
    }
    if (i == 0) taken.emplace_back(kElsewhereFolderName);
  }
  // The index goes in from a folder of its own beside the archive, which
  // the archiver stores under its own name.
  const std::string index_root = in.folder + archive + kIndexFolderSuffix;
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

// The missing folders above `place` (not the place itself), top first.
// False when one cannot be made: a drive that is not there, a file in the
// way.
bool MissingParents(FileSystem& fs, const std::string& place,
                    std::vector<std::string>* missing) {
  for (std::string up = ParentOf(place);; up = ParentOf(up)) {
    const PathKind kind = fs.Stat(up);
    if (kind == PathKind::kFolder) break;
    const std::string above = ParentOf(up);
    if (kind == PathKind::kFile || above.empty() || above == up) return false;
    missing->insert(missing->begin(), up);
  }
  return true;
}

// What the journal says before any place is swapped: only the folders the
// restore made, which a cut-off run's next start removes.
RestoreJournal Preliminary(const SwapJournal& journal) {
  RestoreJournal written;
  written.scratch = journal.scratch;
  written.made = journal.made;
  written.in_use = journal.in_use;
  return written;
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
      return RestoreFailed(RestoreFailure::kElsewhereMissing, index_path);
    }
  }
  std::vector<std::string> made;  // folders made above places, top first
  // The Thunderbird folder's staging folder, then one beside each outside
  // place; the caller removes the first.
  std::vector<std::string> stagings = {staging};
  SwapJournal journal;
  journal.path = profile + kJournalSuffix;
  journal.scratch = stagings;
  journal.in_use = staging + "\\" + kRestoreInUse;
  RestoreOutcome outcome;
  for (const IndexEntry& entry : ReadElsewhereIndex(index)) {
    const std::string place = PlaceOf(entry.recorded, profile);
    const std::string inner =
        std::string(kElsewhereFolderName) + "\\" + entry.number;
    if (place.empty()) {
      outcome = RestoreFailed(RestoreFailure::kPlaceNotMade, entry.recorded);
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
        outcome = RestoreFailed(RestoreFailure::kPlaceHoldsKept, place);
        outcome.held_file = kept;
      }
    }
    if (!outcome.succeeded()) break;
    if (overlaps) {
      outcome = RestoreFailed(RestoreFailure::kNotReplaced, place);
      break;
    }
    std::vector<std::string> missing;
    if (!MissingParents(p.fs, place, &missing)) {
      outcome = RestoreFailed(RestoreFailure::kPlaceNotMade, place);
      break;
    }
    const std::string beside = FreePath(p.fs, place + ".restore-");
    if (beside.empty()) {
      outcome = RestoreFailed(RestoreFailure::kPlaceNotMade, place);
      break;
    }
    // Folders away from the Thunderbird folder are named in the journal
    // before they are made: a run cut off later would leave them where no
    // start looks.
    for (const std::string& folder : missing) made.push_back(folder);
    stagings.push_back(beside);
    journal.scratch = stagings;
    journal.made = made;
    if (!WriteJournal(p.fs, journal.path, Preliminary(journal))) {
      outcome = RestoreFailed(RestoreFailure::kPlaceNotMade, place);
      break;
    }
    bool ready = true;
    for (const std::string& folder : missing) {
      ready = ready && p.fs.MakeFolder(folder);
    }
    if (!ready || !p.fs.MakeFolder(beside)) {
      outcome = RestoreFailed(RestoreFailure::kPlaceNotMade, place);
      break;
    }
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
      outcome = RestoreFailed(RestoreFailure::kElsewhereMissing, place);
      break;
    }
    all.push_back({place, staged, "", false});
  }
  if (outcome.succeeded()) outcome = SwapAll(p.fs, all, journal);
  for (size_t i = 1; i < stagings.size(); ++i) p.fs.RemoveTree(stagings[i]);
  if (!outcome.succeeded() && outcome.failure != RestoreFailure::kLeftAside) {
    // Folders made for places that did not take their profile go again.
    for (size_t i = made.size(); i-- > 0;) p.fs.RemoveTree(made[i]);
  }
  return outcome;
}

}  // namespace qv
