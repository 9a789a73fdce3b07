#pragma once

#include "engine/core/Behaviour.h"
#include "src/character/hub/IAttractiveObject.h"

namespace quillora {

// On a model placed on a QR code or image marker: the character looks at it while shown.
class AttractiveItem : public engine::Behaviour, public IAttractiveObject {
 public:
  // Registers with the hub; the hub calls SetTarget at once when a model is present.
  void Init(CharacterManager* characterManager);
  void SetTarget(CharacterManager* characterManager) override;
  // The gaze stays on the item.
  void UnsetTarget() override {}
};

}  // namespace quillora
