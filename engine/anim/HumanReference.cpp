/*
 * Holds a fixed T-pose skeleton and converts between poses of it and the transforms of an avatar.
 * The joint positions and a parent-first bone order are built once and shared by the methods here.
 * Apply composes local rotations down the tree into root space and adds the avatar's rest
 * correction; Capture strips that correction from the live transforms and goes back to local
 * rotations. Hips travel is scaled by the ratio of hip heights in both directions. The aim and
 * carry helpers decide which joint stands in when an avatar lacks a bone.
 */
#include "engine/anim/HumanReference.h"

#include "engine/anim/Avatar.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/GameObject.h"

namespace engine {

using B = HumanBodyBones;

namespace {

constexpr int I(B b) { return static_cast<int>(b); }

struct Table {
  std::array<Vector3, kHumanBoneCount> rest{};
  std::array<int, kHumanBoneCount> order{};
};

const Table& T() {
  static const Table t = [] {
    Table d;
    auto set = [&](B b, Vector3 p) { d.rest[static_cast<size_t>(b)] = p; };
    set(B::Hips, {0, 0.82f, 0});
    set(B::Spine, {0, 0.90f, 0});
    set(B::Chest, {0, 1.00f, 0});
    set(B::UpperChest, {0, 1.10f, 0});
    set(B::Neck, {0, 1.24f, 0});
    set(B::Head, {0, 1.31f, 0});
    set(B::Jaw, {0, 1.36f, 0.04f});
    set(B::LeftEye, {-0.036f, 1.405f, 0.055f});
    set(B::RightEye, {0.036f, 1.405f, 0.055f});
    const Vector3 prox[5] = {{0.585f, 1.188f, 0.022f},
                             {0.655f, 1.200f, 0.022f},
                             {0.658f, 1.201f, 0.007f},
                             {0.654f, 1.200f, -0.008f},
                             {0.646f, 1.199f, -0.022f}};
    const Vector3 dir[5] = {Vector3(0.027f, -0.006f, 0.018f).normalized(), {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const float len[5][2] = {{0.032f, 0.026f}, {0.036f, 0.025f}, {0.039f, 0.027f}, {0.035f, 0.025f}, {0.028f, 0.020f}};
    for (int side = 0; side < 2; ++side) {
      const float s = side == 0 ? -1.0f : 1.0f;
      const bool l = side == 0;
      set(l ? B::LeftShoulder : B::RightShoulder, {s * 0.025f, 1.20f, 0});
      set(l ? B::LeftUpperArm : B::RightUpperArm, {s * 0.13f, 1.20f, 0});
      set(l ? B::LeftLowerArm : B::RightLowerArm, {s * 0.36f, 1.20f, 0});
      set(l ? B::LeftHand : B::RightHand, {s * 0.57f, 1.20f, 0});
      for (int f = 0; f < 5; ++f) {
        Vector3 p(s * prox[f].x, prox[f].y, prox[f].z);
        const Vector3 dd(s * dir[f].x, dir[f].y, dir[f].z);
        for (int g = 0; g < 3; ++g) {
          // Finger bones are numbered in runs of three from 24 on the left and 39 on the right, so
          // this relies on the enum's order. The left index finger (f = 1) fills 27 to 29 with x =
          // -0.655, -0.691 and -0.716.
          d.rest[static_cast<size_t>((l ? 24 : 39) + f * 3 + g)] = p;
          if (g < 2) p = p + dd * len[f][g];
        }
      }
      set(l ? B::LeftUpperLeg : B::RightUpperLeg, {s * 0.085f, 0.78f, 0});
      set(l ? B::LeftLowerLeg : B::RightLowerLeg, {s * 0.085f, 0.44f, -0.005f});
      set(l ? B::LeftFoot : B::RightFoot, {s * 0.085f, 0.075f, -0.02f});
      set(l ? B::LeftToes : B::RightToes, {s * 0.085f, 0.02f, 0.09f});
    }
    // Parents first: order by depth in the humanoid tree.
    std::array<int, kHumanBoneCount> depth{};
    // Depth is the number of steps up to the hips, so Hips gets 0 and a distal finger joint 10.
    // Index order would not do: UpperChest has index 54 but is the parent of Neck at 9.
    for (int b = 0; b < kHumanBoneCount; ++b)
      for (int p = HumanTrait::GetParentBone(b); p >= 0; p = HumanTrait::GetParentBone(p))
        ++depth[static_cast<size_t>(b)];
    int n = 0;
    for (int dep = 0; dep < kHumanBoneCount && n < kHumanBoneCount; ++dep)
      for (int b = 0; b < kHumanBoneCount; ++b)
        if (depth[static_cast<size_t>(b)] == dep) d.order[static_cast<size_t>(n++)] = b;
    return d;
  }();
  return t;
}

// Chain child of a spine or neck bone.
int ChainChild(int bone) {
  switch (static_cast<B>(bone)) {
    case B::Spine: return I(B::Chest);
    case B::Chest: return I(B::UpperChest);
    case B::UpperChest: return I(B::Neck);
    default: return -1;
  }
}

}  // namespace

Vector3 HumanReference::RestPosition(int bone) {
  return bone >= 0 && bone < kHumanBoneCount ? T().rest[static_cast<size_t>(bone)] : Vector3();
}

int HumanReference::FirstAim(int bone) {
  switch (static_cast<B>(bone)) {
    case B::Hips: return -1;  // the hips keep their own frame: the legs and spine aim for themselves
    case B::Spine: return I(B::Chest);
    case B::Chest: return I(B::UpperChest);
    case B::UpperChest: return I(B::Neck);
    case B::Neck: return I(B::Head);
    case B::LeftShoulder: return I(B::LeftUpperArm);
    case B::RightShoulder: return I(B::RightUpperArm);
    case B::LeftUpperArm: return I(B::LeftLowerArm);
    case B::RightUpperArm: return I(B::RightLowerArm);
    case B::LeftLowerArm: return I(B::LeftHand);
    case B::RightLowerArm: return I(B::RightHand);
    case B::LeftHand: return I(B::LeftMiddleProximal);
    case B::RightHand: return I(B::RightMiddleProximal);
    case B::LeftUpperLeg: return I(B::LeftLowerLeg);
    case B::RightUpperLeg: return I(B::RightLowerLeg);
    case B::LeftLowerLeg: return I(B::LeftFoot);
    case B::RightLowerLeg: return I(B::RightFoot);
    case B::LeftFoot: return I(B::LeftToes);
    case B::RightFoot: return I(B::RightToes);
    default: break;
  }
  if (bone >= I(B::LeftThumbProximal) && bone <= I(B::RightLittleDistal)) {
    // LeftIndexIntermediate is 28: 28 - 24 = 4 and 4 % 3 = 1, so it aims at 29; the distal joint
    // 29 leaves 2 and has nothing to aim at.
    const int first = bone <= I(B::LeftLittleDistal) ? I(B::LeftThumbProximal) : I(B::RightThumbProximal);
    return (bone - first) % 3 < 2 ? bone + 1 : -1;
  }
  return -1;
}

// Depends on the rejected candidate alone. A Spine without Chest and UpperChest is offered Chest,
// UpperChest, then Neck; a hand tries middle, index and ring before giving up.
int HumanReference::NextAim(int bone, int after) {
  // Along the spine a missing bone hands the aim on; the hand falls back to another finger.
  switch (static_cast<B>(after)) {
    case B::Chest: return I(B::UpperChest);
    case B::UpperChest: return I(B::Neck);
    case B::Neck: return I(B::Head);
    case B::LeftMiddleProximal: return I(B::LeftIndexProximal);
    case B::RightMiddleProximal: return I(B::RightIndexProximal);
    case B::LeftIndexProximal: return I(B::LeftRingProximal);
    case B::RightIndexProximal: return I(B::RightRingProximal);
    default: break;
  }
  (void)bone;
  return -1;
}

const std::array<int, kHumanBoneCount>& HumanReference::ParentFirstOrder() { return T().order; }

// The parent-first order matters here: rootSpace[p] must be finished before a child multiplies
// onto it.
void HumanReference::ToRootSpace(const Quaternion* local, Quaternion* rootSpace) {
  for (int b : T().order) {
    const int p = HumanTrait::GetParentBone(b);
    rootSpace[b] = p < 0 ? local[b] : rootSpace[p] * local[b];
  }
}

// Follows the chain until it meets a present bone. With Chest and UpperChest missing and Neck
// present, Spine yields UpperChest, whose root-space rotation includes the turns of both missing
// bones.
int HumanReference::Carried(int bone, const Avatar& avatar) {
  int out = bone;
  for (int c = ChainChild(bone); c >= 0 && !avatar.HasBone(static_cast<B>(c)); c = ChainChild(c)) out = c;
  return out;
}

// Without a root nothing is changed. Null bones are skipped, yet their local rotations still reach
// their descendants through ref.
void HumanReference::Apply(const Avatar& avatar, Transform* root, const Ref<Transform>* bones, const Quaternion* local,
                           const Vector3& hipsPosition) {
  if (!root) return;
  Quaternion ref[kHumanBoneCount];
  ToRootSpace(local, ref);
  const Quaternion rootRotation = root->rotation();
  // World rotations are written parents first, because turning a parent afterwards would also turn
  // the children already posed.
  for (int b : T().order) {
    Transform* t = bones[b].get();
    if (!t) continue;
    const Avatar::BoneRest& rest = avatar.rest(static_cast<B>(b));
    const Quaternion rotation = rootRotation * ref[rest.carried] * rest.fromReference;
    if (b == I(B::Hips)) {
      // With an avatar hips height of 1.64, twice the reference, hips at y = 0.92 travel 0.10 in
      // reference units and 0.20 in the avatar's.
      const Vector3 travel = (hipsPosition - RestPosition(b)) * (avatar.hipsHeight() / kHipsHeight);
      t->SetPositionAndRotation(root->TransformPoint(rest.rootPosition + travel), rotation);
    } else {
      t->setRotation(rotation);
    }
  }
}

void HumanReference::Capture(const Avatar& avatar, Transform* root, const Ref<Transform>* bones, Quaternion* local,
                             Vector3& hipsPosition) {
  Quaternion ref[kHumanBoneCount];
  hipsPosition = RestPosition(I(B::Hips));
  if (!root) {
    for (int b = 0; b < kHumanBoneCount; ++b) local[b] = Quaternion::identity;
    return;
  }
  const Quaternion rootInv = Quaternion::Inverse(root->rotation());
  for (int b : T().order) {
    const int p = HumanTrait::GetParentBone(b);
    Transform* t = bones[b].get();
    // A bone the avatar lacks turns with its parent, so the parent's segment spans both.
    if (!t) {
      ref[b] = p < 0 ? Quaternion::identity : ref[p];
      continue;
    }
    const Avatar::BoneRest& rest = avatar.rest(static_cast<B>(b));
    // Solves the rotation product in Apply for ref: the root is undone from the left and the rest
    // correction from the right.
    ref[b] = rootInv * t->rotation() * Quaternion::Inverse(rest.fromReference);
    // A zero height would divide by zero; the hips then keep the reference rest position set
    // above.
    if (b == I(B::Hips) && avatar.hipsHeight() > 0)
      hipsPosition = RestPosition(b) + (root->InverseTransformPoint(t->position()) - rest.rootPosition) *
                                           (kHipsHeight / avatar.hipsHeight());
  }
  // For a missing bone ref[b] equals ref[p], so this yields identity. Normalizing removes the
  // rounding error the products gather.
  for (int b : T().order) {
    const int p = HumanTrait::GetParentBone(b);
    local[b] = Quaternion::Normalize(p < 0 ? ref[b] : Quaternion::Inverse(ref[p]) * ref[b]);
  }
}

}  // namespace engine
