#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/bodytracking/PoseTracking/PoseSetter.h"

namespace engine {
class GameObject;
class FullBodyBipedIK;
}  // namespace engine

namespace quillora {

// Makes one joint marker per pose landmark under itself at creation and binds the shoulders, wrists, hips and
// ankles as effector targets, the elbows and knees as bend goals, of the proxy humanoid's full-body IK.
class JointPositioner : public engine::Behaviour {
 public:
  // Scene: the marker cloned per landmark (it carries a PoseSetter) and the proxy's IK.
  engine::Ref<engine::GameObject> jointTemplate;
  engine::Ref<engine::FullBodyBipedIK> fullBodyBipedIK;
  std::vector<engine::Ref<PoseSetter>> poseSetters;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetSettersEnabled(bool enabled);
};

}  // namespace quillora
