#pragma once

#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace quillora {

class AutoBlink;

// Keeps the face consistent each frame: Neutral is what the other expressions leave over, and expressions that
// close the eyes by themselves (Joy) damp the blink.
class BlendShapeAdjuster : public engine::Behaviour {
 public:
  engine::Ref<engine::vrm::VRMBlendShapeProxy> vrmBlendShapeProxy;
  std::vector<engine::vrm::BlendShapeKey> blendTarget;
  std::vector<std::pair<engine::vrm::BlendShapeKey, float>> blinkInfluence;

  BlendShapeAdjuster();
  void Awake() override;
  // One mixing step (per frame, from the action order); nothing without a proxy.
  void Adjust();

 private:
  engine::Ref<AutoBlink> blink_;
};

}  // namespace quillora
