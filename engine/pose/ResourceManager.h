#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"

namespace engine::pose {

// Serves the graph's model files: copies them out of the packaged assets into a cache folder of its own, where
// the graph reads them by file name.
class ResourceManager {
 public:
  // Defaults: the packaged asset folder, and "pose" under the temporary cache folder.
  ResourceManager();
  ResourceManager(std::string sourceDirectory, std::string cacheDirectory);

  // Copies `name` from the assets (replacing an earlier copy when `overwrite`) on a worker and completes on the
  // main thread. A missing or unreadable asset fails the task with a StatusError (NOT_FOUND).
  Task<void> PrepareAssetAsync(std::string name, bool overwrite = true);
  // The local path of a prepared file; none before it was prepared.
  std::optional<std::string> Resolve(const std::string& name) const;

  const std::string& sourceDirectory() const { return source_; }
  const std::string& cacheDirectory() const { return cache_; }

 private:
  std::string source_, cache_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> prepared_;
};

}  // namespace engine::pose
