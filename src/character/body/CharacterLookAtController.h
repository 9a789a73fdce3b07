#pragma once

#include <array>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/vrm/VRMLookAt.h"
#include "src/character/body/ConstraintLookAtIK.h"

namespace quillora {

// Points the character's head (and, at high interest, its spine about the vertical only) at a target, and the
// eyes at a shared weighted target one metre in front of the head with small periodic darts mixed in.
class CharacterLookAtController : public engine::Behaviour {
 public:
  static constexpr float eyeDartStength = 1.3f;
  static constexpr float eyeDartInterval = 0.7f;

  CharacterLookAtController();
  CharacterLookAtController(const CharacterLookAtController&) = default;

  // Wires the controller to the avatar and a target; adds the constrained look-at beside itself when missing.
  void Initalize(engine::Transform* lookAtTarget, engine::Animator* anim);
  // Per-frame: moves the weighted target and sets the body and head weights. Before the look-at solve.
  void UpdateIKTarget();
  // Per-frame: the eyes look at the weighted target. After the full-body solve.
  void UpdateEyeLootAt();
  // The one weighted target shared by every controller, made when missing.
  static engine::Transform* GetWeightedLookAtTarget();

  float interestLevel() const { return _interestLevel; }
  void setInterestLevel(float v) { _interestLevel = v; }
  float weightedInterestLevel() const { return _interestLevel * interestWeight; }
  bool isEyeDartEnabled() const { return _isEyeDartEnabled; }
  void setIsEyeDartEnabled(bool v) { _isEyeDartEnabled = v; }

  float interestWeight = 1;

  ConstraintLookAtIK* lookAtIK() const { return lookAtIK_.get(); }
  engine::vrm::VRMLookAtHead* vrmLookAtHead() const { return vrmLookAtHead_.get(); }
  engine::Transform* lookAtTarget() const { return lookAtTarget_.get(); }
  engine::Transform* weightedLookAtTarget() const { return weightedLookAtTarget_.get(); }
  engine::Transform* modelHead() const { return modelHead_.get(); }
  const std::array<engine::Quaternion, 3>& eyeDartOffsets() const { return eyeDartOffsets_; }
  int currentEyeDartIndex() const { return currentEyeDartIndex_; }
  float elapsedTime() const { return elapsedTime_; }
  const engine::Quaternion& lastQ() const { return lastQ_; }

 private:
  float _interestLevel = 1.8f;
  engine::Ref<ConstraintLookAtIK> lookAtIK_;
  engine::Ref<engine::vrm::VRMLookAtHead> vrmLookAtHead_;
  engine::Ref<engine::Transform> lookAtTarget_;
  engine::Ref<engine::Transform> weightedLookAtTarget_;
  engine::Ref<engine::Transform> modelHead_;
  bool _isEyeDartEnabled = true;
  std::array<engine::Quaternion, 3> eyeDartOffsets_;
  int currentEyeDartIndex_ = 0;
  float elapsedTime_ = 0;
  engine::Quaternion lastQ_ = engine::Quaternion::identity;
};

}  // namespace quillora
