// The icons built into quillvault.exe: each icon group holds exactly the
// sizes and colour depths the menu and the notification area ask for, each
// image is what its directory entry says, and Windows can make an icon of it.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "res/resource_ids.h"

namespace qv::e2e {
namespace {

using SizeAndDepth = std::pair<int, int>;  // width (= height), bits per pixel

// One icon group to check: its resource id and the (width, bits per pixel) pair each directory
// entry must give, in directory order. The first test compares whole vectors, so a missing, extra
// or reordered image fails it.
struct ExpectedIcon {
  int id;
  std::vector<SizeAndDepth> images;
};

// clang-format off
const ExpectedIcon kExpected[] = {
    {IDI_TRAY, {{32, 32}, {16, 32}}},
    {IDI_RESTORE_WIN, {{16, 32}}},
    {IDI_BACKUP, {{16, 8}, {16, 32}}},
    {IDI_RESTORE, {{16, 8}, {16, 32}}},
    {IDI_OPEN_FOLDER, {{16, 8}, {16, 32}}},
    {IDI_QUIT_APP, {{16, 8}, {16, 32}}},
    {IDI_VERIFY, {{16, 8}, {16, 32}}},
};
// clang-format on

// The icon group resource as it is stored: no padding between the fields.
#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved;
  WORD type;
  // The number of GroupEntry records that follow the header. The first test requires the blob to
  // hold exactly that many and nothing more.
  WORD count;
};
// One directory entry. Width and height are single bytes. id names the RT_ICON resource that holds
// the image, and bytes_in_res must equal that resource's real size.
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE color_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes_in_res;
  WORD id;
};
#pragma pack(pop)

// Frees the module that SetUp loads once the fixture is destroyed, so no test needs its own
// FreeLibrary call.
struct ModuleCloser {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser>;

// Points into the loaded module's resource data and owns nothing, so it is read only while module_
// is held.
struct Blob {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// Gives an empty Blob (null data, size 0) when the resource is missing or cannot be loaded.
// Callers detect that through the size or data checks that follow.
Blob FindBlob(HMODULE module, int id, LPCWSTR type) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return {};
  return {static_cast<const BYTE*>(LockResource(loaded)),
          SizeofResource(module, found)};
}

class IconResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file and image resource, so its resources can be read without running any
    // of its code.
    module_.reset(LoadLibraryExW(
        W(BuildPath(QV_BIN_DIR "/quillvault.exe")).c_str(), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    // An ASSERT in SetUp ends every test of the fixture when the program file cannot be loaded.
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }

  // Checks one image against its directory entry; gives its size and depth.
  SizeAndDepth CheckImage(const GroupEntry& entry) {
    Blob image = FindBlob(module_.get(), entry.id, RT_ICON);
    EXPECT_GE(image.size, sizeof(BITMAPINFOHEADER)) << "icon " << entry.id;
    // A blob too short for a header cannot be read as one. {0, 0} comes back instead, and that
    // never matches an expected pair.
    if (image.size < sizeof(BITMAPINFOHEADER)) return {};
    EXPECT_EQ(image.size, entry.bytes_in_res);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data);
    EXPECT_EQ(header->biWidth, entry.width);
    // An icon image stores the colour bitmap and the mask one above the other. A 16 by 16 entry
    // therefore has biHeight 32.
    EXPECT_EQ(header->biHeight, 2 * entry.height);  // colour bitmap and mask
    EXPECT_EQ(header->biBitCount, entry.bit_count);
    HICON icon = CreateIconFromResourceEx(
        const_cast<BYTE*>(image.data), image.size, TRUE, 0x00030000,
        entry.width, entry.height, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr) << "icon " << entry.id;
    if (icon != nullptr) DestroyIcon(icon);
    return {header->biWidth, header->biBitCount};
  }

  Module module_;
};

TEST_F(IconResourcesTest, EachGroupHoldsExactlyItsSizesAndDepths) {
  for (const ExpectedIcon& expected : kExpected) {
    SCOPED_TRACE(expected.id);
    Blob group = FindBlob(module_.get(), expected.id, RT_GROUP_ICON);
    // Checked before the cast so that the header is never read past the end of the blob.
    ASSERT_GE(group.size, sizeof(GroupHeader));
    const auto* header = reinterpret_cast<const GroupHeader*>(group.data);
    EXPECT_EQ(header->type, 1);  // icons, not cursors
    // With pack 2 the header takes 6 bytes and an entry 14. A group of two images must be exactly
    // 6 + 2 × 14 = 34 bytes.
    ASSERT_EQ(group.size,
              sizeof(GroupHeader) + header->count * sizeof(GroupEntry));
    const auto* entries =
        reinterpret_cast<const GroupEntry*>(group.data + sizeof(GroupHeader));
    std::vector<SizeAndDepth> found;
    for (WORD i = 0; i < header->count; ++i) {
      EXPECT_EQ(entries[i].width, entries[i].height);
      found.push_back(CheckImage(entries[i]));
    }
    EXPECT_EQ(found, expected.images);
  }
}

TEST_F(IconResourcesTest, WindowsPicksAnImageOfEachListedSize) {
  for (const ExpectedIcon& expected : kExpected) {
    SCOPED_TRACE(expected.id);
    Blob group = FindBlob(module_.get(), expected.id, RT_GROUP_ICON);
    ASSERT_NE(group.data, nullptr);
    for (const SizeAndDepth& wanted : expected.images) {
      // Windows picks the image of the group that suits this size best. The test then requires
      // that image to have the width that was asked for.
      int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group.data), TRUE,
                                           wanted.first, wanted.first,
                                           LR_DEFAULTCOLOR);
      Blob image = FindBlob(module_.get(), id, RT_ICON);
      ASSERT_GE(image.size, sizeof(BITMAPINFOHEADER))
          << "size " << wanted.first;
      EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(image.data)->biWidth,
                wanted.first);
    }
  }
}

// Explorer shows the first icon group of a program as its icon.
TEST_F(IconResourcesTest, TheTrayPictureIsTheProgramIcon) {
  std::vector<int> ids;
  // Only integer ids are collected, in the order the enumeration gives them. IDI_APP must come
  // first, and the number of groups must equal the seven entries of kExpected.
  EnumResourceNamesW(
      module_.get(), RT_GROUP_ICON,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        if (IS_INTRESOURCE(name)) {
          reinterpret_cast<std::vector<int>*>(param)->push_back(
              static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
        }
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), IDI_APP);
  EXPECT_EQ(ids.size(), std::size(kExpected));
}

}  // namespace
}  // namespace qv::e2e
