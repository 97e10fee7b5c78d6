// What an archive holds, as 7-Zip lists it in its technical form ("l -slt"):
// every file and folder with its size, read without extracting anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// One file or folder of an archive.
struct ArchiveEntry {
  std::string path;  // inside the archive, backslash separators
  bool folder = false;
  uint64_t size = 0;
  std::string modified;  // "yyyy-mm-dd hh:mm:ss..." as listed, may be empty
  bool anti = false;     // a differential archive's mark of a removed item
};

/// The list command in technical form, names as UTF-8 on its output; an
/// archive with encrypted names asks for its password on the input.
std::string ListingParameters(const std::string& archive);

/// The entries of a technical listing, in its order. The archive's own
/// block before the "----------" line is skipped; an entry is a block of
/// "Key = Value" lines ended by a blank line. Lines of no entry are skipped.
std::vector<ArchiveEntry> ReadArchiveListing(std::string_view output);

/// What a differential archive's listing `changes` makes of its full
/// archive's `base`: its items replace or add theirs, its marks of removed
/// items take those away, and no mark stays. The entries below
/// `replaced_whole` (a differential archive holds that folder whole) come
/// from `changes` alone.
std::vector<ArchiveEntry> OverlaidListing(
    const std::vector<ArchiveEntry>& base,
    const std::vector<ArchiveEntry>& changes,
    const std::string& replaced_whole);

}  // namespace qv
