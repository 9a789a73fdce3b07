#pragma once

#include <memory>
#include <vector>

#include "engine/anim/Avatar.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform;

// A humanoid pose: the hips' position and rotation relative to the root (rotation from the rest pose), and one
// value per muscle (HumanTrait order).
struct HumanPose {
  Vector3 bodyPosition;
  Quaternion bodyRotation;
  std::vector<float> muscles;
  HumanPose() : muscles(HumanTrait::MuscleCount, 0.0f) {}
};

// Reads and writes the humanoid pose of the skeleton below `root`, which must be laid out as the avatar says.
class HumanPoseHandler {
 public:
  HumanPoseHandler(std::shared_ptr<Avatar> avatar, Transform* root);
  bool isValid() const;

  void GetHumanPose(HumanPose& pose) const;
  // Values beyond [-1, 1] are applied as they are (past the range's end).
  void SetHumanPose(const HumanPose& pose);
  // The pose as the reference skeleton's local rotations (see HumanReference): free of this avatar's rest pose, so
  // another avatar set to it points every bone the same way. The hips position is in the root's space.
  void GetReferencePose(Quaternion* local, Vector3& hipsRootPosition) const;
  void SetReferencePose(const Quaternion* local, const Vector3& hipsRootPosition);

 private:
  std::shared_ptr<Avatar> avatar_;
  Ref<Transform> root_;
  std::vector<Ref<Transform>> bones_;
};

namespace detail {
// Rotation of the three rest-axis angles (degrees) composed in the bone's order, and its inverse.
Quaternion ComposeBoneRotation(int bone, const float angles[3]);
void DecomposeBoneRotation(int bone, const Quaternion& q, float angles[3]);
float MuscleToAngle(int muscle, float value);
float AngleToMuscle(int muscle, float degrees);
}  // namespace detail

}  // namespace engine
