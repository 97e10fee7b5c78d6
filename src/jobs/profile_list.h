// Thunderbird's list of profiles (profiles.ini in the Thunderbird folder),
// where each listed profile's folder lies, and the index an archive keeps of
// the profiles it holds from outside the Thunderbird folder. Plain text work;
// only the letter case of paths is asked of the platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ports.h"

namespace qv {

/// The archive's second top folder: the profiles from outside the
/// Thunderbird folder, one numbered folder each, and the index.
inline constexpr char kElsewhereFolderName[] = "Profiles-elsewhere";
inline constexpr char kElsewhereIndexName[] = "index.txt";

/// One profile the list names: a [ProfileN] section, or the default profile
/// of an [Install...] section.
struct ListedProfile {
  std::string name;   // empty for an installation's default
  std::string path;   // as written, with either slash
  bool relative = true;  // IsRelative; an installation's: by the path's shape
  bool is_default = false;
};

/// The profiles of a profiles.ini text in the order of their first
/// sections. Lines end with LF or CR LF, a leading UTF-8 mark is skipped,
/// ';' and '#' start comments, blanks around names and values are dropped.
/// A section that appears twice is one section whose later keys win. A
/// section without a Path names nothing; a missing IsRelative is taken from
/// the path's shape. Lines that are neither a section, a key nor a comment
/// are skipped, and keys after a broken section line belong to no section.
std::vector<ListedProfile> ReadProfileList(std::string_view text);

/// The default profile of each installation an installs.ini text lists
/// (every section with a Default), read by the same rules.
std::vector<ListedProfile> ReadInstallList(std::string_view text);

/// True for "X:\..." (or "X:/...") and "\\server\share...".
bool IsAbsolutePath(std::string_view path);

/// An absolute path in its plain Windows form: backslashes, "." and ".."
/// worked out, no trailing separator except after a bare drive ("D:\").
/// Empty when the path is not absolute, climbs above its root, or holds a
/// name Windows does not allow (a ':' inside, '<', '>', '"', '|', '?', '*').
std::string NormalPath(std::string_view path);

/// Where a profile outside the Thunderbird folder is, and how the index
/// records it: a profile listed relative to the Thunderbird folder keeps its
/// relative path ("..\..\Mail\work"), so that a restore on a computer with
/// another user folder finds the place its profiles.ini points to.
struct ProfilePlace {
  std::string folder;    // absolute, in NormalPath's form
  std::string recorded;  // absolute, or relative starting with ".."
};

struct OutsideProfiles {
  /// Each folder once, none inside another, in the order of the list.
  std::vector<ProfilePlace> places;
  /// Listed folders that hold the Thunderbird folder itself: archiving or
  /// replacing them would take the Thunderbird folder along.
  std::vector<std::string> holding_thunderbird;
};

/// The listed profiles whose folders lie outside `thunderbird` (the
/// Thunderbird folder, absolute). Letter case is compared as the platform
/// compares it. Profiles inside the Thunderbird folder, and paths that name
/// no folder (a bare drive, a path that cannot be worked out) are left out.
OutsideProfiles OutsideProfileFolders(TextServices& text,
                                      const std::vector<ListedProfile>& list,
                                      const std::string& thunderbird);

/// The index of Profiles-elsewhere: UTF-8 text, CR LF line ends, comment
/// lines starting with ';', then one line per profile: its number (the
/// folder Profiles-elsewhere\<number>), a tab, and its recorded place.
std::string ElsewhereIndexText(const std::vector<ProfilePlace>& places);

struct IndexEntry {
  std::string number;    // digits only
  std::string recorded;  // as ProfilePlace::recorded
};
/// The entries of an index text; lines that are not an entry are skipped.
std::vector<IndexEntry> ReadElsewhereIndex(std::string_view text);

/// The absolute place of a recorded profile, a relative one worked out from
/// `thunderbird`; empty when it names no folder.
std::string PlaceOf(const std::string& recorded, const std::string& thunderbird);

}  // namespace qv
