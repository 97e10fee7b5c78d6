#include "jobs/profile_list.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

constexpr char kGarbage[] = "\x00\xFF\xFE garbage = [ ]\n=\n[\n]]\x01";
constexpr char kTb[] = R"(C:\Users\anna\AppData\Roaming\Thunderbird)";

// "name|path|R or A|D or -" for each listed profile, joined by "; ".
std::string Shape(const std::vector<ListedProfile>& list) {
  std::string out;
  for (const ListedProfile& p : list) {
    if (!out.empty()) out += "; ";
    out += p.name + "|" + p.path + "|" + (p.relative ? "R" : "A") + "|" +
           (p.is_default ? "D" : "-");
  }
  return out;
}

TEST(ProfileList, ReadsTheFilesThunderbirdWrites) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"one profile, LF", "[General]\nStartWithLastProfile=1\n\n[Profile0]\n"
                          "Name=default\nIsRelative=1\nPath=Profiles/qioxtndq.default\n",
       "default|Profiles/qioxtndq.default|R|-"},
      {"installation and two profiles, CR LF, mark",
       "\xEF\xBB\xBF[Install2656FF1E876E9973]\r\nDefault=Profiles/k3x9a1.default-release\r\n"
       "Locked=1\r\n\r\n[Profile1]\r\nName=work\r\nIsRelative=0\r\n"
       "Path=D:\\Mail\\work\r\n\r\n[Profile0]\r\nName=default-release\r\n"
       "IsRelative=1\r\nPath=Profiles/k3x9a1.default-release\r\nDefault=1\r\n"
       "\r\n[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n",
       "|Profiles/k3x9a1.default-release|R|D; work|D:\\Mail\\work|A|-; "
       "default-release|Profiles/k3x9a1.default-release|R|D"},
      {"blanks around names and values, comments, other letter case",
       "  [ profile3 ]  \n; a comment\n# another\n name = Post  \n"
       "ISRELATIVE=0\npath =  E:/Почта/личное  \n",
       "Post|E:/Почта/личное|A|-"},
      {"missing IsRelative: the path's shape decides",
       "[Profile0]\nPath=\\\\nas\\mail\\anna\n[Profile1]\nPath=Profiles/x\n",
       "|\\\\nas\\mail\\anna|A|-; |Profiles/x|R|-"},
      {"missing Path or Name",
       "[Profile0]\nName=nothing\nIsRelative=1\n[Profile1]\nIsRelative=1\n"
       "Path=Profiles/b\n[Profile2]\nPath=\n",
       "|Profiles/b|R|-"},
      {"a section twice: later keys win, first place kept",
       "[Profile0]\nName=a\nPath=Profiles/a\n[Profile1]\nName=b\n"
       "Path=Profiles/b\n[Profile0]\nPath=D:\\moved\\a\nIsRelative=0\n",
       "a|D:\\moved\\a|A|-; b|Profiles/b|R|-"},
      {"sections that are not profiles", "[General]\nPath=D:\\x\n[Profiles]\n"
                                         "Path=D:\\y\n[ProfileX]\nPath=D:\\z\n"
                                         "[Install]\nDefault=D:\\w\n",
       ""},
      {"empty file", "", ""},
      {"only a mark and line ends", "\xEF\xBB\xBF\r\n\r\n", ""},
      {"garbage", std::string(kGarbage, sizeof kGarbage - 1), ""},
      {"keys after a broken section line belong to none",
       "[Profile0\nPath=D:\\x\n[Profile1]\nPath=D:\\y\nIsRelative=0\n",
       "|D:\\y|A|-"},
      {"no line end at the end", "[Profile0]\nPath=Profiles/z", "|Profiles/z|R|-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shape(ReadProfileList(c.text)), c.expected) << c.what;
  }
}

TEST(ProfileList, InstallsIniNamesEachInstallationsDefault) {
  EXPECT_EQ(Shape(ReadInstallList(
                "\xEF\xBB\xBF[308046B0AF4A39CB]\r\nDefault=Profiles/a.default-release"
                "\r\nLocked=1\r\n\r\n[9F0C6A3A2B1D]\r\nDefault=F:\\Mail\\second\r\n"
                "[General]\r\nVersion=2\r\n[Empty]\r\nDefault=\r\n")),
            "|Profiles/a.default-release|R|D; |F:\\Mail\\second|A|D");
  EXPECT_TRUE(ReadInstallList("").empty());
}

TEST(ProfileList, NormalPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\Mail\\work", "D:\\Mail\\work"},
      {"d:/Mail//office/", "d:\\Mail\\office"},
      {"C:\\a\\b\\..\\..\\c\\.\\d", "C:\\c\\d"},
      {"C:\\a\\..\\..", ""},
      {"D:\\", "D:\\"},
      {"\\\\nas\\share\\x\\..\\y", "\\\\nas\\share\\y"},
      {"\\\\nas\\share\\..", ""},
      {"\\\\nas", ""},
      {"Profiles/x", ""},
      {"D:Mail", ""},
      {"C:\\a\\D:\\b", ""},
      {"C:\\a\\b?", ""},
      {"E:\\Почта и письма\\личное", "E:\\Почта и письма\\личное"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalPath(in), out) << in;
}

TEST(ProfileList, OutsideFoldersAndHowTheyAreRecorded) {
  FakeText text;
  const std::vector<ListedProfile> list = ReadProfileList(
      "[Install1]\nDefault=Profiles/a.default\n"
      "[Profile0]\nIsRelative=1\nPath=Profiles/a.default\n"
      "[Profile1]\nIsRelative=0\nPath=D:\\Mail\\work\n"
      "[Profile2]\nIsRelative=1\nPath=../../Local/Mail Store/home\n"
      "[Profile3]\nIsRelative=0\nPath=d:/MAIL/Work/\n"          // the same as 1
      "[Profile4]\nIsRelative=0\nPath=D:\\Mail\\work\\old\n"    // inside 1
      "[Profile5]\nIsRelative=0\nPath=C:\\Users\\anna\\AppData\n"  // holds it
      "[Profile6]\nIsRelative=1\nPath=Profiles/../../Thunderbird/b\n"
      "[Profile7]\nIsRelative=0\nPath=D:\\\n"
      "[Profile8]\nIsRelative=1\nPath=../../../../../../../x\n"
      "[Profile9]\nIsRelative=0\nPath=\\\\nas\\mail\\anna\n"
      "[Install2]\nDefault=E:\\Post\n");
  const OutsideProfiles outside = OutsideProfileFolders(text, list, kTb);
  std::vector<std::string> shown;
  for (const ProfilePlace& p : outside.places) {
    shown.push_back(p.folder + " <- " + p.recorded);
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "D:\\Mail\\work <- D:\\Mail\\work",
                "C:\\Users\\anna\\AppData\\Local\\Mail Store\\home <- "
                "..\\..\\Local\\Mail Store\\home",
                "\\\\nas\\mail\\anna <- \\\\nas\\mail\\anna",
                "E:\\Post <- E:\\Post"}));
  EXPECT_EQ(outside.holding_thunderbird,
            std::vector<std::string>{"C:\\Users\\anna\\AppData"});
}

TEST(ProfileList, IndexRoundTripAndPlaces) {
  const std::vector<ProfilePlace> places = {
      {"D:\\Mail\\work", "D:\\Mail\\work"},
      {"C:\\Users\\anna\\Mail", "..\\..\\..\\Mail"},
      {"E:\\Почта и письма", "E:\\Почта и письма"}};
  const std::string index = ElsewhereIndexText(places);
  EXPECT_NE(index.find("\r\n1\tD:\\Mail\\work\r\n2\t..\\..\\..\\Mail\r\n3\t"),
            std::string::npos)
      << index;
  const std::vector<IndexEntry> entries = ReadElsewhereIndex(index);
  ASSERT_EQ(entries.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].number, std::to_string(i + 1));
    EXPECT_EQ(entries[i].recorded, places[i].recorded);
  }
  // On another computer a relative place follows the user folder there.
  EXPECT_EQ(PlaceOf(entries[1].recorded,
                    "C:\\Users\\bert\\AppData\\Roaming\\Thunderbird"),
            "C:\\Users\\bert\\Mail");
  EXPECT_EQ(PlaceOf("..\\..\\..\\..\\..\\..\\x", kTb), "");
  EXPECT_EQ(PlaceOf("Q:\\", kTb), "");
  // Lines that are not entries are skipped.
  EXPECT_TRUE(ReadElsewhereIndex("x\tD:\\a\n1\t\n\n12 D:\\b\n").empty());
  EXPECT_EQ(ReadElsewhereIndex("\xEF\xBB\xBF" "7\tD:\\a").at(0).number, "7");
}

}  // namespace
}  // namespace qv
