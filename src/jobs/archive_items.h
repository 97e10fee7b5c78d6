// The items of an archive a user can bring back one by one: per profile,
// each mail account with its folders as Thunderbird shows them, and the
// address books. Built from the archive's listing and the few small files
// read from it (profiles.ini, the index of profiles kept elsewhere, each
// profile's prefs.js), without extracting anything else.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jobs/archive_listing.h"

namespace qv {

enum class ItemKind { kAccount, kMailFolder, kAddressBook };

struct ArchiveItem {
  ItemKind kind = ItemKind::kMailFolder;
  std::string label;
  /// Inside the archive: the account's folder; a mail folder's mbox file or
  /// maildir folder (its name without ".msf" or ".sbd"); a book's file.
  std::string path;
  /// A folder's messages without its subfolders, or the book's file.
  uint64_t size = 0;
  bool maildir = false;         // a mail folder with cur\, new\ and tmp\ .
  bool has_data = false;        // the mbox file or maildir folder is there
  bool has_index = false;       // <path>.msf is there
  bool has_subfolders = false;  // <path>.sbd is there
  std::vector<ArchiveItem> children;
};

struct ArchiveProfile {
  std::string label;  // the profile's name, else its folder's name
  /// The profile's folder inside the archive: "Thunderbird\Profiles\x" or
  /// "Profiles-elsewhere\2".
  std::string top;
  /// Where it belongs: relative to the Thunderbird folder for one inside it
  /// ("Profiles\x"), else the place the index records.
  std::string place;
  bool elsewhere = false;
  std::vector<ArchiveItem> accounts;
  std::vector<ArchiveItem> books;
};

/// The profile folders of a listing: each folder holding a prefs.js, below
/// the Thunderbird folder or one of the profiles kept elsewhere.
std::vector<std::string> ProfileTops(const std::vector<ArchiveEntry>& listing);

/// The small files the tree is built from, read from the archive.
struct ArchiveTexts {
  std::string profiles_ini;
  std::string elsewhere_index;
  std::map<std::string, std::string> prefs;  // by profile top
};

/// The archive paths a tree needs read: profiles.ini, the index and each
/// profile's prefs.js.
std::vector<std::string> TextsToRead(const std::vector<ArchiveEntry>& listing);

/// The profiles with their accounts and books. A profile's name comes from
/// profiles.ini (for one kept elsewhere through its recorded place). An
/// account whose folder the archive lacks is left out; folders are sorted
/// by name, letter case aside.
std::vector<ArchiveProfile> ArchiveItems(
    const std::vector<ArchiveEntry>& listing, const ArchiveTexts& texts);

/// The archive paths that make up a mail folder with its subfolders: the
/// mbox file or maildir folder, the .msf index and the .sbd folder, those
/// that are there.
std::vector<std::string> FolderParts(const ArchiveItem& folder);

}  // namespace qv
