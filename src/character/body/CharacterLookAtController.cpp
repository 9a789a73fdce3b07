/*
 * Turns one interest value into how strongly the spine, head and eyes follow a target. Initalize
 * binds the bones, the solver and the eye component; UpdateIKTarget then places a marker one unit
 * from the head and refreshes the solver weights, and UpdateEyeLootAt has the eyes look. Weighted
 * interest works in bands: 0 to 1 swings the marker toward the target, 1 to 2 raises the head
 * weight, 2 to 3 the body weight. All controllers move the same marker, so it holds the position
 * of whichever one updated last.
 */
#include "src/character/body/CharacterLookAtController.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace quillora {

using engine::HumanBodyBones;
using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {
engine::Ref<Transform>& SharedWeightedTarget() {
  static engine::Ref<Transform> s_weightedLookAtTarget;
  return s_weightedLookAtTarget;
}
}  // namespace

CharacterLookAtController::CharacterLookAtController() {
  // The three axes have z = 0, so each offset tilts the forward ray instead of rolling about it.
  eyeDartOffsets_ = {Quaternion::AngleAxis(-eyeDartStength, Vector3(-1, 0, 0)),
                     Quaternion::AngleAxis(-eyeDartStength, Vector3(0.5f, 1.7320508f, 0)),
                     Quaternion::AngleAxis(-eyeDartStength, Vector3(0.5f, -1.7320508f, 0))};
}

Transform* CharacterLookAtController::GetWeightedLookAtTarget() {
  auto& shared = SharedWeightedTarget();
  if (!shared) shared = engine::GameObject::Create("weightedLookAtTarget")->transform();
  return shared.get();
}

void CharacterLookAtController::Initalize(Transform* lookAtTarget, engine::Animator* anim) {
  weightedLookAtTarget_ = GetWeightedLookAtTarget();
  if (lookAtTarget) weightedLookAtTarget_->setPosition(lookAtTarget->position());

  ConstraintLookAtIK* ik = GetComponent<ConstraintLookAtIK>();
  if (!ik) {
    ik = AddComponent<ConstraintLookAtIK>();
    // Only a component added here gets the horizontal constraint; one already present keeps its
    // own.
    ik->solver.setConstraint(&IKSolverConstraintLookAt::HorizontalConstraint);
  }
  lookAtIK_ = ik;

  vrmLookAtHead_ = GetComponent<engine::vrm::VRMLookAtHead>();
  lookAtTarget_ = lookAtTarget;
  modelHead_ = anim ? anim->GetBoneTransform(HumanBodyBones::Head) : nullptr;

  std::vector<Transform*> spineBones;
  if (anim) {
    for (HumanBodyBones b : {HumanBodyBones::Spine, HumanBodyBones::Chest, HumanBodyBones::UpperChest})
      if (Transform* t = anim->GetBoneTransform(b)) spineBones.push_back(t);
  }
  auto& s = ik->solver;
  // Binding again would take the pose of the moment (a head already turned) as the bones' rest and forward, so an
  // unchanged chain is kept as it is when only the target changes.
  bool sameChain = s.initiated() && s.head.transform.get() == modelHead_.get() && s.spine.size() == spineBones.size();
  for (size_t i = 0; sameChain && i < spineBones.size(); ++i) sameChain = s.spine[i].transform.get() == spineBones[i];
  if (!sameChain) s.SetChain(spineBones, modelHead_.get(), {}, transform());

  float w = weightedInterestLevel();
  s.target = lookAtTarget;
  // An interest of 1.8 gives body 0 and head 0.8; 2.5 gives body 0.5 and head 1.
  s.bodyWeight = Mathf::Clamp01(w - 2);
  s.headWeight = Mathf::Clamp01(w - 1);
  s.eyesWeight = 0;
  s.clampWeight = 0.75f;

  if (auto* eyes = vrmLookAtHead_.get()) {
    // The eyes turn only when UpdateEyeLootAt asks, so they can follow the finished head pose.
    eyes->UpdateType = engine::vrm::UpdateType::None;
    eyes->Target = weightedLookAtTarget_.get();
  }
}

void CharacterLookAtController::UpdateIKTarget() {
  Transform* head = modelHead_.get();
  if (!head) return;
  if (!weightedLookAtTarget_) {
    // Someone removed the shared target: make it again and point the eyes at the new one.
    weightedLookAtTarget_ = GetWeightedLookAtTarget();
    if (auto* eyes = vrmLookAtHead_.get()) eyes->Target = weightedLookAtTarget_.get();
  }
  float w = weightedInterestLevel();

  // A target that is gone counts as a zero direction.
  Vector3 d;
  if (Transform* target = lookAtTarget_.get()) {
    d = target->position() - head->position();
    float len = d.magnitude();
    d = len > 0.00001f ? d / len : Vector3();
  }
  Quaternion look = d.sqrMagnitude() > 0 ? Quaternion::LookRotation(d, Vector3::up) : Quaternion::identity;
  Quaternion rot = Quaternion::identity;
  // The cap at 1 matters because the unclamped slerp would swing past the target; negative
  // interest keeps world forward.
  if (w >= 0) rot = Quaternion::SlerpUnclamped(Quaternion::identity, look, std::min(w, 1.0f));

  if (_isEyeDartEnabled) {
    elapsedTime_ += engine::Time::deltaTime();
    if (elapsedTime_ > eyeDartInterval) {
      currentEyeDartIndex_ = (currentEyeDartIndex_ + 1) % 3;
      // Starting between -0.2 and 0.2 makes the next dart come after roughly 0.5 to 0.9 seconds.
      elapsedTime_ = engine::Random::Range(-0.2f, 0.2f);
    }
    // Halves the remaining way each frame, so a dart eases in: 50%, 75%, 87.5%.
    lastQ_ = Quaternion::Slerp(lastQ_, eyeDartOffsets_[static_cast<size_t>(currentEyeDartIndex_)], 0.5f);
    // Multiplying on the right applies the dart in the gaze's own frame, not about world axes.
    rot = rot * lastQ_;
  }
  weightedLookAtTarget_->setPosition(head->position() + rot * Vector3(0, 0, 1));

  if (ConstraintLookAtIK* ik = lookAtIK_.get()) {
    ik->solver.bodyWeight = Mathf::Clamp01(w - 2);
    ik->solver.headWeight = Mathf::Clamp01(w - 1);
  }
}

void CharacterLookAtController::UpdateEyeLootAt() {
  if (auto* eyes = vrmLookAtHead_.get()) eyes->LookWorldPosition();
}

}  // namespace quillora
