/*
 * Tests PrefStore on FakeFileSystem and FakeText. Each test puts a file into the fake, opens it,
 * selects a group, reads or writes keys and closes. It then checks the file's bytes and what the
 * fake recorded: opens for writing, replaces, open handles, held turns or a trace. Written builds
 * the expected write-back from entry lines. The fixture's single store serves every case of a
 * loop, so those cases rely on Close forgetting the previous file; the write-failure tests make a
 * fresh fake and store per case.
 */
#include "settings/pref_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "platform/fake/fake_platform.h"

namespace qv {
namespace {

constexpr char kPath[] = "C:\\w\\a.prefs";
// PrefTempPath's name for kPath: the original with ".tmp" added.
constexpr char kTemp[] = "C:\\w\\a.prefs.tmp";
// No file in these tests holds this text, so getting it back means the default was returned.
constexpr char kMissing[] = "<default>";
const std::string kBom = "\xEF\xBB\xBF";

// What a write-back produces for the given entry lines.
std::string Written(const std::string& lines) { return kBom + "\r\n" + lines; }

class PrefStoreTest : public ::testing::Test {
 protected:
  FakeFileSystem fs_;
  FakeText text_;
  PrefStore store_{fs_, text_};
};

// Only one sign is taken and digits must follow it at once, so "--5" and "- 5" give 0. The
// magnitude is capped at 2^63: "9223372036854775808" gives the maximum, the same digits after a
// minus give the minimum exactly, and longer runs stay at either end.
TEST(ParsePrefNumber, ReadsLeadingDecimalAndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    const char* value;
    int64_t number;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {"42abc", 42},
      {"-7", -7},
      {"+7", 7},
      {" \t-12x", -12},
      {"007", 7},
      {"1 2", 1},
      {"--5", 0},
      {"- 5", 0},
      {"-", 0},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"99999999999999999999999999", kMax},
      {"-9223372036854775807", kMin + 1},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"-99999999999999999999999999x", kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePrefNumber(c.value), c.number) << '"' << c.value << '"';
  }
}

TEST_F(PrefStoreTest, ReadingRules) {
  // Cases to note: a group name ends at the first "]" or, without one, at the line end, and keeps
  // its inner blanks, so "[ G ]" matches only " G ". Of two groups named G the first is selected,
  // so a key of the second is not found. A key line without "=" is a key with an empty value.
  const struct {
    std::string content;
    const char* group;
    const char* key;
    std::string value;  // kMissing: the default came back
  } cases[] = {
      {"k=v", "", "k", "v"},
      {"k = v", "", "k", "v"},
      {" \t k \t= \t v  ", "", "k", "v  "},
      {"key = v", "", "KeY", "v"},
      {"k =", "", "k", ""},
      {"k = a = b ; c", "", "k", "a = b ; c"},
      {"lone   \r\nk = 2", "", "lone", ""},
      {"lone   \r\nk = 2", "", "k", "2"},
      {"k = 1\nk = 2", "", "k", "1"},
      {"; k = 1", "", "k", kMissing},
      {"=v", "", "", "v"},
      {"a=1\r\nk=2", "", "k", "2"},
      {"a=1\nk=2", "", "k", "2"},
      {"a=1\rk=2", "", "k", "2"},
      {"a=1\r\r\n\n\r\nk=2\r\n\r\n", "", "k", "2"},
      {"[G]\nk = 1", "", "k", kMissing},
      {"[G]\nk = 1", "G", "k", "1"},
      {"[g]\nk = 1", "G", "k", "1"},
      {"k = 0\n[G]\nk = 1\n[H]\nk = 2", "H", "k", "2"},
      {"[G]\nk = 1\n[H]\n", "H", "k", kMissing},
      {"[ G ]\nk = 1", "G", "k", kMissing},
      {"[ G ]\nk = 1", " G ", "k", "1"},
      {"[G] tail\nk = 1", "G", "k", "1"},
      {"[G\nk = 1", "G", "k", "1"},
      {"[G]\nk = 1\n[G]\nk = 2\nj = 3", "G", "j", kMissing},
      {"[G]\nk = 1", "Nope", "k", kMissing},
      // Without the mark each byte is an ANSI character.
      {"k = \xC3\xA4", "", "k", "\xC3\x83\xC2\xA4"},
      {kBom + "k = \xC3\xA4", "", "k", "\xC3\xA4"},
  };
  // Each round adds the file afresh; the store reopens it, and Close forgets the last case's
  // entries and group.
  for (const auto& c : cases) {
    fs_.AddFile(kPath, c.content);
    ASSERT_TRUE(store_.Open(kPath));
    store_.SelectGroup(c.group);
    EXPECT_EQ(store_.ReadText(c.key, kMissing), c.value)
        << '"' << c.content << "\" [" << c.group << "] " << c.key;
    store_.Close();
  }
}

TEST_F(PrefStoreTest, NumbersFallBackToDefaultOnlyWhenKeyIsMissing) {
  fs_.AddFile(kPath, "empty =\nword = abc\nneg = -12abc\n[G]\nn = 5");
  ASSERT_TRUE(store_.Open(kPath));
  EXPECT_EQ(store_.ReadNumber("empty", 9), 0);
  EXPECT_EQ(store_.ReadNumber("word", 9), 0);
  EXPECT_EQ(store_.ReadNumber("neg", 9), -12);
  // n lives in [G], so the top section misses it.
  EXPECT_EQ(store_.ReadNumber("n", 9), 9);
  EXPECT_FALSE(store_.SelectGroup("Missing"));
  // A missing selected group makes every read give its default, even for a key of the top section.
  EXPECT_EQ(store_.ReadNumber("neg", 9), 9);
  EXPECT_TRUE(store_.SelectGroup("g"));
  EXPECT_EQ(store_.ReadNumber("N", 9), 5);
  EXPECT_TRUE(store_.SelectGroup(""));
  EXPECT_EQ(store_.ReadNumber("neg", 9), -12);
}

TEST_F(PrefStoreTest, WritingRules) {
  // The expected lines show the rules: a found key takes the caller's letter case; a new key goes
  // at the end of the current section, before the next group line; a missing group is appended at
  // the end with its key; a comment keeps its text after the one space dropped on reading; blank
  // lines and text after "]" are not written back.
  const struct {
    std::string content;
    const char* group;
    const char* key;
    std::string value;
    std::string lines;  // the file after Close, mark and first line aside
  } cases[] = {
      {"bkupdir = x", "", "BkUpDir", "y", "BkUpDir = y\r\n"},
      {"k=1", "", "k", "", "k = \r\n"},
      {";c\n;  d\nk=1", "", "k", "2", "; c\r\n;  d\r\nk = 2\r\n"},
      {"k = 1\nk = 2", "", "k", "9", "k = 9\r\nk = 2\r\n"},
      {"a=1\n;x\n[G]\nb=2", "", "c", "3",
       "a = 1\r\n; x\r\nc = 3\r\n[G]\r\nb = 2\r\n"},
      {"[G]\nb=2", "", "c", "3", "c = 3\r\n[G]\r\nb = 2\r\n"},
      {"", "", "c", "3", "c = 3\r\n"},
      {"[G]\nb=2\n[H]\nd=4", "g", "c", "3",
       "[G]\r\nb = 2\r\nc = 3\r\n[H]\r\nd = 4\r\n"},
      {"[G]\nc=1\n[G]\nc=2", "G", "C", "3", "[G]\r\nC = 3\r\n[G]\r\nc = 2\r\n"},
      {"a=1\n[G]\nb=2", "New", "k", "3",
       "a = 1\r\n[G]\r\nb = 2\r\n[New]\r\nk = 3\r\n"},
      {"  a=1  \n\n\t[G]  tail\n  ", "", "a", "2", "a = 2\r\n[G]\r\n"},
      // A line break would split the entry; the value is cut before it.
      {"", "", "k", "one\r\ntwo = 2", "k = one\r\n"},
      {"", "", "k\nx = 1", "v", "k = v\r\n"},
  };
  for (const auto& c : cases) {
    fs_.AddFile(kPath, c.content);
    ASSERT_TRUE(store_.Open(kPath));
    store_.SelectGroup(c.group);
    store_.WriteText(c.key, c.value);
    store_.Close();
    // The whole file is compared, mark line included.
    EXPECT_EQ(fs_.Content(kPath), Written(c.lines))
        << '"' << c.content << "\" [" << c.group << "] " << c.key;
  }
}

TEST_F(PrefStoreTest, WrittenKeyIsReadBackBeforeClose) {
  // Open fails on the missing file but leaves it current, so writes land in the entries and are
  // read back before any Close. The first write appends the pending group G, and the top section
  // then misses n.
  ASSERT_FALSE(store_.Open(kPath));
  store_.SelectGroup("G");
  store_.WriteNumber("n", -5);
  store_.WriteText("t", "x");
  EXPECT_EQ(store_.ReadNumber("N", 0), -5);
  EXPECT_EQ(store_.ReadText("T", ""), "x");
  store_.SelectGroup("");
  EXPECT_EQ(store_.ReadNumber("n", 7), 7);
}

TEST_F(PrefStoreTest, MissingFileIsCreatedByTheFirstWrite) {
  ASSERT_FALSE(store_.Open(kPath));
  EXPECT_EQ(store_.ReadText("k", kMissing), kMissing);
  EXPECT_FALSE(fs_.HasFile(kPath));
  // The minimum is written as an expression because the literal 9223372036854775808 does not fit
  // in int64_t.
  store_.WriteNumber("Language", -9223372036854775807 - 1);
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath),
            "\xEF\xBB\xBF\r\nLanguage = -9223372036854775808\r\n");
  EXPECT_FALSE(fs_.HasFile(kTemp));
}

TEST_F(PrefStoreTest, MissingFileStaysMissingWithoutWrite) {
  ASSERT_FALSE(store_.Open(kPath));
  store_.Close();
  EXPECT_FALSE(fs_.HasFile(kPath));
  // Close without a change opens nothing for writing.
  EXPECT_TRUE(fs_.writes_opened.empty());
}

TEST_F(PrefStoreTest, OpenReadCloseLeavesFileUntouched) {
  // Contents that a write-back would alter: no mark or a partial one, invalid UTF-8, a NUL byte,
  // lone CRs, a one-mebibyte line.
  const std::string contents[] = {
      "",
      kBom,
      kBom + "\r\n",
      "  a=1 \n\n;c\n[G] x\r\nk\tv\r",
      kBom + "bad = \xFF\xC3x\r\n",
      std::string("nul = a\0b", 9),
      "\xEF\xBB",
      "k = \r\r\r",
      "k = " + std::string(1 << 20, 'x'),
  };
  for (const std::string& content : contents) {
    fs_.writes_opened.clear();
    fs_.AddFile(kPath, content);
    ASSERT_TRUE(store_.Open(kPath));
    store_.SelectGroup("G");
    store_.ReadText("k", "");
    store_.ReadNumber("a", 0);
    store_.Close();
    EXPECT_EQ(fs_.Content(kPath), content);
    // The one writing mode is the open that holds the file; nothing rewrote it.
    EXPECT_EQ(fs_.writes_opened, std::vector<std::string>{kPath});
    EXPECT_TRUE(fs_.replaces.empty());
    EXPECT_EQ(fs_.OpenHandles(kPath), 0);
  }
}

TEST_F(PrefStoreTest, BadInputGivesDefinedValues) {
  const struct {
    std::string content;
    std::string key;
    std::string value;
  } cases[] = {
      {"", "k", kMissing},
      {kBom, "k", kMissing},
      {kBom + "\r\n\r\n", "k", kMissing},
      {"a = 1\rk = 2\r", "k", "2"},
      {kBom + "k = " + std::string(1 << 20, 'x') + "\nj = 1", "j", "1"},
      {kBom + std::string("k = a\0b\n", 8), "k", std::string("a\0b", 3)},
      {std::string("k\0 = v", 6), std::string("k\0", 2), "v"},
      {std::string("k\0 = v", 6), "k", kMissing},
      {kBom + "k = \xFF\xFE\xC3", "k", "\xFF\xFE\xC3"},
      {"k = \x81", "k", "\xEF\xBF\xBD"},  // a byte the code page lacks
      {"\xEF\xBB"
       "k = 1",
       "\xC3\xAF\xC2\xBBk", "1"},
  };
  // A two-byte partial mark is no mark, so its bytes go through the ANSI conversion and end up in
  // the first key; a NUL inside a key stays part of it, so "k" alone misses.
  for (const auto& c : cases) {
    fs_.writes_opened.clear();
    fs_.AddFile(kPath, c.content);
    ASSERT_TRUE(store_.Open(kPath));
    EXPECT_EQ(store_.ReadText(c.key, kMissing), c.value)
        << c.content.substr(0, 40);
    store_.Close();
    EXPECT_EQ(fs_.Content(kPath), c.content);
    // The only writing open is the one that holds the file; nothing is written back.
    EXPECT_EQ(fs_.writes_opened.size(), 1u);
  }
}

TEST_F(PrefStoreTest, LongLineSurvivesWriteBack) {
  const std::string value(1 << 20, 'x');
  fs_.AddFile(kPath, "k = " + value + "\n");
  ASSERT_TRUE(store_.Open(kPath));
  store_.WriteNumber("j", 1);
  store_.Close();
  // The LF line end comes back as CR LF, and the long value comes back whole.
  EXPECT_EQ(fs_.Content(kPath), Written("k = " + value + "\r\nj = 1\r\n"));
}

TEST_F(PrefStoreTest, InvalidUtf8ValueRoundTripsThroughWriteBack) {
  fs_.AddFile(kPath, kBom + "bad = \xFF\xC3x\xED\xA0\x80\r\nk = 1\r\n");
  ASSERT_TRUE(store_.Open(kPath));
  // After the mark the bytes are not converted, so the invalid sequences read and write back
  // unchanged.
  EXPECT_EQ(store_.ReadText("bad", ""), "\xFF\xC3x\xED\xA0\x80");
  store_.WriteNumber("k", 2);
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath),
            Written("bad = \xFF\xC3x\xED\xA0\x80\r\nk = 2\r\n"));
}

TEST_F(PrefStoreTest, FolderWhereFileShouldBe) {
  fs_.AddFolder(kPath);
  // A folder is not a missing file, so the store turns read-only and the later write is dropped
  // without a temp file.
  EXPECT_FALSE(store_.Open(kPath));
  EXPECT_EQ(store_.ReadNumber("k", 3), 3);
  store_.WriteNumber("k", 1);
  store_.Close();
  EXPECT_EQ(fs_.Stat(kPath), PathKind::kFolder);
  EXPECT_FALSE(fs_.HasFile(kTemp));
}

TEST_F(PrefStoreTest, WriteBackReplacesThroughTempFile) {
  fs_.AddFile(kPath, "k = 1\r\n");
  // A stale temp file is emptied by the create-always open and then used for the replace.
  fs_.AddFile(kTemp, "left over from a crash");
  ASSERT_TRUE(store_.Open(kPath));
  store_.WriteNumber("k", 2);
  EXPECT_EQ(fs_.Content(kPath), "k = 1\r\n");  // nothing before Close
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), Written("k = 2\r\n"));
  EXPECT_EQ(fs_.replaces,
            std::vector<std::string>{std::string(kTemp) + " -> " + kPath});
  // The holding open comes first, then the temp; the original is not opened for writing again.
  EXPECT_EQ(fs_.writes_opened, (std::vector<std::string>{kPath, kTemp}));
  EXPECT_FALSE(fs_.HasFile(kTemp));
  EXPECT_EQ(fs_.OpenHandles(kPath), 0);
}

TEST_F(PrefStoreTest, FullMediumKeepsOldFile) {
  fs_.AddFile(kPath, "k = 1\r\nother = x\r\n");
  ASSERT_TRUE(store_.Open(kPath));
  store_.WriteNumber("k", 2);
  // Set after Open, so the holding open succeeds and only the temp write runs out of space; the
  // temp is removed and no replace is tried.
  fs_.space_left = 10;
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), "k = 1\r\nother = x\r\n");
  EXPECT_FALSE(fs_.HasFile(kTemp));
  EXPECT_TRUE(fs_.replaces.empty());
}

TEST_F(PrefStoreTest, RefusedReplaceFallsBackToRewriteInPlace) {
  fs_.AddFile(kPath, "k = 1\r\n");
  fs_.refuse_replace = true;
  ASSERT_TRUE(store_.Open(kPath));
  store_.WriteNumber("k", 2);
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), Written("k = 2\r\n"));
  EXPECT_FALSE(fs_.HasFile(kTemp));
  // By the refused replace the held handle is already released, so the original is opened again to
  // be rewritten in place.
  EXPECT_EQ(fs_.writes_opened, (std::vector<std::string>{kPath, kTemp, kPath}));
}

TEST_F(PrefStoreTest, RefusedReplaceStillCreatesMissingFile) {
  fs_.refuse_replace = true;
  // No file was held, so the in-place rewrite uses create-always and makes the missing file.
  EXPECT_FALSE(store_.Open(kPath));
  store_.WriteText("k", "v");
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), Written("k = v\r\n"));
  EXPECT_FALSE(fs_.HasFile(kTemp));
}

TEST_F(PrefStoreTest, UnwritableFolderDropsWrites) {
  fs_.unwritable_folders.insert("C:\\w\\");
  // The file is missing rather than unreadable, so the write-back is tried and fails, leaving
  // nothing behind.
  EXPECT_FALSE(store_.Open(kPath));
  store_.WriteText("k", "v");
  store_.Close();
  EXPECT_FALSE(fs_.HasFile(kPath));
  EXPECT_FALSE(fs_.HasFile(kTemp));
}

TEST_F(PrefStoreTest, ReadOnlyFileIsReadAndNeverWritten) {
  fs_.AddFile(kPath, "k = 1");
  fs_.read_only.insert(kPath);
  // The read-write open fails, so a read mode is used and the change is dropped at Close.
  ASSERT_TRUE(store_.Open(kPath));
  EXPECT_EQ(store_.ReadNumber("k", 0), 1);
  store_.WriteNumber("k", 2);
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), "k = 1");
  EXPECT_TRUE(fs_.writes_opened.empty());
  EXPECT_TRUE(fs_.replaces.empty());
}

TEST_F(PrefStoreTest, FileHeldByAnotherWriterIsReadOnly) {
  fs_.AddFile(kPath, "k = 1");
  auto other = fs_.Open(kPath, OpenMode::kAppendShareAll);
  ASSERT_TRUE(other);
  fs_.writes_opened.clear();
  // The other handle blocks the read-write open; a read mode still lets the store read the file,
  // and the change is dropped.
  ASSERT_TRUE(store_.Open(kPath));
  EXPECT_EQ(store_.ReadNumber("k", 0), 1);
  store_.WriteNumber("k", 2);
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), "k = 1");
  EXPECT_TRUE(fs_.writes_opened.empty());
}

// A change that cannot reach the file leaves the file as it was and is
// reported once, so that the window can tell the user.
TEST(PrefStoreWriteFailure, EachRefusedWriteIsReportedOnceAndKeepsTheFile) {
  const std::string old = "k = 1\r\n";
  struct Case {
    const char* name;
    bool before_open;  // else between Open and Close
    std::function<void(FakeFileSystem&)> fault;
    bool failed;
  };
  std::unique_ptr<File> holder;
  // The first three faults decide how Open finds the file: read-only, held, or existing but
  // locked. The last two strike only the write-back; with the replace refused and the original
  // read-only, the in-place rewrite fails too.
  const Case cases[] = {
      {"written", true, [](FakeFileSystem&) {}, false},
      {"read-only", true,
       [](FakeFileSystem& fs) { fs.read_only.insert(kPath); }, true},
      {"held by another writer", true,
       [&holder](FakeFileSystem& fs) {
         holder = fs.Open(kPath, OpenMode::kAppendShareAll);
       },
       true},
      {"exists but cannot be opened", true,
       [](FakeFileSystem& fs) { fs.locked.insert(kPath); }, true},
      {"full medium", false, [](FakeFileSystem& fs) { fs.space_left = 4; },
       true},
      {"replace and rewrite refused", false,
       [](FakeFileSystem& fs) {
         fs.refuse_replace = true;
         fs.read_only.insert(kPath);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    FakeText text;
    PrefStore store(fs, text);
    fs.AddFile(kPath, old);
    if (c.before_open) c.fault(fs);
    store.Open(kPath);
    if (!c.before_open) c.fault(fs);
    store.WriteNumber("k", 2);
    store.Close();
    // holder lives outside the loop body, so its handle is closed before this round's fake is
    // destroyed.
    holder.reset();
    fs.locked.clear();
    EXPECT_EQ(store.TakeWriteFailure(), c.failed);
    EXPECT_FALSE(store.TakeWriteFailure());  // reported once
    EXPECT_EQ(fs.Content(kPath), c.failed ? old : Written("k = 2\r\n"));
    EXPECT_FALSE(fs.HasFile(kTemp));
  }
}

TEST(PrefStoreWriteFailure, FolderOrUnwritableFolderIsReportedReadingIsNot) {
  FakeFileSystem fs;
  FakeText text;
  PrefStore store(fs, text);
  fs.AddFolder(kPath);
  store.Open(kPath);
  store.ReadNumber("k", 0);
  store.Close();
  // A folder with no change written reports nothing.
  EXPECT_FALSE(store.TakeWriteFailure());
  store.Open(kPath);
  store.WriteNumber("k", 2);
  store.Close();
  EXPECT_TRUE(store.TakeWriteFailure());
  EXPECT_EQ(fs.Stat(kPath), PathKind::kFolder);

  fs.unwritable_folders.insert("C:\\x\\");
  store.Open("C:\\x\\a.prefs");
  store.WriteNumber("k", 2);
  store.Close();
  // A missing file in an unwritable folder is not read-only, so the write-back is tried and its
  // failure reported.
  EXPECT_TRUE(store.TakeWriteFailure());
}

TEST_F(PrefStoreTest, OpenFileKeepsOthersToReading) {
  fs_.AddFile(kPath, "k = 1");
  ASSERT_TRUE(store_.Open(kPath));
  // The store's share-read open keeps other writers out but admits readers that allow writing; the
  // test's own handle is discarded at once.
  EXPECT_FALSE(fs_.Open(kPath, OpenMode::kReadWriteShareRead));
  EXPECT_TRUE(fs_.Open(kPath, OpenMode::kReadShareReadWrite));
  store_.Close();
  EXPECT_EQ(fs_.OpenHandles(kPath), 0);
}

TEST_F(PrefStoreTest, CreateEmptiesAtOnceAndWritesMarkAtClose) {
  fs_.AddFile(kPath, "k = 1");
  ASSERT_TRUE(store_.Create(kPath));
  EXPECT_EQ(fs_.Content(kPath), "");
  EXPECT_EQ(store_.ReadText("k", kMissing), kMissing);
  store_.Close();
  // Create marks the empty list changed, so Close writes the mark line even with no entries.
  EXPECT_EQ(fs_.Content(kPath), Written(""));
}

TEST_F(PrefStoreTest, FailedCreateDropsWrites) {
  fs_.unwritable_folders.insert("C:\\w");
  // A failed Create leaves no file current, so writes and reads are ignored.
  EXPECT_FALSE(store_.Create(kPath));
  store_.WriteText("k", "v");
  EXPECT_EQ(store_.ReadText("k", kMissing), kMissing);
  store_.Close();
  EXPECT_FALSE(fs_.HasFile(kPath));
  EXPECT_TRUE(fs_.writes_opened.empty());
}

TEST_F(PrefStoreTest, NextOpenAndDestructionWriteBack) {
  const std::string other = "C:\\w\\b.prefs";
  fs_.AddFile(other, "x = 1");
  {
    PrefStore store(fs_, text_);
    store.Open(kPath);
    store.WriteNumber("a", 1);
    // Opening another file first closes the previous one, which writes it back.
    ASSERT_TRUE(store.Open(other));
    EXPECT_EQ(fs_.Content(kPath), Written("a = 1\r\n"));
    EXPECT_EQ(store.ReadNumber("a", 7), 7);
    store.WriteNumber("b", 2);
  }
  // The destructor's Close wrote the second file back.
  EXPECT_EQ(fs_.Content(other), Written("x = 1\r\nb = 2\r\n"));
}

TEST_F(PrefStoreTest, WithoutCurrentFileReadsDefaultAndWritesNothing) {
  // Without a current file even the top section cannot be selected.
  EXPECT_FALSE(store_.SelectGroup(""));
  EXPECT_EQ(store_.ReadText("k", kMissing), kMissing);
  EXPECT_EQ(store_.ReadNumber("k", 4), 4);
  store_.WriteText("k", "v");
  store_.Close();
  EXPECT_TRUE(fs_.nodes_.empty());
}

// Another process must not read the file between this session's read and its
// write-back, or one of the two changes is lost.
TEST_F(PrefStoreTest, SessionHoldsTheFilesTurnUntilTheWriteBackIsDone) {
  Trace trace;
  fs_.trace = &trace;
  fs_.AddFile(kPath, Written("a = 1\r\n"));
  store_.Open(kPath);
  EXPECT_EQ(fs_.turns_held.size(), 1u);
  store_.WriteNumber("a", 2);
  store_.Close();
  EXPECT_TRUE(fs_.turns_held.empty());
  EXPECT_EQ(fs_.Content(kPath), Written("a = 2\r\n"));
  const std::vector<std::string> expected = {
      std::string("turn ") + kPath,
      std::string("open-write ") + kPath,
      std::string("open-write ") + kTemp,
      std::string("replace ") + kTemp + " -> " + kPath,
      std::string("end-turn ") + kPath,
  };
  // The turn is taken before the first open and ended only after the replace, because Forget drops
  // the turn after the write-back and after the file handle.
  EXPECT_EQ(trace, expected);
}

TEST_F(PrefStoreTest, EverySessionEndsItsTurn) {
  fs_.AddFile(kPath, Written("a = 1\r\n"));
  store_.Open(kPath);  // read only
  store_.Close();
  EXPECT_TRUE(fs_.turns_held.empty());
  store_.Open(kPath);
  // Opening the missing file ends the earlier turn before taking its own, so only one is held.
  store_.Open("C:\\w\\missing.prefs");  // the previous one ends first
  EXPECT_EQ(fs_.turns_held.size(), 1u);
  store_.Close();
  fs_.unwritable_folders.insert("C:\\locked\\");
  EXPECT_FALSE(store_.Create("C:\\locked\\a.prefs"));
  // A failed Create gives back the turn it took.
  EXPECT_TRUE(fs_.turns_held.empty());
  {
    PrefStore other(fs_, text_);
    other.Create(kPath);
    EXPECT_EQ(fs_.turns_held.size(), 1u);
  }
  EXPECT_TRUE(fs_.turns_held.empty());
}

TEST_F(PrefStoreTest, WithoutATurnTheSessionStillWrites) {
  // Turns are refused, yet the store still creates and writes the file.
  fs_.refuse_turns = true;
  store_.Open(kPath);
  store_.WriteText("a", "x");
  store_.Close();
  EXPECT_EQ(fs_.Content(kPath), Written("a = x\r\n"));
}

}  // namespace
}  // namespace qv
