/*
 * Builds humanoids with varying skeletons for tests, and supplies a hand-driven timer, a reset
 * scene and tolerant comparisons. Humanoid reads a Shape once, in its constructor, creating
 * transforms from the hips outwards while recording which name belongs to which bone; the avatar
 * is then built from that record, and later lookups go through the animator. Humanoid frees
 * nothing itself, so a test that builds several in a loop resets the PlayerLoop before each one.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "src/character/IAnimationTimer.h"

using namespace quillora;

namespace body_test {

using engine::HumanBodyBones;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// Which optional bones the generated humanoid has.
struct Shape {
  // Without a chest, the neck and shoulders hang from the last spine link, or from the spine
  // itself if there are no links.
  bool chest = true;
  bool neck = true;
  bool shoulders = true;
  bool fingers = true;
  // Plain transforms between spine and neck (for avatars without a chest).
  int spineLinks = 0;
  // Rest local rotation of the spine bone.
  Quaternion spineRest = Quaternion::identity;
};

// A T-posed humanoid facing +Z: hips 1 m up, arms along X, with a human animator whose avatar maps the bones.
class Humanoid {
 public:
  explicit Humanoid(const Shape& shape = {}, const std::string& name = "Avatar") {
    root = engine::GameObject::Create(name);
    Transform* hips = Add(HumanBodyBones::Hips, "Hips", root->transform(), {0, 1, 0});
    Transform* spine = Add(HumanBodyBones::Spine, "Spine", hips, {0, 0.1f, 0});
    spine->setLocalRotation(shape.spineRest);
    Transform* top = spine;
    // Links stay out of names_, so the avatar does not know them: two links give Spine,
    // SpineLink0, SpineLink1 and then the next bone.
    for (int i = 0; i < shape.spineLinks; ++i) top = Plain("SpineLink" + std::to_string(i), top, {0, 0.08f, 0});
    if (shape.chest) top = Add(HumanBodyBones::Chest, "Chest", top, {0, 0.15f, 0});
    Transform* neck = shape.neck ? Add(HumanBodyBones::Neck, "Neck", top, {0, 0.2f, 0}) : top;
    // 0.2 + 0.1 with a neck equals 0.3 without, so the head sits at the same height either way.
    Add(HumanBodyBones::Head, "Head", neck, {0, shape.neck ? 0.1f : 0.3f, 0});
    for (int side = 0; side < 2; ++side) {
      // Facing +Z puts the character's right on +X, so the left side mirrors the x offsets with
      // -1.
      float s = side == 0 ? -1.0f : 1.0f;
      const char* p = side == 0 ? "Left" : "Right";
      auto B = [side](HumanBodyBones l, HumanBodyBones r) { return side == 0 ? l : r; };
      Transform* armParent = top;
      // Same arm position as with a shoulder, where 0.05 + 0.1 gives the 0.15.
      Vector3 armOffset{s * 0.15f, 0.15f, 0};
      if (shape.shoulders) {
        armParent = Add(B(HumanBodyBones::LeftShoulder, HumanBodyBones::RightShoulder), std::string(p) + "Shoulder",
                        top, {s * 0.05f, 0.15f, 0});
        armOffset = {s * 0.1f, 0, 0};
      }
      Transform* upper = Add(B(HumanBodyBones::LeftUpperArm, HumanBodyBones::RightUpperArm),
                             std::string(p) + "UpperArm", armParent, armOffset);
      Transform* lower = Add(B(HumanBodyBones::LeftLowerArm, HumanBodyBones::RightLowerArm),
                             std::string(p) + "LowerArm", upper, {s * 0.25f, 0, 0});
      Transform* hand = Add(B(HumanBodyBones::LeftHand, HumanBodyBones::RightHand), std::string(p) + "Hand", lower,
                            {s * 0.25f, 0, 0});
      if (shape.fingers) {
        // Thumb, index, middle, ring, little: proximal, intermediate, distal each.
        int first = side == 0 ? static_cast<int>(HumanBodyBones::LeftThumbProximal)
                              : static_cast<int>(HumanBodyBones::RightThumbProximal);
        // Relies on the enum listing a hand's finger bones in this order without gaps: f = 2, j =
        // 1 gives first + 7, the middle finger's intermediate.
        for (int f = 0; f < 5; ++f) {
          Transform* parent = hand;
          for (int j = 0; j < 3; ++j) {
            // The finger roots spread along Z from 0.04 for the thumb to -0.04 for the little
            // finger; the further joints run straight out along X.
            Vector3 off = j == 0 ? Vector3{s * 0.08f, 0, 0.04f - 0.02f * f} : Vector3{s * 0.025f, 0, 0};
            parent = Add(static_cast<HumanBodyBones>(first + f * 3 + j),
                         std::string(p) + "Finger" + std::to_string(f) + "_" + std::to_string(j), parent, off);
          }
        }
      }
      Transform* thigh = Add(B(HumanBodyBones::LeftUpperLeg, HumanBodyBones::RightUpperLeg),
                             std::string(p) + "UpperLeg", hips, {s * 0.1f, -0.05f, 0});
      Transform* calf = Add(B(HumanBodyBones::LeftLowerLeg, HumanBodyBones::RightLowerLeg), std::string(p) + "LowerLeg",
                            thigh, {0, -0.45f, 0});
      Add(B(HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot), std::string(p) + "Foot", calf, {0, -0.45f, 0});
    }
    animator = root->AddComponent<engine::Animator>();
    // Must come after the last Add, because names_ has to hold every mapped bone by now.
    animator->setAvatar(engine::AvatarBuilder::BuildHumanAvatar(root, names_));
  }

  Transform* Bone(HumanBodyBones b) const { return animator->GetBoneTransform(b); }

  engine::GameObject* root = nullptr;
  engine::Animator* animator = nullptr;

 private:
  Transform* Add(HumanBodyBones bone, const std::string& name, Transform* parent, const Vector3& local) {
    Transform* t = Plain(name, parent, local);
    names_[bone] = name;
    return t;
  }
  static Transform* Plain(const std::string& name, Transform* parent, const Vector3& local) {
    Transform* t = engine::GameObject::Create(name, parent)->transform();
    t->setLocalPosition(local);
    return t;
  }
  std::map<HumanBodyBones, std::string> names_;
};

// A timer the test moves by hand.
class ManualTimer final : public IAnimationTimer {
 public:
  AnimationPhase phase() const override { return phase_; }
  float elapsedTime() const override { return elapsed_; }
  // Empty so that time stands still when the code under test ticks; only Set and Reset change it.
  void Tick() override {}
  void Reset() override {
    phase_ = AnimationPhase::NotBegin;
    elapsed_ = 0;
  }
  void Set(AnimationPhase p, float e) {
    phase_ = p;
    elapsed_ = e;
  }

 private:
  AnimationPhase phase_ = AnimationPhase::NotBegin;
  float elapsed_ = 0;
};

// A fresh scene, clock and random source for every test.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::PlayerLoop::Reset(); }
  // Resets after the test too, so nothing it left in the scene reaches the next one.
  void TearDown() override { engine::PlayerLoop::Reset(); }
  engine::LogCapture log;
};

// eps bounds each axis on its own, not the distance between the points.
inline void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

inline float AngleBetween(const Quaternion& a, const Quaternion& b) { return Quaternion::Angle(a, b); }

}  // namespace body_test
