/*
 * Turns a live transform hierarchy into an Avatar. BuildHumanAvatar finds each named bone and
 * records its rest pose relative to the root, then MeasureRestCorrection compares that rest with
 * the reference skeleton. The correction aims a bone at another bone's rest position, so the
 * recording must be finished before it runs. Throughout, an empty name in a bone's slot means the
 * avatar lacks that bone.
 */
#include "engine/anim/Avatar.h"

#include "engine/anim/HumanReference.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace detail {
namespace {
// A child's whole subtree is searched before its next sibling, so among duplicate names the first
// in that order wins. The starting transform itself is not compared.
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

void AvatarBuilder::MeasureRestCorrection(Avatar& avatar) {
  auto has = [&](int b) { return !avatar.bones_[static_cast<size_t>(b)].name.empty(); };
  std::array<Quaternion, kHumanBoneCount> fix{};
  // Parents come first because each bone starts from its parent's finished correction.
  for (int b : HumanReference::ParentFirstOrder()) {
    Avatar::BoneRest& r = avatar.bones_[static_cast<size_t>(b)];
    // A bone with nothing to aim at (or not there) turns with its parent's correction.
    int p = HumanTrait::GetParentBone(b);
    fix[static_cast<size_t>(b)] = p < 0 ? Quaternion::identity : fix[static_cast<size_t>(p)];
    // An absent bone has already inherited a correction, so its descendants still receive one
    // through it.
    if (!has(b)) continue;
    const int aim = HumanReference::AimBone(b, has);
    if (aim >= 0) {
      const Vector3 mine = avatar.bones_[static_cast<size_t>(aim)].rootPosition - r.rootPosition;
      const Vector3 ref = HumanReference::RestPosition(aim) - HumanReference::RestPosition(b);
      // Directions shorter than about 1e-6 units are too small to aim by, so the inherited
      // correction stays.
      if (mine.sqrMagnitude() > 1e-12f) fix[static_cast<size_t>(b)] = Quaternion::FromToRotation(mine, ref);
    }
    r.fromReference = Quaternion::Normalize(fix[static_cast<size_t>(b)] * r.rootRotation);
    r.carried = HumanReference::Carried(b, avatar);
  }
  avatar.hipsHeight_ = has(0) ? avatar.bones_[0].rootPosition.y : 0.0f;
}

std::shared_ptr<Avatar> AvatarBuilder::BuildHumanAvatar(const GameObject* root,
                                                        const std::map<HumanBodyBones, std::string>& boneNames) {
  auto avatar = std::make_shared<Avatar>();
  if (!root) return avatar;
  avatar->name_ = root->name() + "Avatar";
  Transform* r = root->transform();
  Quaternion rootInv = Quaternion::Inverse(r->rotation());
  for (const auto& [bone, name] : boneNames) {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount || name.empty()) continue;
    Transform* t = detail::FindBone(r, name);
    // A match on the root itself counts as not found.
    if (!t || t == r) {
      Debug::LogWarning("Avatar: bone " + std::string(HumanTrait::BoneName(i)) + " '" + name + "' not found");
      continue;
    }
    Avatar::BoneRest& b = avatar->bones_[static_cast<size_t>(i)];
    b.name = name;
    b.localRotation = t->localRotation();
    // Taking the root's rotation out makes the rest independent of which way the character faces
    // while it is built.
    b.rootRotation = Quaternion::Normalize(rootInv * t->rotation());
    b.rootPosition = r->InverseTransformPoint(t->position());
  }
  bool valid = true;
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (HumanTrait::RequiredBone(i) && avatar->bones_[static_cast<size_t>(i)].name.empty()) valid = false;
  avatar->valid_ = valid;
  // This runs for an incomplete avatar too, which is still returned, with isValid() false.
  MeasureRestCorrection(*avatar);
  return avatar;
}

}  // namespace engine
