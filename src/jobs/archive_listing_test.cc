/*
 * Tests turn 7-Zip's technical listing into entries and lay a differential archive's listing over
 * its full archive's. A recorded real listing is read from the test data folder. Small
 * hand-written listings cover line ends, Folder lines, Unix modes, odd sizes and names. A built
 * base list checks what OverlaidListing keeps, replaces, removes and in what order, with names
 * compared regardless of case.
 */
#include "jobs/archive_listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qv {
namespace {

// Reads the file as bytes, so its line ends stay as recorded. A file that cannot be opened gives
// an empty string, which the test below stops on.
std::string Recorded(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/src/jobs/testdata/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first entry whose path matches exactly, case included; null when none does.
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
  // The archive's own block comes before the "----------" line and is no entry.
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
  // In the first case y becomes a folder from its D attribute alone. In the second only the
  // letters before the first blank count, so the D after f's Unix mode leaves f a file, while x is
  // a folder from its Folder line.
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

// A differential archive's listing over its full archive's, as 7-Zip 25.01
// prints one: a changed file, a new one, a removed folder whose files are
// marked one by one, and the outside profiles held whole.
TEST(ArchiveListing, DifferentialOverItsFullArchive) {
  const std::vector<ArchiveEntry> changes = ReadArchiveListing(
      "----------\n"
      "Path = T\nSize = 0\nAnti = -\nAttributes = D\n\n"
      "Path = T\\B\\y\nSize = 0\nAnti = +\nAttributes = \n\n"
      "Path = T\\B\nSize = 0\nAnti = +\nAttributes = D\n\n"
      "Path = T\\z\nSize = 8\nAnti = -\nAttributes = A\n\n"
      "Path = T\\new\nSize = 3\nAnti = -\nAttributes = A\n\n"
      "Path = Profiles-elsewhere\\p\\prefs.js\nSize = 5\nAnti = -\n\n");
  ASSERT_EQ(changes.size(), 6u);
  EXPECT_TRUE(changes[1].anti);
  EXPECT_FALSE(changes[3].anti);
  std::vector<ArchiveEntry> base;
  // Base holds a lower-case t\Z that the change T\z replaces, a T\B\deep\w that no mark names, and
  // an old file under Profiles-elsewhere, which the change's own profile files alone stand for.
  for (const char* path : {"T", "T\\A", "T\\A\\x", "T\\B", "T\\B\\y",
                           "T\\B\\deep\\w", "t\\Z", "Profiles-elsewhere\\p\\old"}) {
    ArchiveEntry entry;
    entry.path = path;
    entry.size = 1;
    base.push_back(entry);
  }
  // Untouched base items keep their order and come first. Every change that is no mark follows in
  // its own order, so the replaced T moves behind T\A\x.
  std::vector<std::string> paths;
  uint64_t z_size = 0;
  for (const ArchiveEntry& e :
       OverlaidListing(base, changes, "Profiles-elsewhere")) {
    paths.push_back(e.path);
    if (e.path == "T\\z") z_size = e.size;
  }
  // The folder's removal takes what its marks did not name too; names
  // compare without regard to case, as Windows compares them.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "T\\A", "T\\A\\x", "T", "T\\z", "T\\new",
                       "Profiles-elsewhere\\p\\prefs.js"}));
  // T\z carries the change's size, not the base's 1.
  EXPECT_EQ(z_size, 8u);
}

}  // namespace
}  // namespace qv
