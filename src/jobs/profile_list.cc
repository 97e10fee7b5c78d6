#include "jobs/profile_list.h"

#include <algorithm>
#include <map>

#include "base/text.h"
#include "jobs/paths.h"

namespace qv {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         EqualsIgnoreAsciiCase(s.substr(0, prefix.size()), prefix);
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Calls `line` with each line of `text`, its CR dropped.
template <typename Fn>
void ForEachLine(std::string_view text, Fn line) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

struct Section {
  std::string name;
  std::map<std::string, std::string> keys;  // by upper-case key
};

// The sections of an INI text in the order of their first lines.
std::vector<Section> ReadSections(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Section> sections;
  Section* current = nullptr;
  ForEachLine(text, [&](std::string_view raw) {
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[') {
      current = nullptr;
      if (line.back() != ']') return;
      const std::string name(Trimmed(line.substr(1, line.size() - 2)));
      if (name.empty()) return;
      for (Section& s : sections) {
        if (EqualsIgnoreAsciiCase(s.name, name)) current = &s;
      }
      if (current == nullptr) {
        sections.push_back({name, {}});
        current = &sections.back();
      }
      return;
    }
    const size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) return;
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty()) return;
    current->keys[AsciiUpper(key)] = std::string(Trimmed(line.substr(equals + 1)));
  });
  return sections;
}

// An installation's default profile, named by its path alone.
bool InstallDefault(const Section& s, ListedProfile* profile) {
  auto it = s.keys.find("DEFAULT");
  if (it == s.keys.end() || it->second.empty()) return false;
  profile->path = it->second;
  profile->relative = !IsAbsolutePath(it->second);
  profile->is_default = true;
  return true;
}

}  // namespace

std::vector<ListedProfile> ReadProfileList(std::string_view text) {
  std::vector<ListedProfile> list;
  for (const Section& s : ReadSections(text)) {
    auto value = [&](const char* key) -> const std::string* {
      auto it = s.keys.find(key);
      return it == s.keys.end() ? nullptr : &it->second;
    };
    const std::string_view name = s.name;
    ListedProfile profile;
    if (StartsWithIgnoreCase(name, "Profile") &&
        IsDigits(name.substr(std::string_view("Profile").size()))) {
      const std::string* path = value("PATH");
      if (path == nullptr || path->empty()) continue;
      profile.path = *path;
      const std::string* relative = value("ISRELATIVE");
      profile.relative = relative != nullptr && (*relative == "0" || *relative == "1")
                             ? *relative == "1"
                             : !IsAbsolutePath(*path);
      if (const std::string* n = value("NAME")) profile.name = *n;
      const std::string* is_default = value("DEFAULT");
      profile.is_default = is_default != nullptr && *is_default == "1";
    } else if (StartsWithIgnoreCase(name, "Install") &&
               name.size() > std::string_view("Install").size()) {
      if (!InstallDefault(s, &profile)) continue;
    } else {
      continue;
    }
    list.push_back(std::move(profile));
  }
  return list;
}

std::vector<ListedProfile> ReadInstallList(std::string_view text) {
  std::vector<ListedProfile> list;
  for (const Section& s : ReadSections(text)) {
    ListedProfile profile;
    if (InstallDefault(s, &profile)) list.push_back(std::move(profile));
  }
  return list;
}

bool IsAbsolutePath(std::string_view path) {
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') ||
                      (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && IsSeparator(path[2]);
  const bool server = path.size() > 2 && IsSeparator(path[0]) &&
                      IsSeparator(path[1]) && !IsSeparator(path[2]);
  return drive || server;
}

std::string NormalPath(std::string_view path) {
  if (!IsAbsolutePath(path)) return "";
  std::string root;
  std::vector<std::string_view> parts;
  auto split = [&](std::string_view rest) {
    while (!rest.empty()) {
      size_t end = 0;
      while (end < rest.size() && !IsSeparator(rest[end])) ++end;
      parts.push_back(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  };
  if (path[1] == ':') {
    root = std::string(1, static_cast<char>(path[0])) + ":";
    split(path.substr(3));
  } else {
    // The server and the share are the root; ".." never climbs above them.
    split(path.substr(2));
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty() ||
        parts[0] == "." || parts[0] == ".." || parts[1] == "." ||
        parts[1] == "..") {
      return "";
    }
    root = "\\\\" + std::string(parts[0]) + "\\" + std::string(parts[1]);
    parts.erase(parts.begin(), parts.begin() + 2);
  }
  std::vector<std::string_view> kept;
  for (std::string_view part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return "";
      kept.pop_back();
      continue;
    }
    if (part.find_first_of(":<>\"|?*") != std::string_view::npos) return "";
    kept.push_back(part);
  }
  std::string out = root;
  for (std::string_view part : kept) {
    out += '\\';
    out += part;
  }
  if (kept.empty() && path[1] == ':') out += '\\';
  return out;
}

namespace {

// A relative path in the index's form: backslashes, "." dropped.
std::string RelativeForm(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '\\';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string PlaceOf(const std::string& recorded,
                    const std::string& thunderbird) {
  const std::string folder = IsAbsolutePath(recorded)
                                 ? NormalPath(recorded)
                                 : NormalPath(thunderbird + "\\" + recorded);
  // A bare drive is no profile folder of its own.
  return folder.size() <= 3 && !folder.empty() && folder[1] == ':' ? ""
                                                                    : folder;
}

OutsideProfiles OutsideProfileFolders(TextServices& text,
                                      const std::vector<ListedProfile>& list,
                                      const std::string& thunderbird) {
  OutsideProfiles out;
  std::vector<ProfilePlace> candidates;
  for (const ListedProfile& profile : list) {
    // A path with a drive or a server is absolute whatever IsRelative says,
    // and one without cannot be found from anywhere but the Thunderbird
    // folder.
    const bool absolute = IsAbsolutePath(profile.path);
    ProfilePlace place;
    place.recorded = absolute ? NormalPath(profile.path)
                              : RelativeForm(profile.path);
    place.folder = PlaceOf(place.recorded, thunderbird);
    if (place.folder.empty() || place.recorded.empty() ||
        IsSameOrInside(text, place.folder, thunderbird)) {
      continue;
    }
    if (IsSameOrInside(text, thunderbird, place.folder)) {
      const bool known = std::any_of(
          out.holding_thunderbird.begin(), out.holding_thunderbird.end(),
          [&](const std::string& f) { return IsSameOrInside(text, f, place.folder) &&
                                             IsSameOrInside(text, place.folder, f); });
      if (!known) out.holding_thunderbird.push_back(place.folder);
      continue;
    }
    candidates.push_back(place);
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    bool keep = true;
    for (size_t j = 0; j < candidates.size() && keep; ++j) {
      if (i == j) continue;
      const bool inside =
          IsSameOrInside(text, candidates[i].folder, candidates[j].folder);
      const bool same =
          inside && IsSameOrInside(text, candidates[j].folder, candidates[i].folder);
      // The same folder listed twice is kept at its first listing; one inside
      // another goes along with the outer one.
      if (inside && (!same || j < i)) keep = false;
    }
    if (keep) out.places.push_back(candidates[i]);
  }
  return out;
}

std::string ElsewhereIndexText(const std::vector<ProfilePlace>& places) {
  std::string text =
      "; Profiles kept outside the Thunderbird folder: the number of the "
      "folder beside this file, a tab, and where the profile was.\r\n"
      "; A place starting with \"..\" is relative to the Thunderbird "
      "folder.\r\n";
  for (size_t i = 0; i < places.size(); ++i) {
    text += std::to_string(i + 1) + "\t" + places[i].recorded + "\r\n";
  }
  return text;
}

std::vector<IndexEntry> ReadElsewhereIndex(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<IndexEntry> entries;
  ForEachLine(text, [&](std::string_view line) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return;
    const std::string_view number = line.substr(0, tab);
    const std::string_view recorded = line.substr(tab + 1);
    if (!IsDigits(number) || recorded.empty()) return;
    entries.push_back({std::string(number), std::string(recorded)});
  });
  return entries;
}

}  // namespace qv
