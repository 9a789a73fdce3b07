/*
 * Tests ShippedFile::Place, which makes a working copy match a file shipped with the program. The
 * result tells whether the copy was made, already right, replaced or not possible. The one test
 * runs these states in sequence on the same two paths, so each step starts from what the previous
 * one left.
 */
#include "engine/platform/ShippedFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Debug.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LeftTemporary.h"

using namespace engine;
using namespace platform_test;

TEST(ShippedFileTest, CopiesWhenMissingAndRepairsADamagedCopyWithOneLogLine) {
  const fs::path dir = FreshDir();
  const fs::path shipped = dir / "assets" / "IdleSway.bvh";
  const fs::path copy = dir / "data" / "Motions" / "IdleSway.bvh";
  fs::create_directories(shipped.parent_path());
  const std::string content = "HIERARCHY\nROOT Hips\n{ OFFSET 0 0 0 }\nMOTION\n";
  WriteText(shipped, content);

  LogCapture log;
  EXPECT_EQ(ShippedFile::Place(shipped, copy), ShippedFilePlacement::Copied);
  EXPECT_EQ(ReadText(copy), content);
  // The content already matches, so a second call reports InPlace.
  EXPECT_EQ(ShippedFile::Place(shipped, copy), ShippedFilePlacement::InPlace);

  struct Damage {
    const char* name;
    std::string bytes;
  };
  // The last case has the right size, so a check of size alone would miss it.
  const Damage damages[] = {
      {"empty (killed during the copy)", ""},
      {"cut short", content.substr(0, 10)},
      {"same size, other bytes", std::string(content.size(), 'x')},
  };
  for (const auto& d : damages) {
    WriteText(copy, d.bytes);
    WriteLeftTemporary(copy.string() + ".tmp-Qq11Zz", content.substr(0, 3));  // a killed earlier copy
    // The log gathers over all rounds, so the count is taken first to prove exactly one new
    // warning.
    const size_t warnings = log.Count(LogLevel::Warning, "differed from the shipped file");
    EXPECT_EQ(ShippedFile::Place(shipped, copy), ShippedFilePlacement::Replaced) << d.name;
    EXPECT_EQ(ReadText(copy), content) << d.name;
    EXPECT_EQ(log.Count(LogLevel::Warning, "differed from the shipped file"), warnings + 1) << d.name;
    EXPECT_FALSE(fs::exists(copy.string() + ".tmp-Qq11Zz")) << d.name;
    if (!d.bytes.empty()) {
      // The damaged bytes are kept beside the copy, and a later round replaces those of an earlier
      // one.
      EXPECT_EQ(ReadText(copy.string() + ".replaced"), d.bytes) << d.name;
    }
  }
  // Without its source, Place fails but must leave the good copy alone.
  fs::remove(shipped);
  EXPECT_EQ(ShippedFile::Place(shipped, copy), ShippedFilePlacement::Failed);
  EXPECT_EQ(ReadText(copy), content);
}
