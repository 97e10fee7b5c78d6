// Bringing back single mail folders and address books from an archive into
// the live profile beside today's data: the folders as a new folder of Local
// Folders, the books as new address books. Nothing of the profile is
// overwritten, and a restore that fails half-way takes back what it added.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "i18n/string_table.h"
#include "jobs/archive_items.h"
#include "jobs/archiver.h"
#include "jobs/differential.h"
#include "platform/ports.h"

namespace qv {

/// The day an archive was made as "yyyy-mm-dd": from the date in its file
/// name, else from the newest time its listing shows; empty when neither
/// tells.
std::string ArchiveDay(const std::string& archive,
                       const std::vector<ArchiveEntry>& listing);

/// Where the archive's profile lives now: inside the Thunderbird folder
/// `thunderbird` at the same place, or at the place recorded for a profile
/// kept elsewhere.
std::string LiveProfileOf(const ArchiveProfile& profile,
                          const std::string& thunderbird);

/// `base` when neither it, "<base>.msf" nor "<base>.sbd" stands in `folder`,
/// else "<base> (2)", "<base> (3)"...; empty when the first thousand are all
/// taken.
std::string FreeFolderName(FileSystem& fs, const std::string& folder,
                           const std::string& base);

/// What an archive offers to bring back, read with 7-Zip: its listing, then
/// the small files the tree is built from, extracted alone into a
/// temporary folder that is removed again.
struct ArchiveReading {
  ArchiverOutcome archiver;      // of the listing, or of the extraction
  bool password_wanted = false;  // 7-Zip stopped at its question for one
  std::vector<ArchiveEntry> listing;
  std::vector<ArchiveProfile> profiles;
  std::string day;  // as ArchiveDay gives it
  /// A differential archive's full archive, beside it; empty for a full one.
  std::string base;
  uint64_t base_size = 0;  // as the differential archive records it
  BaseLookup base_lookup = BaseLookup::kFound;
  bool base_unreadable = false;  // 7-Zip could not list the full archive
  bool succeeded() const {
    return archiver.succeeded() && !password_wanted &&
           base_lookup == BaseLookup::kFound && !base_unreadable;
  }
};

/// Reads the archive's items. The temporary folder is made below `temp`
/// (the user's temporary folder). The password goes to 7-Zip on its input.
/// A differential archive is read over its full archive, which holds what
/// did not change.
ArchiveReading ReadArchive(Platform& p, const std::string& archive,
                           const std::optional<std::string>& password,
                           const std::string& temp);

struct ItemsChoice {
  std::string archive;
  std::string base;  // a differential archive's full archive, else empty
  std::optional<std::string> password;
  std::string day;      // as ArchiveDay gives it
  std::string profile;  // the live profile folder, absolute
  std::vector<ArchiveItem> folders;
  std::vector<ArchiveItem> books;
};

enum class ItemsFailure {
  kNone,
  kNoProfile,       // the live profile folder is not there
  kNoPrefs,         // its prefs.js cannot be read
  kNoLocalFolders,  // no Local Folders account to put folders into
  kOtherFormat,     // Local Folders keeps mail in the other format
  kNoStaging,       // no folder to extract into could be made
  kArchiverNotStarted,
  kPasswordProtected,  // 7-Zip stopped at its question for a password
  kArchiverFailed,
  kNotInArchive,     // a chosen part did not come out of the archive
  kNotPlaced,        // a file or folder could not be made or moved
  kPrefsNotWritten,  // the address book lines could not be added
};

struct ItemsOutcome {
  ItemsFailure failure = ItemsFailure::kNone;
  std::string path;  // what failed, when a path tells it
  ArchiverOutcome archiver;
  /// The new folder of Local Folders, when folders came back.
  std::string folder;
  /// The names of the new address books.
  std::vector<std::string> books;
  bool succeeded() const { return failure == ItemsFailure::kNone; }
};

/// Extracts the chosen items into a folder beside the live profile and
/// moves them in: the folders, each with its subfolders and .msf index,
/// below a new folder of Local Folders named by "RestoredFolder" with the
/// day; each book as a new abook-N.sqlite with its lines appended to
/// prefs.js, named by "RestoredBook". The password goes to 7-Zip on its
/// input. On failure everything added is removed again and prefs.js holds
/// its old bytes. With `watch`, the archiver's output is piped and `watch`
/// is called while it runs.
ItemsOutcome RestoreItems(Platform& p, StringTable& strings,
                          const ItemsChoice& choice,
                          const std::function<void(Program&)>& watch = nullptr);

}  // namespace qv
