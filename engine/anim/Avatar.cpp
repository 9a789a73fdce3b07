/*
 * Turns a transform hierarchy and a map of bone names into an avatar that stores the rest pose of
 * each bone it finds. Each name is looked up below the root, first as a path and then by a
 * depth-first search, and validity is settled once all names have been tried.
 */
#include "engine/anim/Avatar.h"

#include "engine/anim/HumanTrait.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace detail {
namespace {
// A child is compared before its own subtree, and that subtree before the next sibling, so a deep
// match under the first child beats a direct second child.
Transform* FindByName(Transform* t, const std::string& name) {
  for (Transform* c : t->children()) {
    if (c->name() == name) return c;
    if (Transform* f = FindByName(c, name)) return f;
  }
  return nullptr;
}
}  // namespace

Transform* FindBone(Transform* root, const std::string& nameOrPath) {
  if (!root) return nullptr;
  if (nameOrPath.empty()) return root;
  if (Transform* t = root->Find(nameOrPath)) return t;
  return FindByName(root, nameOrPath);
}
}  // namespace detail

bool Avatar::HasBone(HumanBodyBones bone) const {
  int i = static_cast<int>(bone);
  return i >= 0 && i < kHumanBoneCount && !bones_[static_cast<size_t>(i)].name.empty();
}

std::shared_ptr<Avatar> AvatarBuilder::BuildHumanAvatar(const GameObject* root,
                                                        const std::map<HumanBodyBones, std::string>& boneNames) {
  auto avatar = std::make_shared<Avatar>();
  // A null root yields an empty avatar with isValid() false, not a null pointer.
  if (!root) return avatar;
  avatar->name_ = root->name() + "Avatar";
  Transform* r = root->transform();
  Quaternion rootInv = Quaternion::Inverse(r->rotation());
  for (const auto& [bone, name] : boneNames) {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount || name.empty()) continue;
    Transform* t = detail::FindBone(r, name);
    // The root itself cannot serve as a bone; it is treated like a missing one.
    if (!t || t == r) {
      Debug::LogWarning("Avatar: bone " + std::string(HumanTrait::BoneName(i)) + " '" + name + "' not found");
      continue;
    }
    Avatar::BoneRest& b = avatar->bones_[static_cast<size_t>(i)];
    b.name = name;
    b.localRotation = t->localRotation();
    // Removing the root's world rotation keeps the stored rest pose independent of which way the
    // model faces while it is built.
    b.rootRotation = Quaternion::Normalize(rootInv * t->rotation());
    b.rootPosition = r->InverseTransformPoint(t->position());
  }
  bool valid = true;
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (HumanTrait::RequiredBone(i) && avatar->bones_[static_cast<size_t>(i)].name.empty()) valid = false;
  avatar->valid_ = valid;
  return avatar;
}

}  // namespace engine
