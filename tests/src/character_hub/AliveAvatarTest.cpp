#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/render/RenderDevice.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/vrm/VRMBlendShapeProxy.h"
#include "app/CharacterSceneBuilder.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMLoader.h"
#include "tests/src/character_hub/HubFixture.h"

using namespace quillora;

using namespace hub_test;
namespace {

using engine::HumanBodyBones;

// The packaged avatar through the loader and the built scene, as the app does it: shown at the pointer, it must
// stand in its clips (arms down, not the bind pose), breathe, move its eyes, blink and, once idle, get an action
// clip from the schedule (the mean interval is 21 s), with no warning or error logged.
TEST_F(HubTest, TheBuiltInAvatarComesAliveThroughTheLoader) {
  if (!std::getenv("QUILLORA_ASSETS_DIR"))
    if (const char* build = std::getenv("QUILLORA_BUILD_DIR"))
      ::setenv("QUILLORA_ASSETS_DIR", (std::string(build) + "/assets").c_str(), 1);
  if (!std::filesystem::exists(quillora::BuiltInAvatarPath())) GTEST_SKIP() << "the build has not made the avatar";
  ASSERT_TRUE(engine::RenderDevice::EnsureContext());
  engine::LogCapture log;

  camera->transform()->setPosition({0, 1.35f, 0.8f});
  auto* loader = engine::GameObject::Create("VRMLoader")->AddComponent<quillora::VRMLoader>();
  hub = CharacterSceneBuilder::Build({anchor->transform(), placement, loader, camera});
  engine::PlayerLoop::Step();
  auto load = quillora::LoadBuiltInAvatar(*loader);
  for (int i = 0; i < 2000 && !load.IsCompleted(); ++i) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
    engine::PlayerLoop::Step();
  }
  ASSERT_TRUE(load.IsCompletedSuccessfully());
  auto importer = load.GetResult();
  engine::GameObject* model = hub->GetCharacterModel();
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->activeSelf());  // composed, waiting for the call

  SetPointerHit(true);
  hub->AppearCharacter();
  ASSERT_EQ(hub->displayState(), Display::Displaying);
  EXPECT_EQ(hub->currentCharacterMode(), CharacterMode::StandingMode);

  auto* animator = model->GetComponent<engine::Animator>();
  auto* proxy = model->GetComponent<engine::vrm::VRMBlendShapeProxy>();
  ASSERT_TRUE(animator && proxy);
  engine::Transform* shoulder = animator->GetBoneTransform(HumanBodyBones::LeftUpperArm);
  engine::Transform* hand = animator->GetBoneTransform(HumanBodyBones::LeftHand);
  engine::Transform* chest = animator->GetBoneTransform(HumanBodyBones::Chest);
  engine::Transform* eye = animator->GetBoneTransform(HumanBodyBones::LeftEye);
  ASSERT_TRUE(shoulder && hand && chest && eye);

  // The camera looks at her face, so her reactions come round: their arm gestures start and end where the hand
  // is, so the hand never steps more than a few centimetres in a frame.
  engine::Transform* rightHand = animator->GetBoneTransform(HumanBodyBones::RightHand);
  ASSERT_TRUE(rightHand);
  engine::Vector3 lastHand = rightHand->position();
  float maxHandStep = 0;
  auto* gesture = model->GetComponent<BipedIKAnimation>();
  ASSERT_TRUE(gesture);
  bool gestured = false;
  float maxBlink = 0, chestSwing = 0, eyeSwing = 0;
  engine::Quaternion chest0, eye0;
  bool idled = false, actedAfterIdle = false;
  for (int frame = 0; frame < 60 * 45; ++frame) {
    engine::PlayerLoop::Step();
    // (The first frame takes her from the bind pose she was loaded in.)
    if (frame > 0) maxHandStep = std::max(maxHandStep, engine::Vector3::Distance(rightHand->position(), lastHand));
    lastHand = rightHand->position();
    gestured |= !gesture->isAnimationFinished();
    const auto state = animator->GetCurrentAnimatorStateInfo(0);
    if (state.IsName("Base Layer.Idle")) idled = true;
    if (idled && state.IsName("Base Layer.Action")) actedAfterIdle = true;
    if (frame == 60) {
      chest0 = chest->localRotation();
      eye0 = eye->localRotation();
    } else if (frame > 60) {
      chestSwing = std::max(chestSwing, engine::Quaternion::Angle(chest->localRotation(), chest0));
      eyeSwing = std::max(eyeSwing, engine::Quaternion::Angle(eye->localRotation(), eye0));
    }
    maxBlink = std::max(
        maxBlink, proxy->GetValue(engine::vrm::BlendShapeKey::CreateFromPreset(engine::vrm::BlendShapePreset::Blink)));
    if (frame == 90) {
      const float armDrop = shoulder->position().y - hand->position().y;
      EXPECT_GT(armDrop, 0.25f) << "the arms are held out as in the bind pose";
    }
  }
  EXPECT_TRUE(model->activeSelf());
  EXPECT_TRUE(gestured) << "no reaction came round";
  EXPECT_LT(maxHandStep, 0.05f) << "the hand jumps";
  EXPECT_GT(chestSwing, 0.5f);
  EXPECT_GT(eyeSwing, 0.2f);
  EXPECT_GT(maxBlink, 0.5f);
  EXPECT_TRUE(idled);
  EXPECT_TRUE(actedAfterIdle);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
  for (const auto& line : log.Lines())
    if (line.level != engine::LogLevel::Info) ADD_FAILURE() << line.text;
}

}  // namespace
