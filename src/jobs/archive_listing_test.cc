#include "jobs/archive_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qv {
namespace {

std::string Recorded(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/src/jobs/testdata/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const ArchiveEntry* Find(const std::vector<ArchiveEntry>& entries,
                         const std::string& path) {
  for (const ArchiveEntry& entry : entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

TEST(ArchiveListing, ReadsWhatSevenZipPrints) {
  const std::string listing = Recorded("two_profiles_listing.txt");
  ASSERT_FALSE(listing.empty());
  const std::vector<ArchiveEntry> entries = ReadArchiveListing(listing);
  // Every "Path =" line but the archive's own.
  EXPECT_EQ(entries.size(), 73u);
  EXPECT_EQ(Find(entries, "sample.7z"), nullptr);
  const std::string profile = "Thunderbird\\Profiles\\ab12cd.default-release\\";
  const ArchiveEntry* folder = Find(entries, profile + "Mail\\Local Folders");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->folder);
  const ArchiveEntry* mbox =
      Find(entries, profile + "Mail\\Local Folders\\Reisekosten K\xC3\xB6ln");
  ASSERT_NE(mbox, nullptr);
  EXPECT_FALSE(mbox->folder);
  EXPECT_EQ(mbox->size, 92u);
  EXPECT_EQ(mbox->modified.substr(0, 2), "20");
  const ArchiveEntry* book = Find(entries, profile + "abook-1.sqlite");
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->size, 4000u);
}

TEST(ArchiveListing, ToleratesOtherShapes) {
  struct Case {
    const char* what;
    std::string output;
    std::string expected;  // "path|F or -|size" joined by "; "
  } cases[] = {
      {"LF line ends, no blank line at the end",
       "Path = a.7z\nType = 7z\n\n----------\nPath = x\nSize = 5\n"
       "Attributes = A\n\nPath = y\nSize = 0\nAttributes = D",
       "x|-|5; y|F|0"},
      {"Unix mode after the letters, and a Folder line",
       "----------\r\nPath = x\r\nFolder = +\r\nSize = 0\r\n\r\nPath = f\r\n"
       "Attributes = A -rw-r--r-- D\r\nSize = 12\r\n\r\n",
       "x|F|0; f|-|12"},
      {"nothing before the entries line is an entry",
       "Path = a.7z\r\nSize = 9\r\n\r\n", ""},
      {"a size that is no number counts as none",
       "----------\nPath = x\nSize = 1e3\n\n", "x|-|0"},
      {"a name with \" = \" in it", "----------\nPath = a = b\nSize = 1\n\n",
       "a = b|-|1"},
  };
  for (const Case& c : cases) {
    std::string shape;
    for (const ArchiveEntry& e : ReadArchiveListing(c.output)) {
      if (!shape.empty()) shape += "; ";
      shape +=
          e.path + "|" + (e.folder ? "F" : "-") + "|" + std::to_string(e.size);
    }
    EXPECT_EQ(shape, c.expected) << c.what;
  }
}

TEST(ArchiveListing, ListsWithNamesInUtf8) {
  EXPECT_EQ(ListingParameters("D:\\Backups\\x.7z"),
            "l -slt -sccUTF-8 D:\\Backups\\x.7z");
  EXPECT_EQ(ListingParameters("D:\\My Backups\\x.7z"),
            "l -slt -sccUTF-8 \"D:\\My Backups\\x.7z\"");
}

}  // namespace
}  // namespace qv
