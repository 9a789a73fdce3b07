#pragma once

#include <array>
#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/vrm/HumanBodyBones.h"
#include "engine/vrm/VrmExtension.h"

namespace engine::vrm {

// The model's humanoid bones as transforms, put on its root by the importer. The importer also gives the root an
// Animator whose avatar names the same bones, so GetBoneTransform works there too.
class VRMHumanoid : public Behaviour {
 public:
  std::array<Ref<Transform>, kHumanBoneCount> bones;

  // Null where the model has no such bone.
  Transform* GetBoneTransform(HumanBodyBones bone) const {
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? bones[static_cast<size_t>(i)].get() : nullptr;
  }
  // Each present bone's path below the root ("Root/Hips/Spine"), the form an Avatar is built from.
  std::map<HumanBodyBones, std::string> BonePaths() const;
};

// The model's meta (title, author, terms), on its root.
class VRMMeta : public Behaviour {
 public:
  VRMMetaObject Meta;
};

}  // namespace engine::vrm
