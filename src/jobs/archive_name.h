// The names of archives: one per computer, user and day, the fresh one a
// backup writes beside it, and what one backup archives to which of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ports.h"

namespace qv {

inline constexpr char kArchivePrefix[] = "Quillvault_";
/// Beside a fresh archive, "<fresh archive>.index" holds the index of the
/// profiles kept elsewhere while it is added.
inline constexpr char kIndexFolderSuffix[] = ".index";
/// Between the day and the day of its full archive in the name of a
/// differential archive: Quillvault_PC_user_20250310_diff_20250307.7z.
inline constexpr char kDifferentialMark[] = "_diff_";

/// What one backup archives, and where.
struct BackupInputs {
  std::string folder;  // the Backup folder, ending with a separator
  int64_t level = 0;   // passed on unchanged, even outside 0..9
  std::string computer;
  std::string user;
  std::string date;     // yyyymmdd
  std::string profile;  // the Profile folder, no trailing separator
  /// With a password the archive and its names are encrypted; the password
  /// reaches the archiver on its standard input only.
  std::optional<std::string> password = std::nullopt;
  /// The mail client was ended for this backup: 7-Zip then reads a snapshot
  /// of the profile, and the client runs again while it does.
  bool client_ended = false;
  /// The day (yyyymmdd) of the full archive a differential archive builds
  /// on; empty for a full archive.
  std::string base_date{};
};

/// The local date as eight digits, year first.
std::string ArchiveDate(const LocalTime& time);
/// True when the eight digits are a date of the calendar, year first.
bool IsCalendarDate(std::string_view digits);
/// Days from the date `from` to the date `to` (both calendar dates as
/// eight digits, year first); negative when `to` lies before `from`.
int64_t DaysBetween(std::string_view from, std::string_view to);
/// A computer or user name as it stands in an archive name. A name without
/// "_" and "+" stays as it is; otherwise "+" becomes "+2B" and "_" becomes
/// "+5F", so that the "_" between the parts is never part of a name and no
/// two computer and user pairs share an archive name.
std::string ArchiveNamePart(const std::string& name);
/// "Quillvault_" computer "_" user "_", each name as ArchiveNamePart writes
/// it: the start of every archive name of this computer and user.
std::string ArchivePrefix(const std::string& computer, const std::string& user);
/// ArchivePrefix followed by the date and ".7z"; for a differential archive
/// the date is followed by kDifferentialMark and the full archive's date.
std::string ArchiveName(const BackupInputs& in);
/// The name of the full archive of this computer and user of `date`.
std::string FullArchiveName(const std::string& computer,
                            const std::string& user, const std::string& date);
/// The Backup folder followed directly by the archive name.
std::string ArchivePath(const BackupInputs& in);

/// The name of a fresh archive of this backup that nothing in the Backup
/// folder bears yet: the archive name with ".new-N" before ".7z"; empty
/// when the first thousand are all taken.
std::string FreshArchiveName(FileSystem& fs, const BackupInputs& in);
/// Removes the fresh archives that earlier runs of this computer and user
/// could not clean up (the computer was switched off half-way), and the
/// index folders of those archives. One that another run still writes is
/// held open and stays, and so does its index folder.
void RemoveStaleFreshArchives(FileSystem& fs, TextServices& text,
                              const BackupInputs& in);

}  // namespace qv
