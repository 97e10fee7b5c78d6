// The listing of "schtasks /query" as the task tool prints it, for the tests
// that read it.
#pragma once

#include <string>
#include <vector>

namespace qv {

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
