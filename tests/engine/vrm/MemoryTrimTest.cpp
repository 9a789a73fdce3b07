// The import hands freed memory back after its worker steps. Several workers doing that at once as the process's
// first use of glibc's allocator (so under a sanitizer, whose malloc is its own) used to crash inside malloc_trim.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/vrm/import/TextureStep.h"

extern char** environ;

namespace {

// In the child run this is all the process does, before any test.
const bool kRaceChild = [] {
  if (!std::getenv("QUILLORA_TRIM_RACE")) return false;
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i)
    workers.emplace_back([&go] {
      while (!go) {}
      engine::vrm::import::ReturnFreedMemory(engine::vrm::import::kTrimEvery);
    });
  go = true;
  for (auto& w : workers) w.join();
  std::_Exit(0);
}();

}  // namespace

TEST(MemoryTrim, WorkersTrimmingAtOnceFromAFreshProcessDoNotCrash) {
  (void)kRaceChild;
  std::vector<std::string> env = {"QUILLORA_TRIM_RACE=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  for (int run = 0; run < 20; ++run) {
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << " ended with status " << status;
  }
}
