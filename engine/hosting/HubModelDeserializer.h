#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/hosting/ModelCache.h"
#include "engine/hosting/Records.h"
#include "engine/tasks/Task.h"
#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VRMImporterContext.h"

namespace engine::hosting {

// A model brought into the scene: its import context and the built instance.
struct HubLoadedModel {
  std::unique_ptr<vrm::VRMImporterContext> context;
  std::shared_ptr<vrm::RuntimeGltfInstance> instance;
  void Dispose();
};

// The SDK's model loader: licence, download (with progress), encrypted cache, build. Main thread.
class HubModelDeserializer {
 public:
  static HubModelDeserializer& Instance();

  // onDownloadProgress gets fractions in [0, 1]; 1 once the bytes are at hand (also from the cache).
  void LoadCharacterAsync(CharacterModelPtr characterModel, std::string passPhrase,
                          std::function<void(std::shared_ptr<HubLoadedModel>)> onLoadComplete,
                          std::function<void(float)> onDownloadProgress,
                          std::function<void(std::exception_ptr)> onError);
  Task<std::shared_ptr<HubLoadedModel>> LoadCharacterTask(CharacterModelPtr characterModel, std::string passPhrase,
                                                          std::function<void(float)> onDownloadProgress);
  // The model's bytes: the cache, else a download stored encrypted in the cache.
  Task<std::vector<uint8_t>> FetchAsync(CharacterModelPtr characterModel, std::string passPhrase,
                                        std::function<void(float)> onDownloadProgress);

  ModelCache& cache() { return cache_; }
  void SetCache(ModelCache cache) { cache_ = std::move(cache); }
  static std::string CacheName(const CharacterModel& model);

 private:
  ModelCache cache_;
};

}  // namespace engine::hosting
