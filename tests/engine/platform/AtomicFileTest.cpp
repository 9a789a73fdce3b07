/*
 * Tests, in fresh folders on the real file system, that AtomicFile either puts a complete file in
 * place or leaves what was there. It writes to a temporary beside the target, so the tests count
 * folder entries as well as reading contents: a leftover would show in the count alone. The last
 * test covers which leftovers the cleanup may delete.
 */
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "PlatformTestSupport.h"
#include "tests/support/LeftTemporary.h"

using engine::AtomicFile;
using platform_test::FreshDir;
using platform_test::ReadText;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary object, so the file is flushed and closed by the end of the statement.
// Binary mode keeps the bytes as given.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Counts direct children only; a subfolder counts as one.
size_t Entries(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

}  // namespace

TEST(AtomicFileTest, WriteReplacesWholeAndLeavesNoTemporary) {
  const fs::path dir = FreshDir();
  const fs::path file = dir / "a.json";
  Put(file, "old");
  std::string error;
  ASSERT_TRUE(AtomicFile::Write(file.string(), std::string_view("new content"), &error)) << error;
  EXPECT_EQ(ReadText(file), "new content");
  EXPECT_EQ(Entries(dir), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // not mkstemp's 0600
}

TEST(AtomicFileTest, FailedWriteKeepsTheOldFile) {
  const fs::path dir = FreshDir();
  std::string error;
  EXPECT_FALSE(AtomicFile::Write((dir / "missing" / "a").string(), std::string_view("x"), &error));
  // The parent folder does not exist, so creating the temporary is the step that fails, and the
  // message has to say so.
  EXPECT_NE(error.find("temporary"), std::string::npos) << error;
  // The target is a folder: the rename fails and the temporary goes.
  fs::create_directory(dir / "taken");
  EXPECT_FALSE(AtomicFile::Write((dir / "taken").string(), std::string_view("x"), &error));
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(AtomicFileTest, WriteNewNeverReplaces) {
  const fs::path dir = FreshDir();
  const fs::path file = dir / "shot.png";
  const std::vector<uint8_t> a{1, 2, 3}, b{4, 5};
  // Starts at the opposite of the expected value, so the check proves that WriteNew sets it on
  // success too.
  bool exists = true;
  ASSERT_TRUE(AtomicFile::WriteNew(file.string(), a, nullptr, &exists));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(AtomicFile::WriteNew(file.string(), b, nullptr, &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(ReadText(file), std::string("\1\2\3"));
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(AtomicFileTest, CopyAndStaleTemporaries) {
  const fs::path dir = FreshDir();
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once.
  Put(dir / "src.bin", std::string("\0\1binary", 8));
  ASSERT_TRUE(AtomicFile::Copy((dir / "src.bin").string(), (dir / "dst.bin").string()));
  EXPECT_EQ(ReadText(dir / "dst.bin"), std::string("\0\1binary", 8));
  // A missing source must not empty or remove the existing destination.
  EXPECT_FALSE(AtomicFile::Copy((dir / "none").string(), (dir / "dst.bin").string()));
  EXPECT_EQ(ReadText(dir / "dst.bin"), std::string("\0\1binary", 8));

  for (const char* name : {"prefs.json.tmp-a1B2c3", "shot.png.tmp-zzzzzz", "prefs.json.tmp-abc",
                           "prefs.json.tmp-ab$def", "notes.tmp-1234567", "prefs.json"})
    WriteLeftTemporary(dir / name, "x");
  Put(dir / "prefs.json.tmp-N0wN0w", "another instance's save in flight");
  EXPECT_TRUE(AtomicFile::IsTemporaryName("prefs.json.tmp-a1B2c3", "prefs.json"));
  EXPECT_FALSE(AtomicFile::IsTemporaryName("prefs.json.tmp-a1B2c3", "shot.png"));
  // A temporary's name ends in .tmp- and exactly six letters or digits, so "abc" is too short,
  // "1234567" too long and "ab$def" has a wrong character. Naming the target limits this call to
  // a1B2c3; the next one, without a target, takes zzzzzz. N0wN0w has the right form but is spared
  // as still in use.
  EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir.string(), "prefs.json"), 1);
  EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir.string()), 1);
  EXPECT_FALSE(fs::exists(dir / "shot.png.tmp-zzzzzz"));
  for (const char* kept :
       {"prefs.json.tmp-abc", "prefs.json.tmp-ab$def", "notes.tmp-1234567", "prefs.json", "prefs.json.tmp-N0wN0w"})
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  EXPECT_EQ(AtomicFile::RemoveStaleTemporaries((dir / "no-such-folder").string()), 0);
}
