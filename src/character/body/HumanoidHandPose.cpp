/*
 * Eases both hands toward preset finger shapes and writes the result straight onto the finger
 * bones. Start resolves the animator and muscle indices and creates the handler, whose presence
 * marks the component as ready. Each LateUpdate then steps the current weights of both hands
 * toward their chosen table rows and passes them to RotFinger, which rebuilds every finger from
 * the hand's present rotation. The name lists, weight rows and index arrays share one column
 * order, so a change to one must be made in all.
 */
#include "src/character/body/HumanoidHandPose.h"

#include <algorithm>
#include <string>

#include "engine/anim/HumanTrait.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace quillora {

using engine::HumanBodyBones;

// The strings are lookup keys for HumanTrait::MuscleIndex, so a misspelt one disables the
// component in SetupBoneList.
const std::array<const char*, HumanoidHandPose::kMuscles> HumanoidHandPose::sLeftBoneName = {
    "Left Index 1 Stretched",  "Left Index 2 Stretched",  "Left Index 3 Stretched",  "Left Index Spread",
    "Left Little 1 Stretched", "Left Little 2 Stretched", "Left Little 3 Stretched", "Left Little Spread",
    "Left Middle 1 Stretched", "Left Middle 2 Stretched", "Left Middle 3 Stretched", "Left Middle Spread",
    "Left Ring 1 Stretched",   "Left Ring 2 Stretched",   "Left Ring 3 Stretched",   "Left Ring Spread",
    "Left Thumb 1 Stretched",  "Left Thumb 2 Stretched",  "Left Thumb 3 Stretched",  "Left Thumb Spread"};

// Same slot order as the left list, which lets one weight table serve both hands.
const std::array<const char*, HumanoidHandPose::kMuscles> HumanoidHandPose::sRightBoneName = {
    "Right Index 1 Stretched",  "Right Index 2 Stretched",  "Right Index 3 Stretched",  "Right Index Spread",
    "Right Little 1 Stretched", "Right Little 2 Stretched", "Right Little 3 Stretched", "Right Little Spread",
    "Right Middle 1 Stretched", "Right Middle 2 Stretched", "Right Middle 3 Stretched", "Right Middle Spread",
    "Right Ring 1 Stretched",   "Right Ring 2 Stretched",   "Right Ring 3 Stretched",   "Right Ring Spread",
    "Right Thumb 1 Stretched",  "Right Thumb 2 Stretched",  "Right Thumb 3 Stretched",  "Right Thumb Spread"};

// Rows: Neutral, FingerPoint, Fist, HandGun, HandOpen, ThumbUp, Victory, Chop; columns in the name order.
const std::array<HumanoidHandPose::Weights, HumanoidHandPose::kShapes> HumanoidHandPose::sHandWeight = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0.8f, 0.8f, 0.8f, -0.5f, -1, -1, -1, -0.5f, -1, -1, -1, -0.5f, -1, -1, -1, -0.2f, -1, -1, -1, 0},
    {-1, -1, -1, -0.5f, -1, -1, -1, -0.5f, -1, -1, -1, -0.5f, -1, -1, -1, -0.2f, -1, -1, -1, 0},
    {0.8f, 0.8f, 0.8f, -0.5f, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 0.5f},
    {0.6f, 1, 1, 0.5f, 0.6f, 1, 1, 0.5f, 0.6f, 1, 1, 0.5f, 0.6f, 1, 1, 0, -1, 1, 1, 0.5f},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 0.5f},
    {0.6f, 1, 1, 0.2f, -0.8f, -0.8f, -0.8f, 1, 0.6f, 1, 1, -1, -0.8f, -0.8f, -0.8f, 1, -1, -1, -1, 0},
    {0.8f, 0.8f,   0.8f, -0.6f, 0.8f, 0.8f, 0.8f, -0.55f, 0.8f, 0.8f,
     0.8f, -0.65f, 0.8f, 0.8f,  0.8f, -1,   -1,   0.8f,   0.8f, 0.8f},
}};

// The handler and muscle indices are not copied: the copy stays idle until its own Start builds
// them, but continues from the same finger weights.
HumanoidHandPose::HumanoidHandPose(const HumanoidHandPose& o)
    : engine::Behaviour(o),
      _HumanoidAnim(o._HumanoidAnim),
      _RightShape(o._RightShape),
      _LeftShape(o._LeftShape),
      _FingerSpeed(o._FingerSpeed),
      nowLeftWeight(o.nowLeftWeight),
      nowRightWeight(o.nowRightWeight) {}

// Dropping the handler makes LateUpdate and RotFinger return early, even if the component is
// enabled again.
void HumanoidHandPose::Disable(const char* why) {
  engine::Debug::LogWarning(std::string("HumanoidHandPose on ") + name() + ": " + why + "; the component is disabled");
  handler_.reset();
  setEnabled(false);
}

bool HumanoidHandPose::SetupBoneList() {
  // An animator assigned beforehand wins; the search, which includes inactive children, is only a
  // fallback.
  if (!_HumanoidAnim) _HumanoidAnim = GetComponentInChildren<engine::Animator>(true);
  engine::Animator* anim = _HumanoidAnim.get();
  if (!anim || !anim->isHuman()) {
    Disable(anim ? "the animator is not humanoid" : "no animator found");
    return false;
  }
  for (int i = 0; i < kMuscles; ++i) {
    int l = engine::HumanTrait::MuscleIndex(sLeftBoneName[static_cast<size_t>(i)]);
    int r = engine::HumanTrait::MuscleIndex(sRightBoneName[static_cast<size_t>(i)]);
    // A negative index must not get through, because RotFinger uses these values as array
    // subscripts without checking.
    if (l < 0 || r < 0) {
      Disable((std::string("the muscle list lacks \"") +
               (l < 0 ? sLeftBoneName : sRightBoneName)[static_cast<size_t>(i)] + "\"")
                  .c_str());
      return false;
    }
    sLeftBoneIndex[static_cast<size_t>(i)] = l;
    sRightBoneIndex[static_cast<size_t>(i)] = r;
  }
  return true;
}

void HumanoidHandPose::Start() {
  if (!SetupBoneList()) return;
  engine::Animator* anim = _HumanoidAnim.get();
  handler_ = std::make_unique<engine::HumanPoseHandler>(anim->avatar(), anim->transform());
  // The handler must be built before it can report whether the bones are usable; an invalid one is
  // dropped again.
  if (!handler_->isValid()) Disable("the avatar's bones cannot be posed");
}

HumanoidHandPose::Weights HumanoidHandPose::UpdateHandShape(const Weights& now,
                                                            const std::array<Weights, kShapes>& table,
                                                            HandPose shape) const {
  // Out-of-range shape values fall back to the nearest row, 0 or 7, instead of reading past the
  // table.
  int row = std::clamp(static_cast<int>(shape), 0, kShapes - 1);
  Weights out;
  // Clamping the goal to a window around the current weight limits the step and lands exactly on
  // the goal. At speed 0.4, a weight going from 0 to -1 passes -0.4 and -0.8, then reaches -1 on
  // the third frame. The speed must not be negative, as std::clamp needs its lower bound below or
  // equal to the upper.
  for (size_t i = 0; i < static_cast<size_t>(kMuscles); ++i)
    out[i] = std::clamp(table[static_cast<size_t>(row)][i], now[i] - _FingerSpeed, now[i] + _FingerSpeed);
  return out;
}

void HumanoidHandPose::RotFinger(const Weights& left, const Weights& right) {
  engine::Animator* anim = _HumanoidAnim.get();
  if (!handler_ || !anim) return;
  const engine::Avatar* avatar = anim->avatar().get();
  if (!avatar) return;
  // Finger muscles are turns from the reference rest pose, not from the model's own: each finger bone is set to
  // the reference's rotation under the hand as it is now, over its own rest correction, so a model whose fingers
  // rest curled or along other axes makes the same shape. Only the finger bones are written.
  for (int i = 0; i < kMuscles; ++i) {
    pose_.muscles[static_cast<size_t>(sLeftBoneIndex[static_cast<size_t>(i)])] = left[static_cast<size_t>(i)];
    pose_.muscles[static_cast<size_t>(sRightBoneIndex[static_cast<size_t>(i)])] = right[static_cast<size_t>(i)];
  }
  engine::Transform* root = anim->transform();
  const engine::Quaternion rootRotation = root->rotation();
  for (HumanBodyBones handBone : {HumanBodyBones::LeftHand, HumanBodyBones::RightHand}) {
    engine::Transform* hand = anim->GetBoneTransform(handBone);
    if (!hand) continue;
    // Undoes the root rotation and the hand's rest correction, leaving the hand's rotation in the
    // reference frame. It is the inverse of the product used below to write each finger bone.
    const engine::Quaternion handRef = engine::Quaternion::Inverse(rootRotation) * hand->rotation() *
                                       engine::Quaternion::Inverse(avatar->rest(handBone).fromReference);
    const int first = handBone == HumanBodyBones::LeftHand ? static_cast<int>(HumanBodyBones::LeftThumbProximal)
                                                           : static_cast<int>(HumanBodyBones::RightThumbProximal);
    // Relies on the bone enum holding each hand's 15 finger bones in a row, three per finger:
    // finger 1, segment 2 is first + 5.
    for (int finger = 0; finger < 5; ++finger) {
      // Each finger starts again from the hand; within a finger, ref accumulates from segment to
      // segment.
      engine::Quaternion ref = handRef;
      for (int seg = 0; seg < 3; ++seg) {
        const int bone = first + finger * 3 + seg;
        const engine::detail::BoneMuscles& m = engine::detail::MusclesOfBone(bone);
        // An axis without a muscle keeps angle 0.
        float angles[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
          const int muscle = m.muscleOnAxis[a];
          if (muscle >= 0)
            angles[a] = m.sign[a] * engine::detail::MuscleToAngle(muscle, pose_.muscles[static_cast<size_t>(muscle)]);
        }
        // Accumulated even when the model lacks this bone, so the segments after it still get the
        // full bend.
        ref = ref * engine::detail::ComposeBoneRotation(bone, angles);
        if (engine::Transform* t = anim->GetBoneTransform(static_cast<HumanBodyBones>(bone)))
          t->setRotation(rootRotation * ref * avatar->rest(static_cast<HumanBodyBones>(bone)).fromReference);
      }
    }
  }
}

void HumanoidHandPose::LateUpdate() {
  if (!handler_) return;
  // The result is stored back as the next frame's starting point, which is what makes the motion
  // gradual.
  nowLeftWeight = UpdateHandShape(nowLeftWeight, sHandWeight, _LeftShape);
  nowRightWeight = UpdateHandShape(nowRightWeight, sHandWeight, _RightShape);
  RotFinger(nowLeftWeight, nowRightWeight);
}

}  // namespace quillora
