#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// Gives this process fresh XDG folders below the temporary folder, so nothing it runs reads or writes the user's
// real settings, data, pictures or cache. Returns the folder that holds them.
inline std::filesystem::path IsolateUserFolders(const std::string& prefix) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* sub : {"config", "data", "pictures", "cache"}) fs::create_directories(root / sub);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_PICTURES_DIR", (root / "pictures").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  return root;
}

}  // namespace testsupport
