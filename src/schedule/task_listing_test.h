// The listing of "schtasks /query" as the task tool prints it, and the text
// of a task definition file, for the tests that read them.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The ASCII characters of UTF-16LE bytes after the byte-order mark.
inline std::string Ascii(const std::string& utf16) {
  std::string text;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
    if (utf16[i + 1] == 0) text += utf16[i];
  }
  return text;
}

inline std::vector<std::string> Listing(std::vector<std::string> rows) {
  std::vector<std::string> lines = {
      "", "Folder: \\",
      "TaskName                                 Next Run Time          Status",
      "======================================== ====================== "
      "==============="};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return lines;
}

}  // namespace qv
