#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/hosting/ModelCache.h"
#include "engine/hosting/Records.h"
#include "engine/tasks/Task.h"

namespace engine::hosting {

// The SDK's model fetch: licence, download (with progress) and the encrypted cache. It hands out bytes; building a
// model from them is the caller's job, and so is deciding that bytes are a model worth caching. Main thread.
class HubModelDeserializer {
 public:
  static HubModelDeserializer& Instance();

  // Downloads the model through a fresh licence. The bytes are checked before they are returned: the size the
  // record gives (when it gives one) and a GLB 2 header whose length is the body's. onDownloadProgress gets
  // fractions below 1 while bytes arrive. Faults with ApiErrorException (code "INVALID_MODEL" for bytes that are
  // no model).
  Task<std::vector<uint8_t>> DownloadAsync(CharacterModelPtr characterModel,
                                           std::function<void(float)> onDownloadProgress);
  // Throws ApiErrorException ("INVALID_MODEL") unless `bytes` look like the model file; expectedSize 0: unknown.
  static void CheckModelBytes(const std::vector<uint8_t>& bytes, uint64_t expectedSize);

  ModelCache& cache() { return cache_; }
  void SetCache(ModelCache cache) { cache_ = std::move(cache); }
  // The cache entry of a model version as one account listed it: accounts never share entries.
  static std::string CacheName(const CharacterModel& model, const std::string& accountId);

 private:
  ModelCache cache_;
};

}  // namespace engine::hosting
