#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Every test process gets its own XDG folders, so no test reads or writes the user's real settings,
// data or pictures.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("quillora-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* sub : {"config", "data", "pictures", "cache"}) fs::create_directories(root / sub);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_PICTURES_DIR", (root / "pictures").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  ::setenv("QUILLORA_TEST_ROOT", root.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
