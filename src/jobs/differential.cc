#include "jobs/differential.h"

#include <memory>

#include "base/text.h"
#include "jobs/archiver.h"
#include "jobs/paths.h"
#include "jobs/retention.h"

namespace qv {

namespace {

constexpr char kKind[] = "Kind";
constexpr char kLevel[] = "Level";
constexpr char kEncrypted[] = "Encrypted";
constexpr char kBase[] = "Base";
constexpr char kBaseSize[] = "BaseSize";
constexpr char kFull[] = "full";
constexpr char kDifferential[] = "differential";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// A number of decimal digits only, at most 18 of them.
std::optional<uint64_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::string RecordText(const ArchiveRecord& record) {
  std::string text;
  auto line = [&text](const char* key, const std::string& value) {
    text += key;
    text += " = ";
    text += value;
    text += "\r\n";
  };
  line(kKind, record.differential ? kDifferential : kFull);
  line(kLevel, std::to_string(record.level));
  line(kEncrypted, record.encrypted ? "1" : "0");
  if (record.differential) {
    line(kBase, record.base);
    line(kBaseSize, std::to_string(record.base_size));
  }
  return text;
}

std::optional<ArchiveRecord> ParseRecord(std::string_view text) {
  ArchiveRecord record;
  bool kind = false;
  bool level = false;
  bool size = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (key == kKind) {
      kind = value == kFull || value == kDifferential;
      record.differential = value == kDifferential;
    } else if (key == kLevel) {
      // The level is passed on as the Settings file holds it, sign and all.
      const bool negative = value.starts_with('-');
      const std::optional<uint64_t> n =
          Number(negative ? value.substr(1) : value);
      level = n.has_value();
      if (n) {
        record.level =
            negative ? -static_cast<int64_t>(*n) : static_cast<int64_t>(*n);
      }
    } else if (key == kEncrypted) {
      record.encrypted = value == "1";
    } else if (key == kBase) {
      record.base = std::string(value);
    } else if (key == kBaseSize) {
      const std::optional<uint64_t> n = Number(value);
      size = n.has_value();
      record.base_size = n.value_or(0);
    }
  }
  if (!kind || !level) return std::nullopt;
  if (record.differential && (record.base.empty() || !size)) {
    return std::nullopt;
  }
  return record;
}

std::optional<ArchiveRecord> ReadRecordFile(FileSystem& fs,
                                            const std::string& path) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadShareReadWrite);
  std::string text;
  if (!file || !file->ReadAll(&text)) return std::nullopt;
  return ParseRecord(text);
}

BaseChoice ChooseBase(
    FileSystem& fs, TextServices& text, const BackupInputs& in,
    int64_t full_every,
    const std::function<std::optional<ArchiveRecord>(const std::string& path)>&
        read_record) {
  BaseChoice choice;
  if (full_every < 1) return choice;
  // Archives dated after today come from a clock that was wrong; they serve
  // no chain of today's.
  const OwnArchive* newest = nullptr;
  const std::vector<OwnArchive> own =
      OwnArchives(fs, text, in.folder, in.computer, in.user);
  for (const OwnArchive& archive : own) {
    if (archive.base_date.empty() && archive.date <= in.date) {
      newest = &archive;
      break;
    }
  }
  // Today's full archive is replaced by a full one: one archive a day.
  if (newest == nullptr || newest->date == in.date ||
      DaysBetween(newest->date, in.date) >= full_every) {
    return choice;
  }
  const std::string path = in.folder + newest->name;
  choice.name = newest->name;
  uint64_t size = 0;
  std::optional<ArchiveRecord> record;
  if (IsCompleteArchive(fs, path)) {
    std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadShareRead);
    if (file && file->Size(&size)) record = read_record(path);
  }
  if (!record || record->differential || record->level != in.level ||
      record->encrypted != in.password.has_value()) {
    choice.unusable = true;
    return choice;
  }
  choice.date = newest->date;
  choice.size = size;
  return choice;
}

std::string DifferentialParameters(const BackupInputs& in,
                                   const std::string& base,
                                   const std::string& fresh,
                                   const std::vector<std::string>& left_out) {
  const std::string encryption =
      in.password ? std::string(kPasswordSwitches) + " " : "";
  // -u- leaves the base as it is; the one update switch names the new
  // archive: what is missing on disk becomes an anti-item (q3), what is new
  // or differs is packed (r2, x2, y2, w2), what is the same is left out
  // (z0), and what the command line does not name at all, such as the
  // profiles from elsewhere, stays out too (p0).
  std::string target = "-up0q3r2x2y2z0w2!" + in.folder + fresh;
  return "u -mmt -mx=" + std::to_string(in.level) + " -slp -y -bso0 -bsp1 " +
         encryption + ArchiveArgument(in.folder, base) + " " +
         QuotedIfBlank(in.profile) + " -u- " + QuotedIfBlank(target) +
         LeaveOutSwitches(in.profile, left_out);
}

namespace {

// The record is read from a file anyone could have written: its full
// archive's name must be a bare file name.
bool IsBareName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
         name != "." && name != "..";
}

}  // namespace

BaseLookup FindBaseArchive(FileSystem& fs, const std::string& archive,
                           const ArchiveRecord& record, std::string* path) {
  *path = WithTrailingSeparator(ParentOf(archive)) + record.base;
  uint64_t size = 0;
  std::unique_ptr<File> file;
  if (IsBareName(record.base) && fs.Stat(*path) == PathKind::kFile) {
    file = fs.Open(*path, OpenMode::kReadShareRead);
  }
  if (!file || !file->Size(&size)) return BaseLookup::kMissing;
  return size == record.base_size ? BaseLookup::kFound : BaseLookup::kDiffers;
}

}  // namespace qv
