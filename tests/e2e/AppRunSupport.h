#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"

// Runs of the real app binary for the end-to-end suites.
namespace e2etest {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;  // -1: ended by a signal
  std::string output;
};

inline fs::path EnvPath(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}
inline fs::path BuildDir() { return EnvPath("QUILLORA_BUILD_DIR", "."); }
inline fs::path WorkDir() { return EnvPath("QUILLORA_TEST_ROOT", "/tmp"); }

// Runs the app with the arguments (no shell words in them), stdout and stderr together.
inline RunResult RunApp(const std::string& args) {
  std::string cmd = (BuildDir() / "app" / "quillora").string() + " " + args + " 2>&1";
  RunResult r;
  // These runs take up to a minute each: say which one runs and pass its progress lines on as they come.
  std::printf("quillora %s\n", args.c_str());
  std::fflush(stdout);
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe)) {
    r.output += buf;
    if (std::strncmp(buf, "frame ", 6) == 0 || std::strncmp(buf, "wrote ", 6) == 0) {
      std::printf("  %s", buf);
      std::fflush(stdout);
    }
  }
  int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::optional<engine::DecodedImage> ReadPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return engine::ImageCodec::Decode(bytes);
}

}  // namespace e2etest
