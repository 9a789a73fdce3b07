#include <random>

#include "AnimFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanPose.h"
#include "engine/anim/HumanPoseTransfer.h"

namespace animtest {

using B = HumanBodyBones;

TEST_F(AnimTest, MuscleListHasTheHandPoseNamesOnTheirBones) {
  EXPECT_EQ(HumanTrait::MuscleCount, 95);
  for (const char* side : {"Left", "Right"})
    for (const char* finger : {"Index", "Little", "Middle", "Ring", "Thumb"}) {
      for (int j = 1; j <= 3; ++j)
        EXPECT_GE(HumanTrait::MuscleIndex(std::string(side) + " " + finger + " " + std::to_string(j) + " Stretched"), 0);
      EXPECT_GE(HumanTrait::MuscleIndex(std::string(side) + " " + finger + " Spread"), 0);
    }
  EXPECT_EQ(HumanTrait::BoneFromMuscle(HumanTrait::MuscleIndex("Left Index 2 Stretched")),
            static_cast<int>(B::LeftIndexIntermediate));
  EXPECT_EQ(HumanTrait::BoneFromMuscle(HumanTrait::MuscleIndex("Right Forearm Stretch")), static_cast<int>(B::RightLowerArm));
  EXPECT_EQ(HumanTrait::MuscleIndex("LeftHand.Index.Spread"), -1);
  EXPECT_EQ(HumanTrait::MuscleName(HumanTrait::MuscleIndex("Spine Front-Back")), "Spine Front-Back");
  // Every muscle name is distinct.
  for (int i = 0; i < HumanTrait::MuscleCount; ++i) EXPECT_EQ(HumanTrait::MuscleIndex(HumanTrait::MuscleName(i)), i);
}

TEST_F(AnimTest, AvatarNeedsTheRequiredBones) {
  Humanoid h = MakeHumanoid();
  EXPECT_TRUE(h.avatar->isHuman());
  auto names = h.names;
  names.erase(B::LeftHand);
  EXPECT_FALSE(AvatarBuilder::BuildHumanAvatar(h.root, names)->isHuman());
  names = h.names;
  names[B::Jaw] = "NoSuchBone";
  LogCapture log;
  auto a = AvatarBuilder::BuildHumanAvatar(h.root, names);
  EXPECT_TRUE(a->isHuman());
  EXPECT_FALSE(a->HasBone(B::Jaw));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(AnimTest, SetThenGetReturnsTheSameMuscles) {
  Humanoid h = MakeHumanoid();
  // A rotated, offset root: the pose is relative to it.
  h.root->transform()->SetPositionAndRotation({2, 0, -1}, Quaternion::Euler(0, 70, 0));
  HumanPoseHandler handler(h.avatar, h.root->transform());
  ASSERT_TRUE(handler.isValid());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-0.9f, 0.9f);
  HumanPose in;
  in.bodyPosition = {0.1f, 0.9f, 0.2f};
  in.bodyRotation = Quaternion::Euler(10, 20, 5);
  for (auto& m : in.muscles) m = u(rng);
  handler.SetHumanPose(in);
  HumanPose out;
  handler.GetHumanPose(out);
  EXPECT_NEAR(Vector3::Distance(out.bodyPosition, in.bodyPosition), 0.0f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(out.bodyRotation, in.bodyRotation), 0.0f, 0.05f);
  for (int i = 0; i < HumanTrait::MuscleCount; ++i) {
    int bone = HumanTrait::BoneFromMuscle(i);
    if (!h.avatar->HasBone(static_cast<B>(bone))) {
      EXPECT_FLOAT_EQ(out.muscles[i], 0.0f) << HumanTrait::MuscleName(i);  // a missing bone reads 0
      continue;
    }
    EXPECT_NEAR(out.muscles[i], in.muscles[i], 2e-3f) << HumanTrait::MuscleName(i);
  }
  // Zero muscles are the rest pose.
  HumanPose rest;
  rest.bodyPosition = {0, 1, 0};
  handler.SetHumanPose(rest);
  EXPECT_NEAR(Quaternion::Angle(h.Get(B::LeftLowerArm)->localRotation(), Quaternion::identity), 0.0f, 0.01f);
}

// Positive and negative sides mean the same thing on both sides of the body.
TEST_F(AnimTest, MuscleDirectionsMatchTheirNames) {
  Humanoid h = MakeHumanoid();
  HumanPoseHandler handler(h.avatar, h.root->transform());
  struct Case {
    const char* muscle;
    float value;
    B moved;
    Vector3 expectedShift;  // sign pattern of the moved bone's world displacement (0: not checked)
  };
  const Case cases[] = {
      {"Left Arm Down-Up", 1, B::LeftHand, {0, 1, 0}},
      {"Right Arm Down-Up", 1, B::RightHand, {0, 1, 0}},
      {"Left Arm Down-Up", -1, B::LeftHand, {0, -1, 0}},
      {"Left Arm Front-Back", -1, B::LeftHand, {0, 0, 1}},
      {"Right Arm Front-Back", -1, B::RightHand, {0, 0, 1}},
      {"Left Forearm Stretch", -1, B::LeftHand, {0, 0, 1}},
      {"Right Forearm Stretch", -1, B::RightHand, {0, 0, 1}},
      {"Left Index 1 Stretched", -1, B::LeftIndexDistal, {0, -1, 0}},
      {"Right Index 1 Stretched", -1, B::RightIndexDistal, {0, -1, 0}},
      {"Spine Front-Back", -1, B::Head, {0, 0, 1}},
      {"Head Nod Down-Up", 1, B::LeftEye, {0, 1, 0}},
      {"Left Upper Leg Front-Back", -1, B::LeftFoot, {0, 0, 1}},
      {"Right Upper Leg Front-Back", -1, B::RightFoot, {0, 0, 1}},
      {"Left Lower Leg Stretch", -1, B::LeftFoot, {0, 0, -1}},
      {"Left Upper Leg In-Out", 1, B::LeftFoot, {-1, 0, 0}},
      {"Right Upper Leg In-Out", 1, B::RightFoot, {1, 0, 0}},
  };
  HumanPose base;
  handler.GetHumanPose(base);
  for (const Case& c : cases) {
    HumanPose p = base;
    handler.SetHumanPose(p);
    Vector3 before = h.Get(c.moved)->position();
    p.muscles[HumanTrait::MuscleIndex(c.muscle)] = c.value;
    handler.SetHumanPose(p);
    Vector3 shift = h.Get(c.moved)->position() - before;
    for (int a = 0; a < 3; ++a)
      if (c.expectedShift[a] != 0) {
        EXPECT_GT(shift[a] * c.expectedShift[a], 0.005f) << c.muscle << " axis " << a;
      }
  }
}

TEST_F(AnimTest, PoseTransferCopiesTheSourcePoseAfterAnimation) {
  Humanoid src = MakeHumanoid("Source");
  Humanoid dst = MakeHumanoid("Target");
  dst.root->transform()->setPosition({5, 0, 0});
  auto* srcTransfer = src.root->AddComponent<HumanPoseTransfer>();
  srcTransfer->avatar = src.avatar;
  auto* dstAnimator = dst.root->AddComponent<Animator>();
  dstAnimator->setAvatar(dst.avatar);
  auto* transfer = dst.root->AddComponent<HumanPoseTransfer>();  // avatar from the animator
  transfer->sourceType = HumanPoseTransfer::SourceType::HumanPoseTransfer;
  transfer->source = srcTransfer;

  HumanPoseHandler srcHandler(src.avatar, src.root->transform());
  HumanPose pose;
  pose.bodyPosition = {0, 0.95f, 0.1f};
  pose.muscles[HumanTrait::MuscleIndex("Left Arm Down-Up")] = -0.8f;
  pose.muscles[HumanTrait::MuscleIndex("Head Turn Left-Right")] = 0.5f;
  srcHandler.SetHumanPose(pose);
  PlayerLoop::Step(1);
  for (B b : {B::LeftHand, B::Head, B::Hips}) {
    Vector3 s = src.root->transform()->InverseTransformPoint(src.Get(b)->position());
    Vector3 d = dst.root->transform()->InverseTransformPoint(dst.Get(b)->position());
    EXPECT_NEAR(Vector3::Distance(s, d), 0.0f, 1e-4f) << static_cast<int>(b);
  }

  // Source gone: nothing happens. None: the pose is left alone; SetPose applies once.
  Object::DestroyImmediate(src.root);
  PlayerLoop::Step(1);
  transfer->sourceType = HumanPoseTransfer::SourceType::None;
  HumanPose fixed;
  fixed.bodyPosition = {0, 1, 0};
  transfer->SetPose(fixed);
  EXPECT_NEAR(Quaternion::Angle(dst.Get(B::Head)->localRotation(), Quaternion::identity), 0.0f, 0.01f);
  dst.Get(B::Head)->setLocalRotation(Quaternion::Euler(0, 30, 0));
  PlayerLoop::Step(1);
  EXPECT_NEAR(Quaternion::Angle(dst.Get(B::Head)->localRotation(), Quaternion::Euler(0, 30, 0)), 0.0f, 0.01f);
  // A fixed pose holds every frame.
  transfer->sourceType = HumanPoseTransfer::SourceType::HumanPoseClip;
  transfer->pose = fixed;
  PlayerLoop::Step(1);
  EXPECT_NEAR(Quaternion::Angle(dst.Get(B::Head)->localRotation(), Quaternion::identity), 0.0f, 0.01f);
}

}  // namespace animtest
