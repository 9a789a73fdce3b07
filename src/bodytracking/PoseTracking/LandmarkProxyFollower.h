#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "src/bodytracking/PoseTracking/JointPositioner.h"

namespace quillora {

// Keeps the landmark proxy standing under its hip markers and facing the camera, so the markers' IK pulls its
// limbs the short way and the captured root is where the person's hips were.
class LandmarkProxyFollower : public engine::Behaviour {
 public:
  engine::Ref<JointPositioner> jointPositioner;
  engine::Ref<engine::Transform> viewer;  // the main camera when unset
  float hipHeight = 0.9f;

  void Update() override;
};

}  // namespace quillora
