/*
 * Produces tables saying, for each humanoid bone, its slash-separated path under the model's root
 * and its local rest pose. One route reads a live animator, walking up the transforms from each
 * mapped bone. The other derives the table of the built-in avatar from a hard-coded list of joint
 * positions, once, and then shares it. Both fill an array indexed by the bone enum and leave
 * absent bones with present = false, so users check that flag before using a path.
 */
#include "src/character/scenedata/HumanoidBonePaths.h"

#include <utility>
#include <vector>

#include "engine/core/GameObject.h"

namespace quillora {

using engine::HumanBodyBones;
using HB = engine::HumanBodyBones;

namespace {

// Collects names from the bone upwards, then joins them in reverse so the topmost comes first. The
// root's own name is left out, and t == root gives an empty string. If t is not under root the
// walk runs to the top of the hierarchy, so FromAnimator checks IsBelow first.
std::string PathBetween(const engine::Transform* root, const engine::Transform* t) {
  std::vector<const std::string*> names;
  for (const engine::Transform* p = t; p && p != root; p = p->parent()) names.push_back(&p->gameObject()->name());
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += **it;
  }
  return out;
}

// Also true when t is root itself; FromAnimator excludes that case separately.
bool IsBelow(const engine::Transform* root, const engine::Transform* t) {
  for (const engine::Transform* p = t; p; p = p->parent())
    if (p == root) return true;
  return false;
}

HumanoidBonePaths MakeBuiltIn() {
  // (bone, parent, name, rest position relative to the parent) of the generated avatar.
  struct Def {
    HB bone;
    // LastBone here means no humanoid parent; it is tested for before the parent is used as an
    // index.
    HB parent;
    std::string name;
    // Measured in the model's space; the loop at the end subtracts the parent's position to get
    // the local offset.
    engine::Vector3 world;
  };
  std::vector<Def> defs = {
      {HB::Hips, HB::LastBone, "Hips", {0, 0.82f, 0}},
      {HB::Spine, HB::Hips, "Spine", {0, 0.90f, 0}},
      {HB::Chest, HB::Spine, "Chest", {0, 1.00f, 0}},
      {HB::UpperChest, HB::Chest, "UpperChest", {0, 1.10f, 0}},
      {HB::Neck, HB::UpperChest, "Neck", {0, 1.24f, 0}},
      {HB::Head, HB::Neck, "Head", {0, 1.31f, 0}},
      {HB::LeftEye, HB::Head, "LeftEye", {-0.036f, 1.405f, 0.055f}},
      {HB::RightEye, HB::Head, "RightEye", {0.036f, 1.405f, 0.055f}},
  };
  // Adds the arm and leg chains twice, mirrored in X: side 0 is the left at negative X, side 1 the
  // right.
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    const bool l = side == 0;
    const std::string lr = l ? "Left" : "Right";
    auto pick = [l](HB a, HB b) { return l ? a : b; };
    auto keep = [](std::string n) { return n; };
    defs.push_back(
        {pick(HB::LeftShoulder, HB::RightShoulder), HB::UpperChest, keep(lr + "Shoulder"), {s * 0.025f, 1.20f, 0}});
    defs.push_back({pick(HB::LeftUpperArm, HB::RightUpperArm),
                    pick(HB::LeftShoulder, HB::RightShoulder),
                    keep(lr + "UpperArm"),
                    {s * 0.13f, 1.20f, 0}});
    defs.push_back({pick(HB::LeftLowerArm, HB::RightLowerArm),
                    pick(HB::LeftUpperArm, HB::RightUpperArm),
                    keep(lr + "LowerArm"),
                    {s * 0.36f, 1.20f, 0}});
    defs.push_back({pick(HB::LeftHand, HB::RightHand),
                    pick(HB::LeftLowerArm, HB::RightLowerArm),
                    keep(lr + "Hand"),
                    {s * 0.57f, 1.20f, 0}});
    defs.push_back(
        {pick(HB::LeftUpperLeg, HB::RightUpperLeg), HB::Hips, keep(lr + "UpperLeg"), {s * 0.085f, 0.78f, 0}});
    defs.push_back({pick(HB::LeftLowerLeg, HB::RightLowerLeg),
                    pick(HB::LeftUpperLeg, HB::RightUpperLeg),
                    keep(lr + "LowerLeg"),
                    {s * 0.085f, 0.44f, -0.005f}});
    defs.push_back({pick(HB::LeftFoot, HB::RightFoot),
                    pick(HB::LeftLowerLeg, HB::RightLowerLeg),
                    keep(lr + "Foot"),
                    {s * 0.085f, 0.075f, -0.02f}});
    defs.push_back({pick(HB::LeftToes, HB::RightToes),
                    pick(HB::LeftFoot, HB::RightFoot),
                    keep(lr + "Toes"),
                    {s * 0.085f, 0.02f, 0.09f}});
  }
  HumanoidBonePaths out;
  for (const Def& d : defs) {
    auto& b = out.bones[static_cast<size_t>(d.bone)];
    b.present = true;
    if (d.parent == HB::LastBone) {
      b.path = "Root/" + d.name;
      b.restPosition = d.world;
    } else {
      // The parent's path must already be filled in, so each bone has to come after its parent in
      // defs.
      const auto& p = out.bones[static_cast<size_t>(d.parent)];
      b.path = p.path + "/" + d.name;
      // Rest rotations are identity, so a local offset is the difference of world positions.
      engine::Vector3 pw{0, 0, 0};
      for (const Def& e : defs)
        if (e.bone == d.parent) pw = e.world;
      // For LeftLowerArm, x is -0.36 - (-0.13) = -0.23 and y is 1.20 - 1.20 = 0.
      b.restPosition = engine::Vector3{d.world.x - pw.x, d.world.y - pw.y, d.world.z - pw.z};
    }
  }
  return out;
}

}  // namespace

HumanoidBonePaths HumanoidBonePaths::FromAnimator(const engine::Animator& animator) {
  HumanoidBonePaths out;
  const engine::Transform* root = animator.transform();
  for (int i = 0; i < engine::kHumanBoneCount; ++i) {
    const engine::Transform* t = animator.GetBoneTransform(static_cast<HumanBodyBones>(i));
    // A bone that is unmapped, outside the animator's hierarchy or the root itself has no usable
    // relative path, so its entry keeps the defaults.
    if (!t || !IsBelow(root, t) || t == root) continue;
    Bone& b = out.bones[static_cast<size_t>(i)];
    b.present = true;
    b.path = PathBetween(root, t);
    // The pose is whatever the transforms hold at this moment, so call this while the model is in
    // its rest pose. It is relative to the direct parent transform, which may be a node that is no
    // humanoid bone; the path includes such nodes too.
    b.restPosition = t->localPosition();
    b.restRotation = t->localRotation();
  }
  return out;
}

// Built on the first call; the returned reference stays valid until the program's static objects
// are destroyed.
const HumanoidBonePaths& HumanoidBonePaths::BuiltInAvatar() {
  static const HumanoidBonePaths paths = MakeBuiltIn();
  return paths;
}

}  // namespace quillora
