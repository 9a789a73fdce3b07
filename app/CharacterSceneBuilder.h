#pragma once

#include "engine/core/GameObject.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/hub/CharacterManager.h"

namespace quillora {

class VRMLoader;

// What a scene file would hold for the character: the action order, the effect store, the hub with its clip
// sets and state machine, and the reactions on the AR camera, all wired. The avatar itself comes through the
// loader's events.
struct CharacterSceneBuilder {
  struct Params {
    engine::Transform* characterAnchor = nullptr;  // the transform the placement moves
    CharacterPositionManager* positionManager = nullptr;
    quillora::VRMLoader* loader = nullptr;
    engine::GameObject* arCamera = nullptr;  // gets the reactions; the initial gaze target
  };
  static CharacterManager* Build(const Params& params);
};

}  // namespace quillora
