#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/IsolatedUserFolders.h"

// Every test process gets its own XDG folders, so no test reads or writes the user's real settings,
// data or pictures.
int main(int argc, char** argv) {
  const std::filesystem::path root = testsupport::IsolateUserFolders("quillora-test-");
  ::setenv("QUILLORA_TEST_ROOT", root.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
