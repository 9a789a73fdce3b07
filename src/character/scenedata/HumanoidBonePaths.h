#pragma once

#include <array>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace quillora {

// Where each humanoid bone of a model sits, relative to the model's root object, with its rest local pose:
// what a clip needs to key that bone.
struct HumanoidBonePaths {
  struct Bone {
    bool present = false;
    std::string path;  // relative to the root object, "Root/Hips/Spine"
    engine::Vector3 restPosition{0, 0, 0};
    engine::Quaternion restRotation{};
  };
  std::array<Bone, engine::kHumanBoneCount> bones{};

  const Bone& operator[](engine::HumanBodyBones b) const { return bones[static_cast<size_t>(b)]; }
  bool Has(engine::HumanBodyBones b) const { return (*this)[b].present; }

  // The bones of a loaded model, read from its animator (paths relative to the animator's object).
  static HumanoidBonePaths FromAnimator(const engine::Animator& animator);
  // The built-in avatar's skeleton as its importer lays it out ("Root/Hips/..."), identity rest rotations.
  static const HumanoidBonePaths& BuiltInAvatar();
};

}  // namespace quillora
