/*
 * Builds the profile's folder paths from USERPROFILE and supplies the string-only path rules the
 * jobs share: splitting a path, adding a separator, a case-blind containment test and a free
 * numbered name. Only FreePath touches the file system, through Stat.
 */
#include "jobs/paths.h"

namespace qv {

namespace {

constexpr int kNameTries = 1000;

}  // namespace

std::string RoamingFolder(Environment& env) {
  return env.GetVar("USERPROFILE") + kRoamingSuffix;
}

std::string ProfileFolder(Environment& env) {
  return RoamingFolder(env) + kProfileFolderName;
}

std::string ParentOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return "";
  // "D:\x" has the drive "D:\" as its parent: "D:" alone would name the
  // drive's current folder.
  return cut == 2 && path[1] == ':' ? path.substr(0, 3) : path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
  // With no separator, npos + 1 wraps to 0, so the whole path is returned.
  return path.substr(path.find_last_of("\\/") + 1);
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') {
    return folder;
  }
  return folder + "\\";
}

bool IsSameOrInside(TextServices& text, const std::string& path,
                    const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  auto canonical = [&](const std::string& p) {
    std::string out = text.ToUpper(p);
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
    return WithTrailingSeparator(out);
  };
  const std::string inner = canonical(path);
  const std::string outer = canonical(folder);
  // Both sides end in a separator, so "C:\AB" is not inside "C:\A": "C:\AB\" does not start with
  // "C:\A\".
  return inner.compare(0, outer.size(), outer) == 0;
}

std::string FreePath(FileSystem& fs, const std::string& base,
                     const std::string& suffix) {
  for (int n = 1; n <= kNameTries; ++n) {
    std::string path = base + std::to_string(n);
    path += suffix;
    // Names are tried as base1suffix, base2suffix and so on, and the first one that Stat reports
    // as empty is returned.
    if (fs.Stat(path) == PathKind::kNone) return path;
  }
  return "";
}

}  // namespace qv
