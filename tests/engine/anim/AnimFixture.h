/*
 * Builds the scene objects that the animation tests run on. The fixture resets the player loop
 * around each test, and MakeHumanoid grows a skeleton under a new root, one bone at a time. As it
 * goes it records each bone's name, which the avatar is built from, and its path, which Humanoid
 * uses to find the bone's transform again.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/anim/Avatar.h"
#include "engine/core/Core.h"

namespace animtest {

using namespace engine;

// Every test starts from an empty scene and a zero clock.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerLoop::Reset(); }
  void TearDown() override { PlayerLoop::Reset(); }
};

inline Transform* Bone(const char* name, Transform* parent, Vector3 local) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->setLocalPosition(local);
  return g->transform();
}

// A small T-pose humanoid (metres, facing +Z): hips, spine, chest, neck, head, eyes, arms with one finger, legs.
// Standing on its root, hips 1 m up times `size`.
struct Humanoid {
  GameObject* root = nullptr;
  std::map<HumanBodyBones, std::string> names;
  std::shared_ptr<Avatar> avatar;
  // Searches from this humanoid's own root on each call, so two humanoids with equal bone names
  // don't mix. The root must still exist, and a bone that was never added makes the map's at()
  // throw.
  Transform* Get(HumanBodyBones b) const { return root->transform()->Find(Path(b)); }
  std::string Path(HumanBodyBones b) const { return paths.at(b); }
  std::map<HumanBodyBones, std::string> paths;
};

inline Humanoid MakeHumanoid(const char* rootName = "Character", Transform* parent = nullptr, float size = 1.0f) {
  using B = HumanBodyBones;
  Humanoid h;
  h.root = GameObject::Create(rootName, parent);
  Transform* r = h.root->transform();
  auto add = [&](B bone, const char* name, Transform* p, Vector3 local) {
    // Scaling each offset scales the whole skeleton while the root's own scale stays untouched;
    // size 0 puts every joint on the root.
    Transform* t = Bone(name, p, local * size);
    h.names[bone] = name;
    std::string path;
    // Walks up to the root, leaving it out, and puts each parent's name in front: the chest gives
    // "Hips/Spine/Chest".
    for (Transform* x = t; x && x != r; x = x->parent()) path = x->name() + (path.empty() ? "" : "/" + path);
    h.paths[bone] = path;
    return t;
  };
  Transform* hips = add(B::Hips, "Hips", r, {0, 1.0f, 0});
  Transform* spine = add(B::Spine, "Spine", hips, {0, 0.1f, 0});
  Transform* chest = add(B::Chest, "Chest", spine, {0, 0.15f, 0});
  Transform* upper = add(B::UpperChest, "UpperChest", chest, {0, 0.15f, 0});
  Transform* neck = add(B::Neck, "Neck", upper, {0, 0.1f, 0});
  Transform* head = add(B::Head, "Head", neck, {0, 0.1f, 0});
  add(B::LeftEye, "LeftEye", head, {-0.03f, 0.06f, 0.08f});
  add(B::RightEye, "RightEye", head, {0.03f, 0.06f, 0.08f});
  for (int side = 0; side < 2; ++side) {
    // Left is -X because the figure faces +Z; the sign mirrors the sideways offsets.
    float s = side == 0 ? -1.0f : 1.0f;
    bool L = side == 0;
    Transform* sh =
        add(L ? B::LeftShoulder : B::RightShoulder, L ? "LeftShoulder" : "RightShoulder", upper, {s * 0.05f, 0.05f, 0});
    Transform* ua =
        add(L ? B::LeftUpperArm : B::RightUpperArm, L ? "LeftUpperArm" : "RightUpperArm", sh, {s * 0.1f, 0, 0});
    Transform* la =
        add(L ? B::LeftLowerArm : B::RightLowerArm, L ? "LeftLowerArm" : "RightLowerArm", ua, {s * 0.3f, 0, 0});
    Transform* hand = add(L ? B::LeftHand : B::RightHand, L ? "LeftHand" : "RightHand", la, {s * 0.25f, 0, 0});
    Transform* i1 = add(L ? B::LeftIndexProximal : B::RightIndexProximal, L ? "LeftIndex1" : "RightIndex1", hand,
                        {s * 0.08f, 0, 0.02f});
    Transform* i2 = add(L ? B::LeftIndexIntermediate : B::RightIndexIntermediate, L ? "LeftIndex2" : "RightIndex2", i1,
                        {s * 0.03f, 0, 0});
    add(L ? B::LeftIndexDistal : B::RightIndexDistal, L ? "LeftIndex3" : "RightIndex3", i2, {s * 0.02f, 0, 0});
    add(L ? B::LeftThumbProximal : B::RightThumbProximal, L ? "LeftThumb1" : "RightThumb1", hand,
        {s * 0.02f, 0, 0.04f});
    Transform* ul =
        add(L ? B::LeftUpperLeg : B::RightUpperLeg, L ? "LeftUpperLeg" : "RightUpperLeg", hips, {s * 0.1f, -0.05f, 0});
    Transform* ll =
        add(L ? B::LeftLowerLeg : B::RightLowerLeg, L ? "LeftLowerLeg" : "RightLowerLeg", ul, {0, -0.45f, 0});
    Transform* ft = add(L ? B::LeftFoot : B::RightFoot, L ? "LeftFoot" : "RightFoot", ll, {0, -0.45f, 0});
    // The leg offsets add up to the hips' height: 1 - 0.05 - 0.45 - 0.45 - 0.05 = 0, so the toes
    // rest at the root's level at any size. Tests that check the floor rely on this sum.
    add(L ? B::LeftToes : B::RightToes, L ? "LeftToes" : "RightToes", ft, {0, -0.05f, 0.12f});
  }
  // Comes last, once all bones stand in their rest pose. A test that changes the rest pose
  // afterwards has to build a new avatar from names.
  h.avatar = AvatarBuilder::BuildHumanAvatar(h.root, h.names);
  return h;
}

}  // namespace animtest
