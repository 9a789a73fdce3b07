/*
 * Moves four IK targets, two hands and two elbow bend goals, through timed keys and blends the
 * solver weights so the arms follow them. Initialize has to run first: it finds the solver and
 * fills in the targets. StartArmAnimation then stores the usable keys with a timer, and PostLookAt
 * reads that timer each frame and has Animate pose the targets. Keys hold poses relative to a
 * parent and become world poses only when read, so they follow a moving body. When the timer
 * reports the end, all four weights go to zero.
 */
#include "src/character/body/BipedIKAnimation.h"

#include <string>

#include "engine/anim/HumanReference.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "src/character/body/MinimumJark.h"

namespace quillora {

using engine::HumanBodyBones;
using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

// The name table in Initialize and the array of key lists in StartArmAnimation are indexed in this
// same order, so a change here has to be made in both.
constexpr HumanBodyBones kTargetBones[4] = {HumanBodyBones::LeftHand, HumanBodyBones::LeftLowerArm,
                                            HumanBodyBones::RightHand, HumanBodyBones::RightLowerArm};

const char* TargetLabel(HumanBodyBones bone) {
  switch (bone) {
    case HumanBodyBones::LeftHand: return "leftHandIK";
    case HumanBodyBones::LeftLowerArm: return "leftArmBend";
    case HumanBodyBones::RightHand: return "rightHandIK";
    case HumanBodyBones::RightLowerArm: return "rightArmBend";
    default: return "?";
  }
}

}  // namespace

// ---- SerializableTransformKey

SerializableTransformKey::SerializableTransformKey(const Transform* trans, Transform* parentTransform, float t)
    : parent(parentTransform), time(t) {
  if (!trans) return;
  if (parentTransform) {
    localPosition = parentTransform->InverseTransformPoint(trans->position());
    localRotation = Quaternion::Inverse(parentTransform->rotation()) * trans->rotation();
  } else {
    localPosition = trans->position();
    localRotation = trans->rotation();
  }
}

SerializableTransformKey::SerializableTransformKey(const SaveIKTransform& saved, const engine::Animator* animator,
                                                   float t, HumanBodyBones target)
    : localPosition(saved.localPosition()), localRotation(saved.localRotation()), time(t) {
  if (!animator || saved.parentBone() == HumanBodyBones::LastBone) return;
  // A model without the saved parent bone (an upper chest, say) carries the pose on the nearest bone it has,
  // moved by the reference's rest offset between the two.
  HumanBodyBones bone = saved.parentBone();
  // Sum of the rest-pose steps from the saved bone up to the one used. If only the upper chest is
  // missing, it is RestPosition(upper chest) - RestPosition(chest), so a point measured from the
  // first is then measured from the second.
  Vector3 offset;
  while (!animator->GetBoneTransform(bone)) {
    const int up = engine::HumanTrait::GetParentBone(static_cast<int>(bone));
    // No ancestor was found either: the key stays without a parent, so position() returns the
    // saved numbers as a world position.
    if (up < 0) return;
    offset = offset + engine::HumanReference::RestPosition(static_cast<int>(bone)) -
             engine::HumanReference::RestPosition(up);
    bone = static_cast<HumanBodyBones>(up);
  }
  // Added before the scaling below, because the offset and the saved position are both in
  // reference units.
  localPosition = localPosition + offset;
  parent = animator->GetBoneTransform(bone);
  const engine::Avatar* avatar = animator->avatar().get();
  // Without a human avatar of positive hip height the key still hangs from the bone, but its pose
  // is left unscaled and unturned.
  if (!parent || !avatar || !avatar->isHuman() || !(avatar->hipsHeight() > 0)) return;
  const Quaternion toBone = Quaternion::Inverse(avatar->rest(bone).fromReference);
  // Scales to the body size, then turns into the bone's axes. With hips at half the reference
  // height, a hand saved 0.4 away from the bone ends up 0.2 away.
  localPosition = toBone * (localPosition * (avatar->hipsHeight() / engine::HumanReference::kHipsHeight));
  localRotation = toBone * localRotation;
  // Multiplied on the right, so it acts in the hand's own frame, while toBone on the left has
  // changed the parent's frame.
  if ((target == HumanBodyBones::LeftHand || target == HumanBodyBones::RightHand) && avatar->HasBone(target))
    localRotation = localRotation * avatar->rest(target).fromReference;
}

Vector3 SerializableTransformKey::position() const {
  Transform* p = parent.get();
  return p ? p->TransformPoint(localPosition) : localPosition;
}

Quaternion SerializableTransformKey::rotation() const {
  Transform* p = parent.get();
  return p ? p->rotation() * localRotation : localRotation;
}

SerializableTransformKey SerializableTransformKey::CloneWithTime(float newTime) const {
  SerializableTransformKey k = *this;
  k.time = newTime;
  return k;
}

// ---- BipedIKAnimation

float BipedIKAnimation::MinimumJarkResult(float t) { return MinimumJark::MinimumJarkResult(t); }
Vector3 BipedIKAnimation::MinimumJarkResult(const Vector3& start, const Vector3& end, float t) {
  return MinimumJark::MinimumJarkResult(start, end, t);
}
Quaternion BipedIKAnimation::MinimumJarkResult(const Quaternion& start, const Quaternion& end, float t) {
  return MinimumJark::MinimumJarkResult(start, end, t);
}

// Uses find rather than the index operator, so asking for a missing target adds no empty entry to
// the map.
Transform* BipedIKAnimation::Target(HumanBodyBones bone) const {
  auto it = ikTargets.find(bone);
  return it == ikTargets.end() ? nullptr : it->second.get();
}

void BipedIKAnimation::Initialize() {
  _fullBodyBipedIK = GetComponent<engine::FullBodyBipedIK>();
  animator_ = GetComponent<engine::Animator>();

  static const char* const kNames[4] = {"BipedIKAnimation_leftHandIK", "BipedIKAnimation_leftArmBend",
                                        "BipedIKAnimation_rightHandIK", "BipedIKAnimation_rightArmBend"};
  for (int i = 0; i < 4; ++i) {
    // Targets assigned beforehand are kept and stay out of ownedTargets_, so OnDestroy leaves them
    // alone. A repeated call makes no duplicates for the same reason.
    if (Target(kTargetBones[i])) continue;
    engine::GameObject* go = engine::GameObject::Create(kNames[i]);
    ownedTargets_.emplace_back(go);
    ikTargets[kTargetBones[i]] = go->transform();
  }

  engine::FullBodyBipedIK* ik = _fullBodyBipedIK.get();
  if (!ik) {
    engine::Debug::LogWarning("BipedIKAnimation: no full-body IK on " + name() + "; gestures will not move the arms");
    return;
  }
  auto& s = ik->solver;
  s.leftHandEffector.target = leftHandIK();
  // Weights start at zero, so targets that no gesture has posed yet do not pull the arms.
  s.leftHandEffector.positionWeight = 0;
  s.leftHandEffector.rotationWeight = 0;
  s.leftArmChain.bendConstraint.bendGoal = leftArmBend();
  s.leftArmChain.bendConstraint.weight = 0;
  s.rightHandEffector.target = rightHandIK();
  s.rightHandEffector.positionWeight = 0;
  s.rightHandEffector.rotationWeight = 0;
  s.rightArmChain.bendConstraint.bendGoal = rightArmBend();
  s.rightArmChain.bendConstraint.weight = 0;

  engine::BipedLimbOrientations o;
  o.leftArm = {Vector3::forward, Vector3::forward, Vector3::up};
  o.rightArm = {Vector3::forward, Vector3::forward, Vector3::down};
  o.leftLeg = {Vector3::forward, Vector3::forward, Vector3::left};
  o.rightLeg = {Vector3::forward, Vector3::forward, Vector3::left};
  s.SetLimbOrientations(o);
}

bool BipedIKAnimation::ValidateKeys(const Keys& keys, const char*& reason) {
  if (keys.size() < 2) {
    reason = "fewer than two keys";
    return false;
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    // The negated comparison refuses a NaN time as well as an equal or smaller one. Animate's
    // search for the current span relies on this order.
    if (!(keys[i].time > keys[i - 1].time)) {
      reason = "key times are not strictly ascending";
      return false;
    }
  }
  return true;
}

void BipedIKAnimation::StartArmAnimation(const Params& params, AnimationTimerPtr timer) {
  currentBipedIKAnimationParams_.clear();
  for (const auto& [bone, keys] : params) {
    const char* reason = "";
    if (!ValidateKeys(keys, reason)) {
      engine::Debug::LogWarning(std::string("BipedIKAnimation: the gesture of ") + TargetLabel(bone) +
                                " is left out: " + reason);
      continue;
    }
    currentBipedIKAnimationParams_.emplace(bone, keys);
  }
  // A null timer is accepted, but PostLookAt then returns at once, so nothing plays and the
  // gesture does not finish by itself.
  animationTimer_ = std::move(timer);
  startTime_ = engine::Time::fixedTime();
  isAnimationFinished_ = false;
}

void BipedIKAnimation::StartArmAnimation(const Keys* leftHandKeys, const Keys* leftArmBendKeys,
                                         const Keys* rightHandKeys, const Keys* rightArmBendKeys,
                                         AnimationTimerPtr timer) {
  Params params;
  const Keys* arrays[4] = {leftHandKeys, leftArmBendKeys, rightHandKeys, rightArmBendKeys};
  for (int i = 0; i < 4; ++i)
    if (arrays[i]) params.emplace(kTargetBones[i], *arrays[i]);
  StartArmAnimation(params, std::move(timer));
}

BipedIKAnimation::Params BipedIKAnimation::GetCurrentBipedIKAnimationParams(Transform* parent, float time) const {
  Params out;
  for (HumanBodyBones bone : kTargetBones) {
    Transform* t = Target(bone);
    if (!t) continue;
    // One key per target is a start pose, not a gesture: ValidateKeys wants two, so a later key
    // has to be appended before this can be played.
    out[bone] = Keys{SerializableTransformKey(t, parent, time)};
  }
  return out;
}

void BipedIKAnimation::SetIKWeight(HumanBodyBones target, float weight) {
  engine::FullBodyBipedIK* ik = _fullBodyBipedIK.get();
  if (!ik) return;
  auto& s = ik->solver;
  switch (target) {
    case HumanBodyBones::LeftHand:
      s.leftHandEffector.positionWeight = weight;
      s.leftHandEffector.rotationWeight = weight;
      break;
    case HumanBodyBones::RightHand:
      s.rightHandEffector.positionWeight = weight;
      s.rightHandEffector.rotationWeight = weight;
      break;
    case HumanBodyBones::LeftLowerArm: s.leftArmChain.bendConstraint.weight = weight; break;
    case HumanBodyBones::RightLowerArm: s.rightArmChain.bendConstraint.weight = weight; break;
    default: break;
  }
}

void BipedIKAnimation::FinishArmAnimation() {
  for (HumanBodyBones bone : kTargetBones) SetIKWeight(bone, 0);
  // PostLookAt returns early from now on, so it leaves the weights at zero until another gesture
  // starts.
  isAnimationFinished_ = true;
}

void BipedIKAnimation::PostLookAt() {
  if (isAnimationFinished_ || !animationTimer_) return;
  AnimationPhase phase = animationTimer_->phase();
  // While the clip has not begun, targets and weights stay exactly as they were.
  if (phase == AnimationPhase::NotBegin) return;
  if (phase == AnimationPhase::Finished) {
    FinishArmAnimation();
    return;
  }
  float e = animationTimer_->elapsedTime();
  for (const auto& [bone, keys] : currentBipedIKAnimationParams_) Animate(bone, keys, e);
}

void BipedIKAnimation::Animate(HumanBodyBones bone, const Keys& keys, float e) {
  if (keys.empty()) return;
  Transform* target = Target(bone);
  if (!target) return;

  const SerializableTransformKey* prev = &keys[0];
  const SerializableTransformKey* next = &keys[0];
  size_t nextIndex = 0;
  // Finds the first key at or after e, and the key before it. With keys at 0, 1 and 3, e = 2 gives
  // prev = 1 and next = 3. At e = 4 no key qualifies, so next still points at key 0, and e being
  // greater than its time is how the branch below detects the end.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].time < e) {
      prev = &keys[i];
    } else {
      next = &keys[i];
      nextIndex = i;
      break;
    }
  }

  if (e > next->time) {
    // Past the last key: the target rests on the first key, on that key's parent, with no weight.
    target->SetParent(next->parent.get(), true);
    // Set after SetParent, because these values are relative to the new parent.
    target->SetLocalPositionAndRotation(next->localPosition, next->localRotation);
    SetIKWeight(bone, 0);
    return;
  }
  float span = next->time - prev->time;
  // Clamping holds the target on the first key while e is still before it. A zero span, with both
  // pointers on the same key, counts as complete.
  float s = span > 0 ? Mathf::Clamp01((e - prev->time) / span) : 1.0f;
  // The weight comes in over the first span and goes out over the last, so the hand leaves and rejoins the
  // animated pose without a step.
  float w = 1;
  if (nextIndex <= 1) w = MinimumJarkResult(s);
  // With three keys the first span fades in and the second fades out; a fourth key adds a middle
  // span at full weight. With two keys the only span is both first and last, and the size check
  // lets the fade-in stand.
  if (nextIndex + 1 == keys.size() && keys.size() > 2) w = 1 - MinimumJarkResult(s);
  SetIKWeight(bone, w);
  // Both ends are read in world space on this frame, so neighbouring keys may hang from different
  // parents and each end moves with its own.
  target->SetPositionAndRotation(MinimumJarkResult(prev->position(), next->position(), s),
                                 MinimumJarkResult(prev->rotation(), next->rotation(), s));
}

void BipedIKAnimation::OnDestroy() {
  for (auto& go : ownedTargets_)
    if (go) engine::Object::Destroy(go.get());
  ownedTargets_.clear();
}

}  // namespace quillora
