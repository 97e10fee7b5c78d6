// Full and differential archives: the record each archive holds of how it
// was made, which full archive a backup may build on, and the 7-Zip update
// command that writes only what changed since then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/archive_name.h"
#include "platform/ports.h"

namespace qv {

/// The file at the top of every archive made with full backups every N
/// days: what kind it is, its level, whether it is encrypted and, for a
/// differential one, the name and size of the full archive it needs.
inline constexpr char kRecordName[] = "Quillvault-backup.txt";

struct ArchiveRecord {
  bool differential = false;
  int64_t level = 0;
  bool encrypted = false;
  std::string base;  // the full archive's name; differential ones only
  uint64_t base_size = 0;
};

/// The record as the file holds it, one "Key = value" line each.
std::string RecordText(const ArchiveRecord& record);
/// The record of the file's text; nothing when it is not one.
std::optional<ArchiveRecord> ParseRecord(std::string_view text);
/// The record in the file `path`; nothing when there is none or it is not
/// one.
std::optional<ArchiveRecord> ReadRecordFile(FileSystem& fs,
                                            const std::string& path);

/// Whether the full archive a differential `record` names lies beside
/// `archive` with the recorded size; `path` gets where it is looked for.
enum class BaseLookup { kFound, kMissing, kDiffers };
BaseLookup FindBaseArchive(FileSystem& fs, const std::string& archive,
                           const ArchiveRecord& record, std::string* path);

/// The full archive a backup builds on.
struct BaseChoice {
  std::string date;  // empty: make a full archive
  std::string name;
  uint64_t size = 0;
  /// The newest full archive was young enough but cannot serve: damaged,
  /// without a record, or made with another level or password. Its name
  /// stays in `name`.
  bool unusable = false;
};

/// What a backup of `in` (its level, password and day) with a full archive
/// every `full_every` days builds on: the newest full archive of this
/// computer and user in the Backup folder, when it is from an earlier day
/// less than `full_every` days ago, written to its end, and its record, as
/// `read_record` gets it, says it was made with this level and encryption.
/// `read_record` gives nothing when the archive cannot be opened (damaged,
/// another password) or holds no record.
BaseChoice ChooseBase(
    FileSystem& fs, TextServices& text, const BackupInputs& in,
    int64_t full_every,
    const std::function<std::optional<ArchiveRecord>(const std::string& path)>&
        read_record);

/// The update command that writes the archive `fresh` in the Backup folder
/// holding only what is new or changed in the Profile folder since the full
/// archive `base`, and an anti-item for each file and folder removed since,
/// which deletes it when extracted over the full one. `base` is not changed.
/// With a password, the switches that make 7-Zip read it twice from its
/// input: once to open `base`, once for `fresh`.
std::string DifferentialParameters(const BackupInputs& in,
                                   const std::string& base,
                                   const std::string& fresh,
                                   const std::vector<std::string>& left_out);

}  // namespace qv
