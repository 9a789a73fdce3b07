/*
 * Helpers shared by the platform tests: a private folder for each test, whole-file reading and
 * writing, and a scoped environment variable. Together they let a test point the code at its own
 * files and leave the process environment as it was.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform_test {

namespace fs = std::filesystem;

// A fresh, empty folder below the process's private test root, named after the running test.
inline fs::path FreshDir(const std::string& tag = "") {
  const char* root = std::getenv("QUILLORA_TEST_ROOT");
  fs::path base =
      root ? fs::path(root) : fs::temp_directory_path() / ("quillora-platform-" + std::to_string(::getpid()));
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // Names of parameterized tests contain slashes, which would otherwise create nested folders.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  fs::path dir = base / "cases" / (name + tag);
  // Clears what an earlier run left under the same name. Two calls in one test need different
  // tags, or the second empties the first one's folder.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<std::string> ListNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Permission checks do not apply to root; tests of denied folders skip there.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer from
    // getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set, which differs from set but empty.
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  // A copy would restore the variable a second time.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace platform_test
