// Where the profile lives and the path rules every job shares: the Roaming
// and Thunderbird folders, a folder with its separator, one path inside
// another, and a free numbered name beside a path.
#pragma once

#include <string>

#include "platform/ports.h"

namespace qv {

/// The Profile folder's parent below the user's folder, and the Profile
/// folder's name, which is also the folder an archive holds at its top.
inline constexpr char kRoamingSuffix[] = R"(\AppData\Roaming\)";
inline constexpr char kProfileFolderName[] = "Thunderbird";

/// USERPROFILE followed by kRoamingSuffix, read anew each time.
std::string RoamingFolder(Environment& env);
/// The Profile folder: RoamingFolder followed by "Thunderbird".
std::string ProfileFolder(Environment& env);

/// The folder that holds `path`: "" for a bare name, the drive with its
/// separator ("D:\\") for a folder at a drive's top.
std::string ParentOf(const std::string& path);
/// The last part of `path`, the whole of it when it has no separator.
std::string NameOf(const std::string& path);

/// The folder with one trailing separator, as the folder dialog gives it, so
/// that a hand-edited BkUpDir without one names the same folder; empty stays
/// empty.
std::string WithTrailingSeparator(const std::string& folder);
/// True when `path` is `folder` or lies below it, letter case ignored as the
/// platform ignores it.
bool IsSameOrInside(TextServices& text, const std::string& path,
                    const std::string& folder);

/// `base` followed by the first number from 1 and `suffix` under which
/// nothing stands; empty when the first thousand are all taken.
std::string FreePath(FileSystem& fs, const std::string& base,
                     const std::string& suffix = "");

}  // namespace qv
