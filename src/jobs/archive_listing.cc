/*
 * Reads the technical listing the archiver prints, and combines the listings of a base archive and
 * its changes. ListingParameters builds the command line whose output ReadArchiveListing parses
 * into ArchiveEntry records. OverlaidListing then lays a later listing of changes, whose
 * anti-items delete paths, on top of an earlier one.
 */
#include "jobs/archive_listing.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "jobs/archiver.h"

namespace qv {

namespace {

constexpr std::string_view kEntriesStart = "----------";

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Any character outside 0-9 makes the whole value 0, and so does empty text: "1024" gives 1024,
// while "12a" gives 0.
uint64_t Number(std::string_view digits) {
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The attributes start with the Windows letters ("D", "RDA"); an archive
// made elsewhere may add its Unix mode after a blank.
bool HasFolderAttribute(std::string_view attributes) {
  // Only the part before the first blank is searched, so a letter in an appended mode is not read
  // as the folder flag. Without a blank, the whole value is searched.
  const std::string_view letters = attributes.substr(0, attributes.find(' '));
  return letters.find('D') != std::string_view::npos;
}

}  // namespace

std::string ListingParameters(const std::string& archive) {
  // -sccUTF-8 sets the console's character set both ways: the names on the
  // output and a password on the input.
  return std::string("l -slt ") + kPasswordInputSwitch + " " +
         QuotedIfBlank(archive);
}

// Lines up to and including the first line that is exactly the dashes are skipped. After it, each
// "Path" line starts an entry, and a blank line or the next "Path" ends it. Keys before the first
// Path of a block are ignored, and an entry with an empty path is dropped.
std::vector<ArchiveEntry> ReadArchiveListing(std::string_view output) {
  std::vector<ArchiveEntry> entries;
  bool in_entries = false;
  bool open = false;
  ArchiveEntry entry;
  auto close = [&] {
    if (open && !entry.path.empty()) entries.push_back(entry);
    entry = ArchiveEntry();
    open = false;
  };
  size_t start = 0;
  // Using <= makes the loop read a last line that has no newline. Output ending in a newline
  // yields one more empty line, which only closes the open entry.
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = WithoutCr(output.substr(start, end - start));
    start = end + 1;
    if (!in_entries) {
      in_entries = line == kEntriesStart;
      continue;
    }
    if (line.empty()) {
      close();
      continue;
    }
    const size_t equals = line.find(" = ");
    const std::string_view key =
        equals == std::string_view::npos ? line : line.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos
                                       ? std::string_view()
                                       : line.substr(equals + 3);
    // "Key =" with an empty value loses its trailing blank on some lines.
    const std::string_view bare_key =
        key.size() >= 2 && key.substr(key.size() - 2) == " ="
            ? key.substr(0, key.size() - 2)
            : key;
    // "Attributes =" contains no " = ", so the whole line is the key; stripping " =" leaves
    // "Attributes" with an empty value.
    if (bare_key == "Path") {
      close();
      open = true;
      entry.path = std::string(value);
    } else if (!open) {
      continue;
    } else if (bare_key == "Size") {
      entry.size = Number(value);
    } else if (bare_key == "Attributes") {
      // Either the Attributes line or the Folder line can mark a folder, so the flag is ORed and
      // the other line never clears it.
      entry.folder = entry.folder || HasFolderAttribute(value);
    } else if (bare_key == "Folder") {
      entry.folder = entry.folder || value == "+";
    } else if (bare_key == "Modified") {
      entry.modified = std::string(value);
    } else if (bare_key == "Anti") {
      entry.anti = value == "+";
    }
  }
  // Closes the entry still open at the end of the output.
  close();
  return entries;
}

// Keeps the base order, then appends the changes. A base entry is dropped when a change has the
// same path, lies below a folder that a change deletes, or is replaced_whole or lies below it.
// Anti entries are never kept.
std::vector<ArchiveEntry> OverlaidListing(
    const std::vector<ArchiveEntry>& base,
    const std::vector<ArchiveEntry>& changes,
    const std::string& replaced_whole) {
  // Archive paths compare as Windows compares names.
  auto key = [](const std::string& path) {
    std::string upper = path;
    for (char& c : upper) {
      // Only ASCII letters are folded.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
  };
  const std::string whole = key(replaced_whole) + "\\";
  std::set<std::string> changed;
  std::vector<std::string> removed_folders;
  for (const ArchiveEntry& entry : changes) {
    changed.insert(key(entry.path));
    if (entry.anti && entry.folder) {
      removed_folders.push_back(key(entry.path) + "\\");
    }
  }
  auto below = [](const std::string& k, const std::string& folder) {
    return k.compare(0, folder.size(), folder) == 0;
  };
  std::vector<ArchiveEntry> entries;
  for (const ArchiveEntry& entry : base) {
    const std::string k = key(entry.path);
    if (changed.contains(k)) continue;
    if (std::any_of(removed_folders.begin(), removed_folders.end(),
                    [&](const std::string& f) { return below(k, f); })) {
      continue;
    }
    // The appended backslash limits the match to the folder and its contents: with replaced_whole
    // "Mail", "MAIL" and "Mail\x" are dropped but "Mail2" stays.
    if (!replaced_whole.empty() &&
        (k + "\\").compare(0, whole.size(), whole) == 0) {
      continue;
    }
    entries.push_back(entry);
  }
  for (const ArchiveEntry& entry : changes) {
    if (!entry.anti) entries.push_back(entry);
  }
  return entries;
}

}  // namespace qv
