/*
 * Checks that XdgOpenLauncher starts the opener it finds on PATH with the URL unchanged, and
 * reports when there is none. A small script named xdg-open stands first on PATH and writes its
 * argument count and first argument into a FIFO, which the test reads back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Debug.h"
#include "engine/platform/Application.h"
#include "tests/engine/platform/PlatformTestSupport.h"

using namespace engine;
using namespace platform_test;

namespace {

// Reads everything a writer puts into the FIFO until it closes; gives up after a generous bound.
std::string ReadFifo(const fs::path& fifo) {
  // Without O_NONBLOCK, open would wait for a writer and hang the test if the script never ran.
  // Reads may then return 0 before a writer has connected, so only a 0 after some data counts as
  // the end.
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "<open failed>";
  std::string out;
  bool sawWriter = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      sawWriter = true;
    } else if (n == 0 && sawWriter) {
      break;
    }
  }
  ::close(fd);
  return out;
}

TEST(XdgOpenLauncherTest, PassesTheUrlAsOneArgumentWithoutAShell) {
  fs::path dir = FreshDir();
  fs::path fifo = dir / "args";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteText(dir / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$QUILLORA_TEST_FIFO\"\n");
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  ScopedEnv path("PATH", (dir.string() + ":/usr/bin:/bin").c_str());
  ScopedEnv fifoVar("QUILLORA_TEST_FIFO", fifo.c_str());

  const std::string url = "https://example.com/?q=$(touch${IFS}pwned);x='1'&y=`id`";
  XdgOpenLauncher launcher;
  // Launch must return while the script still runs, since the script blocks until ReadFifo opens
  // the other end.
  ASSERT_TRUE(launcher.Launch(url));
  EXPECT_EQ(ReadFifo(fifo), "1|" + url);
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST(XdgOpenLauncherTest, AMissingOpenerIsReportedAsFailure) {
  fs::path dir = FreshDir();
  ScopedEnv path("PATH", dir.c_str());
  LogCapture log;
  XdgOpenLauncher launcher;
  EXPECT_FALSE(launcher.Launch("https://example.com"));
  EXPECT_EQ(log.Count(LogLevel::Error, "xdg-open"), 1u);
}

}  // namespace
