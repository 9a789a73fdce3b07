#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/anim/HumanBodyBones.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform;
class GameObject;

// Humanoid description: which transform (by name, or by a path below the root) plays each bone, and the rest
// pose the muscles are measured from. An asset: animators and pose handlers resolve the names on their own root,
// so one avatar serves every copy of the same skeleton.
class Avatar {
 public:
  struct BoneRest {
    std::string name;          // empty: the avatar lacks the bone
    Quaternion localRotation;  // rest local rotation
    Quaternion rootRotation;   // rest rotation relative to the root
    Vector3 rootPosition;      // rest position in the root's space
    // Rest rotation relative to the root with the reference rest taken out: a humanoid pose turns the bone to
    // (reference root-space rotation) * fromReference, which lines its rest direction up with the reference's.
    Quaternion fromReference;
    int carried = 0;  // the bone whose reference rotation it takes (a missing spine bone's child carries it)
  };

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  // Every required bone was found when it was built.
  bool isValid() const { return valid_; }
  bool isHuman() const { return valid_; }
  bool HasBone(HumanBodyBones bone) const;
  const BoneRest& rest(HumanBodyBones bone) const { return bones_[static_cast<size_t>(bone)]; }
  const std::string& BoneName(HumanBodyBones bone) const { return rest(bone).name; }
  // The hips' rest height above the root: the unit a humanoid pose's hips travel is scaled by.
  float hipsHeight() const { return hipsHeight_; }

 private:
  friend class AvatarBuilder;
  std::string name_;
  bool valid_ = false;
  float hipsHeight_ = 0;
  std::array<BoneRest, kHumanBoneCount> bones_{};
};

class AvatarBuilder {
 public:
  // Reads the rest pose from the hierarchy under `root` as it stands now. A bone whose transform is not found is
  // left out; the avatar is valid when every required bone is there.
  static std::shared_ptr<Avatar> BuildHumanAvatar(const GameObject* root,
                                                  const std::map<HumanBodyBones, std::string>& boneNames);

 private:
  // How each bone's rest differs from the reference skeleton's (HumanReference), for humanoid poses.
  static void MeasureRestCorrection(Avatar& avatar);
};

namespace detail {
// A bone by path ("A/B") below root, else by name anywhere below root (depth first); root itself for "".
Transform* FindBone(Transform* root, const std::string& nameOrPath);
}  // namespace detail

}  // namespace engine
