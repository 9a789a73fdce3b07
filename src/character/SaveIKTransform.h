#pragma once

#include <memory>

#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace quillora {

// A saved IK-target pose, local to the humanoid bone that was its parent, so it can be rebuilt on any humanoid.
class SaveIKTransform {
 public:
  SaveIKTransform() = default;
  SaveIKTransform(const engine::Vector3& position, const engine::Quaternion& rotation, const engine::Vector3& scale,
                  engine::HumanBodyBones parentBone)
      : position_(position), rotation_(rotation), scale_(scale), parentBone_(parentBone) {}

  const engine::Vector3& localPosition() const { return position_; }
  const engine::Quaternion& localRotation() const { return rotation_; }
  const engine::Vector3& localScale() const { return scale_; }
  // LastBone means none.
  engine::HumanBodyBones parentBone() const { return parentBone_; }

  // Writes the saved local pose onto t and returns it.
  engine::Transform* GetValue(engine::Transform* t) const;
  // Saves t's local pose and, when the root of its hierarchy has an animator, the humanoid bone that is its parent.
  void SetValue(const engine::Transform* t);

 private:
  engine::Vector3 position_{0, 0, 0};
  engine::Quaternion rotation_{};
  engine::Vector3 scale_{1, 1, 1};
  engine::HumanBodyBones parentBone_ = engine::HumanBodyBones::LastBone;
};

using SaveIKTransformPtr = std::shared_ptr<SaveIKTransform>;

}  // namespace quillora
