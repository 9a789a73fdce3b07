/*
 * Makes a second screenshot fail halfway by lowering the process's file-size limit, then compares
 * the file on disk with the first one.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/render/Display.h"
#include "tests/support/LeftTemporary.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A capture that cannot be finished (here: the file-size limit; a kill is the same) leaves the earlier file whole.
TEST(Capture, AFailedCaptureKeepsTheEarlierFileWhole) {
  auto display = Display::Create({true, 64, 48, "capture test"});
  ASSERT_TRUE(display);
  const fs::path dir = fs::temp_directory_path() / ("quillora-capture-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "shot.png";
  ASSERT_TRUE(display->SavePNG(file.string()));
  const std::string before = Read(file);
  ASSERT_EQ(before.substr(1, 3), "PNG");
  // A leftover that the later capture has to clear away, since one entry is expected in the
  // directory at the end.
  WriteLeftTemporary(dir / "shot.png.tmp-K1lled", "left by a killed capture");

  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
  // SavePNG can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  ::getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  small.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The limit covers the whole process, test output included, so it is put back before any
  // expectation runs.
  const bool saved = display->SavePNG(file.string());
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(Read(file), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "temporaries are left";
  fs::remove_all(dir);
}
