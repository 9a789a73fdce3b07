#include <gtest/gtest.h>

#include "BodyFixture.h"
#include "engine/anim/HumanPose.h"
#include "engine/anim/HumanTrait.h"
#include "src/character/body/HumanoidHandPose.h"

using namespace quillora;

namespace body_test {
namespace {

using HandPose = HumanoidHandPose::HandPose;

class HandPoseTest : public SceneTest {};

// Placed above the humanoid, it finds the animator below and steps the fingers toward the shape each frame.
TEST_F(HandPoseTest, FingersTravelAtMostOneStepPerFrame) {
  auto* stage = engine::GameObject::Create("Stage");
  Humanoid avatar;
  avatar.root->transform()->SetParent(stage->transform(), false);
  Transform* hips = avatar.Bone(HumanBodyBones::Hips);
  hips->setLocalPosition({0.02f, 0.95f, -0.01f});
  auto* hands = stage->AddComponentWith<HumanoidHandPose>([](HumanoidHandPose& h) {
    h._LeftShape = HandPose::Fist;
    h._RightShape = HandPose::Neutral;
  });

  // Column 0 (index 1) heads for -1, column 3 (index spread) for -0.5, column 19 (thumb spread) stays 0.
  const float expected[][3] = {{-0.4f, -0.4f, 0}, {-0.8f, -0.5f, 0}, {-1, -0.5f, 0}, {-1, -0.5f, 0}};
  for (const auto& e : expected) {
    const Vector3 hipsBefore = hips->localPosition();
    engine::PlayerLoop::Step();
    ASSERT_TRUE(hands->isReady());
    EXPECT_NEAR(hands->nowLeftWeight[0], e[0], 1e-6f);
    EXPECT_NEAR(hands->nowLeftWeight[3], e[1], 1e-6f);
    EXPECT_NEAR(hands->nowLeftWeight[19], e[2], 1e-6f);
    EXPECT_EQ(hands->nowRightWeight, HumanoidHandPose::Weights{});
    ExpectNear(hips->localPosition(), hipsBefore, 1e-6f);
  }

  // What was written is in the humanoid pose: the left index is curled, the right one is not.
  engine::HumanPoseHandler reader(avatar.animator->avatar(), avatar.animator->transform());
  engine::HumanPose pose;
  reader.GetHumanPose(pose);
  EXPECT_NEAR(pose.muscles[static_cast<size_t>(engine::HumanTrait::MuscleIndex("Left Index 1 Stretched"))], -1, 0.02f);
  EXPECT_NEAR(pose.muscles[static_cast<size_t>(engine::HumanTrait::MuscleIndex("Right Index 1 Stretched"))], 0, 0.02f);
  EXPECT_GT(AngleBetween(avatar.Bone(HumanBodyBones::LeftIndexProximal)->localRotation(), Quaternion::identity), 45);

  // A new shape travels from where the values are: -1 to 0.6 for the open hand takes four frames.
  hands->_LeftShape = HandPose::HandOpen;
  engine::PlayerLoop::Step(3);
  EXPECT_NEAR(hands->nowLeftWeight[0], 0.2f, 1e-5f);
  engine::PlayerLoop::Step();
  EXPECT_NEAR(hands->nowLeftWeight[0], 0.6f, 1e-5f);
}

TEST_F(HandPoseTest, WithoutAHumanoidItTurnsItselfOff) {
  struct Case {
    const char* what;
    bool animator;
    const char* message;
  };
  for (const Case& c : {Case{"no animator", false, "no animator"}, Case{"generic animator", true, "not humanoid"}}) {
    engine::PlayerLoop::Reset();
    log.Clear();
    auto* go = engine::GameObject::Create("Prop");
    engine::GameObject::Create("Child", go->transform());
    if (c.animator) go->AddComponent<engine::Animator>();
    auto* hands = go->AddComponent<HumanoidHandPose>();
    hands->_LeftShape = HandPose::Fist;
    engine::PlayerLoop::Step(2);
    EXPECT_FALSE(hands->enabled()) << c.what;
    EXPECT_FALSE(hands->isReady()) << c.what;
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.message), 1u) << c.what;
    EXPECT_EQ(hands->nowLeftWeight, HumanoidHandPose::Weights{}) << c.what;
  }
}

}  // namespace
}  // namespace body_test
