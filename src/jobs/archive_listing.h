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
};

/// The list command in technical form, names as UTF-8 on its output; an
/// archive with encrypted names asks for its password on the input.
std::string ListingParameters(const std::string& archive);

/// The entries of a technical listing, in its order. The archive's own
/// block before the "----------" line is skipped; an entry is a block of
/// "Key = Value" lines ended by a blank line. Lines of no entry are skipped.
std::vector<ArchiveEntry> ReadArchiveListing(std::string_view output);

}  // namespace qv
