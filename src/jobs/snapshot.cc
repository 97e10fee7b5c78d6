/*
 * Copies a backup's source folders into a numbered folder beside the profile, so that the archive
 * can be made from that copy, and removes such copies again. TakeSnapshot first checks the
 * sources' total size against the volume's free space. It then claims a free folder, creates an
 * in-use marker in it and holds the marker open, and copies each source either directly or through
 * a CopyRunner. The Snapshot it returns owns the marker and deletes the whole folder when Remove
 * is called or when it is destroyed. RemoveStaleSnapshots deletes earlier folders whose marker
 * nobody holds, and SnapshotForBackup always calls it before deciding whether to take a snapshot.
 */
#include "jobs/snapshot.h"

#include <algorithm>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "jobs/paths.h"

namespace qv {

namespace {

// Rounds up to whole mebibytes: 1 byte gives "1", 1048576 gives "1" and 1048577 gives "2", while 0
// gives "0".
std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20);
}

// Makes the folders of `name` below `root` that lead to its last part.
bool MakeLeadingFolders(FileSystem& fs, const std::string& root,
                        const std::string& name) {
  std::string path = root;
  size_t start = 0;
  // Each backslash in `name` ends one folder to make, and the part after the last backslash is
  // left for CopyTree. So "Profiles-elsewhere\1" makes only root\Profiles-elsewhere, and a name
  // without separators makes nothing.
  for (size_t sep = name.find('\\'); sep != std::string::npos;
       start = sep + 1, sep = name.find('\\', start)) {
    path += "\\" + name.substr(start, sep - start);
    // A folder that already exists counts as made, so two sources below the same leading folder do
    // not fail on the second one.
    if (!fs.MakeFolder(path) && fs.Stat(path) != PathKind::kFolder) {
      return false;
    }
  }
  return true;
}

}  // namespace

Snapshot::Snapshot(Platform& p, StringTable& strings, std::string folder,
                   std::unique_ptr<File> in_use)
    : p_(p),
      strings_(strings),
      folder_(std::move(folder)),
      in_use_(std::move(in_use)) {}

// Destroying a Snapshot removes its folder, which is how TakeSnapshot undoes a failed copy: it
// resets the pointer.
Snapshot::~Snapshot() { Remove(); }

std::string Snapshot::PathOf(const std::string& name) const {
  return folder_ + "\\" + name;
}

void Snapshot::Remove() {
  // removed_ makes a second call a no-op, so an explicit Remove followed by the destructor deletes
  // and logs only once.
  if (removed_) return;
  removed_ = true;
  // The marker handle is closed before the tree is removed, so the in-use file is no longer held
  // open inside the folder being deleted.
  in_use_.reset();
  if (!p_.fs.RemoveTree(folder_)) {
    WriteLog(p_, kLogName,
             strings_.Format("LogMessages", "LogSnapshotLeft", folder_));
  }
}

void RemoveStaleSnapshots(Platform& p, StringTable& strings,
                          const std::string& profile) {
  const std::string parent = ParentOf(profile);
  const std::string base = NameOf(profile) + kSnapshotMark;
  for (const std::string& name : p.fs.ListFolders(parent, base + "*")) {
    // Only names where everything after "<profile>.snapshot-" is digits count, so a folder such as
    // ".snapshot-x" is never touched.
    if (!AllDigits(std::string_view(name).substr(base.size()))) continue;
    std::string folder = parent;
    folder += '\\';
    folder += name;
    const std::string in_use = folder + "\\" + kSnapshotInUse;
    // The run that made it holds this file open while it works.
    if (p.fs.Stat(in_use) == PathKind::kFile &&
        !p.fs.Open(in_use, OpenMode::kReadWriteExisting)) {
      continue;
    }
    // Only a removal that succeeded is logged; a folder that could not be removed stays silently
    // for a later run.
    if (p.fs.RemoveTree(folder)) {
      WriteLog(p, kLogName,
               strings.Format("LogMessages", "LogSnapshotStale", folder));
    }
  }
}

std::unique_ptr<Snapshot> TakeSnapshot(
    Platform& p, StringTable& strings, const std::string& profile,
    const std::vector<SnapshotSource>& sources, std::string* why_not,
    const CopyRunner& run) {
  auto failed = [&](const std::string& path) {
    *why_not = strings.Format("LogMessages", "LogSnapshotFailed", path);
    return nullptr;
  };
  uint64_t size = 0;
  for (const SnapshotSource& source : sources) {
    uint64_t bytes = 0;
    // A source whose size cannot be read refuses the snapshot, and the reason names that folder.
    if (!p.fs.TreeSize(source.folder, &bytes)) return failed(source.folder);
    size += bytes;
  }
  // Room for the copy and for an archive as large, since the Backup folder
  // may lie on the same volume: the direct way would have needed only the
  // archive's, and a snapshot must not make a backup fail that way.
  const uint64_t needed = 2 * size + kSnapshotSpareBytes;
  uint64_t free = 0;
  const bool known = p.fs.FreeSpace(ParentOf(profile), &free);
  // Free space that cannot be read counts as too little and appears as "?" in the message.
  if (!known || free < needed) {
    *why_not = strings.Format("LogMessages", "LogSnapshotNoRoom",
                              Megabytes(needed), known ? Megabytes(free) : "?");
    return nullptr;
  }
  const std::string folder = FreePath(p.fs, profile + kSnapshotMark);
  // An empty FreePath result is a failure too; the message then names the bare
  // "<profile>.snapshot-" prefix.
  if (folder.empty() || !p.fs.MakeFolder(folder)) {
    return failed(folder.empty() ? profile + kSnapshotMark : folder);
  }
  std::unique_ptr<File> in_use =
      p.fs.Open(folder + "\\" + kSnapshotInUse, OpenMode::kCreateAlways);
  const bool marked = in_use != nullptr;
  // The Snapshot is built before the marker is checked, so resetting it removes the folder just
  // made even when the marker could not be created.
  auto snapshot = std::make_unique<Snapshot>(p, strings, folder,
                                             std::move(in_use));
  if (!marked) {
    snapshot.reset();
    return failed(folder);
  }
  std::string unreadable;
  // The lambda captures folder, snapshot and unreadable by reference, so the copy must have
  // finished by the time `run` returns.
  const std::function<bool()> copy = [&] {
    for (const SnapshotSource& source : sources) {
      if (!MakeLeadingFolders(p.fs, folder, source.name)) {
        unreadable = folder;
        return false;
      }
      if (!p.fs.CopyTree(source.folder, snapshot->PathOf(source.name),
                         &unreadable)) {
        // CopyTree may name the file it could not read; when it does not, the source folder is
        // named instead.
        if (unreadable.empty()) unreadable = source.folder;
        return false;
      }
    }
    return true;
  };
  // An empty CopyRunner runs the copy on this thread.
  if (run ? run(copy) : copy()) return snapshot;
  snapshot.reset();  // removes what was copied
  return failed(unreadable.empty() ? folder : unreadable);
}

std::string ElsewhereSnapshotName(size_t i) {
  // The name counts from 1, so index 0 gives "elsewhere-1".
  return "elsewhere-" + std::to_string(i + 1);
}

std::vector<SnapshotSource> BackupSnapshotSources(
    const BackupInputs& in, const std::vector<ProfilePlace>& elsewhere) {
  // The profile always comes first, under kProfileFolderName, followed by the other places in the
  // order given.
  std::vector<SnapshotSource> sources = {{in.profile, kProfileFolderName}};
  for (size_t i = 0; i < elsewhere.size(); ++i) {
    sources.push_back({elsewhere[i].folder, ElsewhereSnapshotName(i)});
  }
  return sources;
}

std::unique_ptr<Snapshot> SnapshotForBackup(
    AppState& app, const BackupInputs& in,
    const std::vector<ProfilePlace>& elsewhere, JobHost& host) {
  Platform& p = app.platform;
  // Stale folders are cleared on every backup, including those that take no snapshot.
  RemoveStaleSnapshots(p, app.strings, in.profile);
  if (!in.client_ended || in.level == 0) return nullptr;
  std::string why_not;
  // The copy runs as separate work so that the host can show the copying step and notice Cancel
  // while it waits. An exit code that cannot be read, or one other than 0, counts as a failed
  // copy.
  const CopyRunner beside_the_host = [&](const std::function<bool()>& copy) {
    std::unique_ptr<Program> work = p.launcher.StartWork(copy);
    host.WaitFor(*work, JobStep::kCopying);
    work->WaitForExit();
    int code = 1;
    return work->ExitCode(&code) && code == 0;
  };
  std::unique_ptr<Snapshot> snapshot =
      TakeSnapshot(p, app.strings, in.profile,
                   BackupSnapshotSources(in, elsewhere), &why_not,
                   beside_the_host);
  if (!snapshot) {
    WriteLog(p, kLogName, why_not);
    return nullptr;
  }
  // Stopped during the copy: the snapshot goes, and 7-Zip does not start.
  if (host.CancelAsked()) return nullptr;
  return snapshot;
}

}  // namespace qv
