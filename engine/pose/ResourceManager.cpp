#include "engine/pose/ResourceManager.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"
#include "engine/pose/Status.h"
#include "engine/tasks/Awaitables.h"

namespace fs = std::filesystem;

namespace engine::pose {

ResourceManager::ResourceManager()
    : ResourceManager(Paths::assetsPath(), (fs::path(Paths::temporaryCachePath()) / "pose").string()) {}

ResourceManager::ResourceManager(std::string sourceDirectory, std::string cacheDirectory)
    : source_(std::move(sourceDirectory)), cache_(std::move(cacheDirectory)) {}

Task<void> ResourceManager::PrepareAssetAsync(std::string name, bool overwrite) {
  // Names are plain file names: nothing may reach outside the two folders.
  if (name.empty() || fs::path(name).filename().string() != name || name == "." || name == "..")
    throw StatusError({StatusCode::InvalidArgument, "not a plain file name: " + name});
  const std::string from = (fs::path(source_) / name).string();
  const std::string to = (fs::path(cache_) / name).string();
  // Named, not a temporary of the co_await expression: g++ 12 destroys those twice.
  auto copy = [from, to, overwrite, name] {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) throw StatusError({StatusCode::NotFound, "model file not found: " + name});
    if (!overwrite && fs::exists(to, ec)) return;
    fs::create_directories(fs::path(to).parent_path(), ec);
    // Written whole beside the target under a name of this copy's own, then renamed: a reader never sees half a
    // file, and copies of the same file into the same folder never meet in a temporary.
    std::string error;
    if (!AtomicFile::Copy(from, to, &error))
      throw StatusError({StatusCode::Internal, "cannot copy model file " + name + ": " + error});
  };
  Task<void> work = RunOnThreadPool(std::move(copy));
  co_await std::move(work);
  std::lock_guard lock(mutex_);
  prepared_[name] = to;
}

std::optional<std::string> ResourceManager::Resolve(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = prepared_.find(name);
  if (it == prepared_.end()) return std::nullopt;
  return it->second;
}

}  // namespace engine::pose
