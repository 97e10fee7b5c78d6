// The snapshot of a backup: the folders to archive copied beside the
// profile on its own volume, so that the mail client can run again while
// 7-Zip compresses the copy instead of the folders themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "i18n/string_table.h"
#include "jobs/archive_name.h"
#include "jobs/job_host.h"
#include "jobs/profile_list.h"
#include "platform/ports.h"
#include "state/app_state.h"

namespace qv {

/// "<profile>.snapshot-N" is a snapshot of the profile.
inline constexpr char kSnapshotMark[] = ".snapshot-";
/// Held open while the snapshot lives, so that another run leaves it alone.
inline constexpr char kSnapshotInUse[] = "in-use";
/// Room kept free on the volume beside the snapshot and its archive.
inline constexpr uint64_t kSnapshotSpareBytes = uint64_t{256} << 20;

/// One folder copied into the snapshot, as `name` below the snapshot's
/// folder. `name` may hold separators ("Profiles-elsewhere\1"); the archive
/// then stores the folder under that name, as 7-Zip stores the last part of
/// the path it is given.
struct SnapshotSource {
  std::string folder;
  std::string name;
};

/// A snapshot that was made; destroying it removes it.
class Snapshot {
 public:
  Snapshot(Platform& p, StringTable& strings, std::string folder,
           std::unique_ptr<File> in_use);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  /// The snapshot's folder, "<profile>.snapshot-N".
  const std::string& folder() const { return folder_; }
  /// Where the source named `name` was copied to.
  std::string PathOf(const std::string& name) const;
  /// Removes the snapshot; when something of it stays, the log says so and
  /// the next backup removes it.
  void Remove();

 private:
  Platform& p_;
  StringTable& strings_;
  std::string folder_;
  std::unique_ptr<File> in_use_;
  bool removed_ = false;
};

/// Removes the snapshots of `profile` that earlier backups left behind (the
/// computer was switched off half-way), each with a log line. One that
/// another run still uses is held open and stays.
void RemoveStaleSnapshots(Platform& p, StringTable& strings,
                          const std::string& profile);

/// Runs the copies of a snapshot and returns what `copy` returned (false:
/// one failed); the window's backup runs them beside its window.
using CopyRunner = std::function<bool(const std::function<bool()>& copy)>;

/// Copies each source into a new snapshot beside `profile`, keeping times
/// and attributes, through `run` (at once when it is empty). Null when the
/// volume lacks room (free space below the sources' size twice, for the copy
/// and an archive as large, plus kSnapshotSpareBytes) or a copy fails; then
/// nothing of it is left and `why_not` holds the log line that says why.
std::unique_ptr<Snapshot> TakeSnapshot(Platform& p, StringTable& strings,
                                       const std::string& profile,
                                       const std::vector<SnapshotSource>& sources,
                                       std::string* why_not,
                                       const CopyRunner& run = nullptr);

/// The name in the snapshot of the copy of the `i`th profile from elsewhere
/// (counted from 0).
std::string ElsewhereSnapshotName(size_t i);

/// What a backup copies into its snapshot: the profile as "Thunderbird" and
/// each profile from elsewhere under ElsewhereSnapshotName.
std::vector<SnapshotSource> BackupSnapshotSources(
    const BackupInputs& in, const std::vector<ProfilePlace>& elsewhere);

/// The snapshot step of a backup, before 7-Zip runs. Snapshots left by
/// earlier backups are removed first. When the backup ended the mail client,
/// the sources are copied into a snapshot, which the backup then archives
/// while the client may run again. The copy runs beside the host's wait, so
/// the window shows it and takes Cancel, which ends the job once the copy is
/// over. Null when the backup reads the folders themselves: the client was
/// not ended, the level is 0, or no snapshot could be made, which the log
/// then says; also when the job was stopped.
///
/// A client that was not running gets no snapshot: nobody waits for it, and
/// the copy would add its own time and a profile's size of writes to every
/// such backup for nothing. Level 0 gets none either: storing moves every
/// byte once, as the copy does, so the client would be back no sooner while
/// the whole backup took about twice as long.
std::unique_ptr<Snapshot> SnapshotForBackup(
    AppState& app, const BackupInputs& in,
    const std::vector<ProfilePlace>& elsewhere, JobHost& host);

}  // namespace qv
