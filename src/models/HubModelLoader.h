#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/hosting/Records.h"
#include "engine/tasks/Task.h"
#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VRMImporterContext.h"

namespace quillora {

// Brings a hosting-service model into the scene: from the encrypted cache when it holds the model for this
// account, else downloaded. Only bytes that parsed and built into a model are cached; a cached entry that no
// longer parses is removed and the model downloaded once more. Main thread.
class HubModelLoader {
 public:
  struct LoadedModel {
    std::unique_ptr<engine::vrm::VRMImporterContext> context;
    std::shared_ptr<engine::vrm::RuntimeGltfInstance> instance;
    void Dispose();
  };

  // onProgress: fractions below 1 while downloading, 1 once the bytes are at hand.
  static engine::Task<std::shared_ptr<LoadedModel>> LoadAsync(engine::hosting::CharacterModelPtr model,
                                                              std::string accountId, std::string passPhrase,
                                                              std::function<void(float)> onProgress);
};

}  // namespace quillora
