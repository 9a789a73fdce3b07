#pragma once

#include <memory>
#include <optional>

#include "engine/anim/HumanPose.h"
#include "engine/core/Behaviour.h"

namespace engine {

// Copies a humanoid pose onto the humanoid of its own object every frame after animation: from another
// transfer's humanoid (SourceType::HumanPoseTransfer) or from a fixed pose (SourceType::HumanPoseClip).
// With SourceType::None it leaves the pose alone; SetPose applies a pose once, at the call.
// From another humanoid the hips move in units of each skeleton's size (see RetargetBodyPosition); a fixed pose
// and SetPose are applied as they stand.
class HumanPoseTransfer : public Behaviour {
 public:
  enum class SourceType { None = 0, HumanPoseTransfer = 1, HumanPoseClip = 2 };

  SourceType sourceType = SourceType::None;
  Ref<HumanPoseTransfer> source;
  // The fixed pose of SourceType::HumanPoseClip.
  HumanPose pose;
  // When unset, the avatar of an Animator on the same object.
  std::shared_ptr<Avatar> avatar;

  bool GetPose(HumanPose& out);
  void SetPose(const HumanPose& p);

  void LateUpdate() override;
  void OnEnable() override;

  // Hips height of the avatar standing in its rest pose, in its root's space: above the root, or above the lowest
  // foot or toe where the rest feet hang below the root (BVH skeletons keep their hips at the root at rest and
  // stand on the root only in their motion).
  static float RestHipsHeight(const Avatar& avatar);
  // The hips position of `from`'s pose for `to`: its offset from `from`'s standing rest hips, scaled by the ratio of
  // their rest hips heights, added to `to`'s standing rest hips. Returns nothing when either height is zero or not
  // finite.
  static std::optional<Vector3> RetargetBodyPosition(const Avatar& from, const Avatar& to, const Vector3& bodyPosition);

 private:
  HumanPoseHandler* Handler();
  std::shared_ptr<Avatar> handlerAvatar_;
  std::optional<HumanPoseHandler> handler_;
  HumanPose scratch_;
  bool warnedUnscaled_ = false;
};

}  // namespace engine
