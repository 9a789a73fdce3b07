/*
 * Works out each folder from environment variables on every call, so nothing is cached and a
 * changed variable shows at once. The XDG lookups fall back to a folder under the home path, and
 * the folders the app writes data or cache files to pass through Ensure, which creates them before
 * the path is returned.
 */
#include "engine/platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "engine/core/Debug.h"

#ifndef QUILLORA_SOURCE_ASSETS_DIR
#define QUILLORA_SOURCE_ASSETS_DIR "assets"
#endif

namespace fs = std::filesystem;

namespace engine {
namespace {

// XDG base folders must be absolute; a relative value is ignored, as the XDG rules say.
std::string XdgDir(const char* var, const char* homeRelative) {
  const char* value = std::getenv(var);
  if (value && value[0] == '/') return value;
  return (fs::path(Paths::homePath()) / homeRelative).string();
}

// Returns the path even when creation fails; the failure is only logged, so callers meet it when
// they use the folder.
std::string Ensure(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Debug::LogWarningFormat("Paths: cannot create {}: {}", dir, ec.message());
  return dir;
}

}  // namespace

std::string Paths::homePath() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string Paths::persistentDataPath() {
  return Ensure((fs::path(XdgDir("XDG_DATA_HOME", ".local/share")) / "quillora").string());
}

std::string Paths::configPath() { return (fs::path(XdgDir("XDG_CONFIG_HOME", ".config")) / "quillora").string(); }

std::string Paths::temporaryCachePath() {
  return Ensure((fs::path(XdgDir("XDG_CACHE_HOME", ".cache")) / "quillora").string());
}

std::string Paths::assetsPath() {
  if (const char* dir = std::getenv("QUILLORA_ASSETS_DIR"); dir && *dir) return dir;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two parents up from the executable: /opt/app/bin/game gives /opt/app/assets. Reading the
    // link makes this independent of the working directory.
    fs::path packaged = exe.parent_path().parent_path() / "assets";
    if (fs::is_directory(packaged, ec)) return packaged.lexically_normal().string();
  }
  return QUILLORA_SOURCE_ASSETS_DIR;
}

std::string Paths::filesDirectory() { return Ensure((fs::path(persistentDataPath()) / "files").string()); }

std::string Paths::picturesPath() { return XdgDir("XDG_PICTURES_DIR", "Pictures"); }

}  // namespace engine
