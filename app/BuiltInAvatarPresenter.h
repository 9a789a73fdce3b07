#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class CharacterPositionManager;

namespace quillora {

class VRMImporter;
class VRMLoader;

// Loads the built-in avatar at start and stands it where the placement says once a position is known.
class BuiltInAvatarPresenter : public engine::Behaviour {
 public:
  engine::Ref<VRMLoader> loader;                            // scene
  engine::Ref<CharacterPositionManager> positionManager;    // scene
  // Scripted runs call the character this many seconds after start (the menu's call button does it later).
  float appearAfter = 2.0f;

  void Start() override;
  void Update() override;

 private:
  std::shared_ptr<VRMImporter> importer_;
  bool shown_ = false;
};

}  // namespace quillora
