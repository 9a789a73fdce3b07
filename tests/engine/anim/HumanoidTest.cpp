#include <cmath>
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
        EXPECT_GE(HumanTrait::MuscleIndex(std::string(side) + " " + finger + " " + std::to_string(j) + " Stretched"),
                  0);
      EXPECT_GE(HumanTrait::MuscleIndex(std::string(side) + " " + finger + " Spread"), 0);
    }
  EXPECT_EQ(HumanTrait::BoneFromMuscle(HumanTrait::MuscleIndex("Left Index 2 Stretched")),
            static_cast<int>(B::LeftIndexIntermediate));
  EXPECT_EQ(HumanTrait::BoneFromMuscle(HumanTrait::MuscleIndex("Right Forearm Stretch")),
            static_cast<int>(B::RightLowerArm));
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

// The target follows the source every frame, as the motion panel wires the character to a motion.
HumanPoseTransfer* FollowSource(const Humanoid& src, const Humanoid& dst) {
  auto* srcTransfer = src.root->AddComponent<HumanPoseTransfer>();
  srcTransfer->avatar = src.avatar;
  auto* transfer = dst.root->AddComponent<HumanPoseTransfer>();
  transfer->avatar = dst.avatar;
  transfer->sourceType = HumanPoseTransfer::SourceType::HumanPoseTransfer;
  transfer->source = srcTransfer;
  return transfer;
}

Vector3 InRoot(const Humanoid& h, B bone) {
  return h.root->transform()->InverseTransformPoint(h.Get(bone)->position());
}

// A source skeleton taller or shorter than the target moves her hips in her own size: at rest her feet stay on the
// floor, and the source's hips moving up and sideways move hers by the amount scaled by the hips heights' ratio.
TEST_F(AnimTest, PoseTransferScalesTheHipsMotionToTheTargetsSize) {
  struct Case {
    const char* name;
    float srcSize, dstSize;
  };
  const Case cases[] = {{"tall source", 1.7f, 0.82f}, {"equal", 1.0f, 1.0f}, {"short source", 0.6f, 1.0f}};
  const Vector3 move(0.1f, 0.06f, -0.04f);  // in the source's metres
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerLoop::Reset();
    Humanoid src = MakeHumanoid("Source", nullptr, c.srcSize);
    Humanoid dst = MakeHumanoid("Target", nullptr, c.dstSize);
    dst.root->transform()->SetPositionAndRotation({3, 0, 1}, Quaternion::Euler(0, 90, 0));
    FollowSource(src, dst);
    EXPECT_NEAR(HumanPoseTransfer::RestHipsHeight(*src.avatar), c.srcSize, 1e-5f);

    PlayerLoop::Step(1);  // source at rest
    EXPECT_NEAR(Vector3::Distance(InRoot(dst, B::Hips), Vector3(0, c.dstSize, 0)), 0.0f, 1e-4f);
    for (B toes : {B::LeftToes, B::RightToes}) EXPECT_NEAR(dst.Get(toes)->position().y, 0.0f, 1e-4f);

    HumanPoseHandler srcHandler(src.avatar, src.root->transform());
    HumanPose pose;
    srcHandler.GetHumanPose(pose);
    pose.bodyPosition = pose.bodyPosition + move;
    pose.bodyRotation = Quaternion::Euler(10, 25, 0);
    srcHandler.SetHumanPose(pose);
    PlayerLoop::Step(1);
    const Vector3 expected = Vector3(0, c.dstSize, 0) + move * (c.dstSize / c.srcSize);
    EXPECT_NEAR(Vector3::Distance(InRoot(dst, B::Hips), expected), 0.0f, 1e-4f);
    // Rotations are copied as they are.
    const Quaternion srcHips = Quaternion::Inverse(src.root->transform()->rotation()) * src.Get(B::Hips)->rotation();
    const Quaternion dstHips = Quaternion::Inverse(dst.root->transform()->rotation()) * dst.Get(B::Hips)->rotation();
    EXPECT_NEAR(Quaternion::Angle(srcHips, dstHips), 0.0f, 0.01f);
  }
}

// A BVH skeleton keeps its hips at the root at rest, feet hanging below, and stands on the root only in its motion:
// its size is its hips' height above its feet, so its standing motion stands the target on her floor.
TEST_F(AnimTest, PoseTransferMeasuresASkeletonWhoseRestFeetHangBelowItsRoot) {
  Humanoid src = MakeHumanoid("Bvh", nullptr, 0.82f);
  src.Get(B::Hips)->setLocalPosition(Vector3::zero);
  src.avatar = AvatarBuilder::BuildHumanAvatar(src.root, src.names);
  EXPECT_NEAR(HumanPoseTransfer::RestHipsHeight(*src.avatar), 0.82f, 1e-5f);
  Humanoid dst = MakeHumanoid("Target");
  FollowSource(src, dst);

  HumanPoseHandler srcHandler(src.avatar, src.root->transform());
  HumanPose pose;
  pose.bodyPosition = {0.02f, 0.80f, 0};  // swaying a little, knees unbent
  srcHandler.SetHumanPose(pose);
  PlayerLoop::Step(1);
  EXPECT_NEAR(Vector3::Distance(InRoot(dst, B::Hips), Vector3(0.02f, 0.80f, 0) / 0.82f), 0.0f, 1e-4f);
  EXPECT_NEAR(dst.Get(B::LeftToes)->position().y, 0.80f / 0.82f - 1.0f, 1e-4f);
}

// A skeleton with no size to scale by: the hips are copied as they stand, with one warning, and nothing turns NaN.
TEST_F(AnimTest, PoseTransferCopiesTheHipsUnscaledFromASkeletonWithoutHeight) {
  Humanoid src = MakeHumanoid("Flat", nullptr, 0.0f);
  ASSERT_TRUE(src.avatar->isHuman());
  EXPECT_EQ(HumanPoseTransfer::RestHipsHeight(*src.avatar), 0.0f);
  Humanoid dst = MakeHumanoid("Target");
  EXPECT_FALSE(HumanPoseTransfer::RetargetBodyPosition(*src.avatar, *dst.avatar, Vector3::up));
  EXPECT_FALSE(HumanPoseTransfer::RetargetBodyPosition(*dst.avatar, *src.avatar, Vector3::up));
  FollowSource(src, dst);
  HumanPoseHandler srcHandler(src.avatar, src.root->transform());
  HumanPose pose;
  pose.bodyPosition = {0.1f, 0.5f, 0.2f};
  srcHandler.SetHumanPose(pose);

  LogCapture log;
  PlayerLoop::Step(3);
  EXPECT_NEAR(Vector3::Distance(InRoot(dst, B::Hips), pose.bodyPosition), 0.0f, 1e-5f);
  for (B b : {B::Hips, B::LeftToes, B::Head}) {
    const Vector3 p = dst.Get(b)->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "copied unscaled"), 1u);
}

}  // namespace animtest
