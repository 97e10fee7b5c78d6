// A generated mail profile for the backup tests: nested folders, an empty
// folder, a read-only file, names with blanks and non-ASCII letters, a few MB
// of mbox text and one large file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qv::e2e {

struct SampleProfileSize {
  uint64_t mbox_bytes = 3u << 20;
  uint64_t large_bytes = 24u << 20;
};

/// Writes the profile into `profile` (the Thunderbird folder itself).
bool MakeSampleProfile(const std::string& profile,
                       const SampleProfileSize& size = {});

/// Every file and folder below a root: relative path -> content, with
/// "<folder>" for a folder, "<link>" for a link (not followed) and a mark
/// after a read-only file's bytes.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const std::string& root);
/// The paths whose presence or content differ, for a short failure message.
std::string Differences(const Tree& a, const Tree& b);

}  // namespace qv::e2e
