/*
 * Checks the generated scene data against a real animator: controller names, clip sets, reactions,
 * saved poses and effect templates. The long test builds an avatar, feeds the data to a
 * MotionManager, steps the player loop through greeting, standing, sitting and a reaction, and
 * reads bone positions after the steps. Its phases build on each other, since the animator state
 * reached in one is where the next begins. The other tests inspect the built data without stepping
 * frames.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animation.h"
#include "engine/core/PlayerLoop.h"
#include "src/character/MotionManager.h"
#include "src/character/scenedata/CharacterSceneData.h"
#include "tests/src/character_motion/MotionTestSupport.h"

using namespace quillora;

namespace {

using engine::HumanBodyBones;

// The player loop is shared by the whole process, so it is reset before each test to keep one
// test's objects out of the next.
struct SceneDataFixture : ::testing::Test {
  void SetUp() override { engine::PlayerLoop::Reset(); }
  engine::Vector3 At(engine::Animator* a, HumanBodyBones b) { return a->GetBoneTransform(b)->position(); }
};

TEST_F(SceneDataFixture, StateMachineOffersTheNamesTheSchedulerUses) {
  auto controller = CharacterSceneData::BuildAnimatorController();
  // States are looked up by the hash of their full path, layer name included. A negative index
  // means not found, so 0 is a valid result.
  for (const char* state : {"Base Layer.Action", "Base Layer.Idle", "Base Layer.Initial"})
    EXPECT_GE(controller->FindState(0, engine::Animator::StringToHash(state)), 0) << state;
  auto over = engine::AnimatorOverrideController::Create(controller);
  // SetOverride reports by its return value whether it took the slot name, so one dummy clip is
  // enough to test the names.
  for (const char* slot : {"GirlSitting", "GirlSittingState", "IdleMotion"})
    EXPECT_TRUE(over->SetOverride(slot, engine::AnimationClip::Create("x"))) << slot;
  int triggers = 0;
  // Type and name must both match: a "DoAction" parameter of another type would leave the count
  // below 2.
  for (const auto& p : controller->parameters())
    if (p.type == engine::AnimatorControllerParameterType::Trigger && (p.name == "DoAction" || p.name == "StartMotion"))
      ++triggers;
  EXPECT_EQ(triggers, 2);
}

// The clips drive the built-in avatar through the whole cycle and give believable poses.
TEST_F(SceneDataFixture, ClipSetsPlayOnTheBuiltInAvatar) {
  engine::GameObject* model = motiontest::MakeAvatar();
  auto* hub = engine::GameObject::Create("Hub")->AddComponent<motiontest::FakeModeManager>();
  // Set before Initialize, so the manager finds the standing mode from the beginning.
  hub->mode = CharacterMode::StandingMode;
  auto data = CharacterSceneData::Build(HumanoidBonePaths::BuiltInAvatar(), nullptr, false);
  // Fatal on mismatch, since the checks that follow assume one settings entry for each of two
  // modes.
  ASSERT_EQ(data.animationClipSettings.size(), 2u);
  for (const auto& s : data.animationClipSettings) {
    EXPECT_TRUE(s->initialActionClip && s->idleAnimationClip);
    EXPECT_GE(s->actionAnimationClips.size(), 3u);
    // The idle clip has to loop because the character rests in it for an unlimited time.
    EXPECT_TRUE(s->idleAnimationClip->isLooping());
  }
  auto* motion = model->AddComponent<MotionManager>();
  motion->Initialize(engine::Ref<ICharacterModeManager>(hub), data.animatorController, data.animationClipSettings);
  auto* animator = motion->animator();

  animator->SetTrigger("StartMotion");
  // Ten steps of 0.05 s are 0.5 s, early enough for the greeting to be still playing. The 70 steps
  // below bring the total to 4 s.
  engine::PlayerLoop::Step(10, 0.05f);
  EXPECT_FALSE(motion->isIdle());
  engine::PlayerLoop::Step(70, 0.05f);  // the greeting ends in the idle loop
  EXPECT_TRUE(motion->isIdle());
  // Standing: hands hang below the shoulders, on their own side; feet under the hips.
  EXPECT_LT(At(animator, HumanBodyBones::LeftHand).y, At(animator, HumanBodyBones::LeftUpperArm).y - 0.3f);
  // The 0.3 margin rules out a pose with the arms held out level, where hand and upper arm would
  // have about the same height.
  EXPECT_LT(At(animator, HumanBodyBones::RightHand).y, At(animator, HumanBodyBones::RightUpperArm).y - 0.3f);
  EXPECT_LT(At(animator, HumanBodyBones::LeftHand).x, 0);
  EXPECT_GT(At(animator, HumanBodyBones::RightHand).x, 0);
  EXPECT_GT(At(animator, HumanBodyBones::Hips).y, 0.7f);

  // Sitting: hips near the ground, feet in front of them and not below the ground.
  hub->mode = CharacterMode::SittingMode;
  // The hub's field and the argument change together, so both sources of the mode agree while the
  // new clips take effect.
  motion->UpdateOverrideController(CharacterMode::SittingMode);
  engine::PlayerLoop::Step(20, 0.05f);
  // Copied once so that both feet are measured against the same hips. Positive z counts as forward
  // here.
  const engine::Vector3 hips = At(animator, HumanBodyBones::Hips);
  EXPECT_LT(hips.y, 0.2f);
  for (auto foot : {HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot}) {
    EXPECT_GT(At(animator, foot).z, hips.z + 0.4f);
    EXPECT_GT(At(animator, foot).y, -0.05f);
  }

  // A queued reaction clip plays in the action state and hands back to idle.
  motion->StartAnimation(data.reactionClips[0]);
  // The clip is longer than 5 s, as the next test requires of every reaction, so it must still run
  // after 0.5 s. With the 130 further steps 7 s have passed, which leaves time to return to idle.
  engine::PlayerLoop::Step(10, 0.05f);
  EXPECT_FALSE(motion->isIdle());
  engine::PlayerLoop::Step(130, 0.05f);
  EXPECT_TRUE(motion->isIdle());
}

TEST_F(SceneDataFixture, ReactionsLastPastTheirGestureAndEachHasSavedPoses) {
  auto data = CharacterSceneData::Build(HumanoidBonePaths::BuiltInAvatar(), nullptr, true);
  // Sitting reactions, standing reactions and saved pose lists must have equal lengths, so that
  // one index is valid in all three.
  ASSERT_EQ(data.reactionClips.size(), data.bipedIKTransformLists.size());
  ASSERT_EQ(data.reactionClipsForStanding.size(), data.bipedIKTransformLists.size());
  for (const auto& c : data.reactionClips) EXPECT_GT(c->length(), 5.0f);
  for (const auto& list : data.bipedIKTransformLists) {
    int set = 0;
    // The dictionary may hold bones without a transform, so empty entries are skipped and only
    // filled ones count toward the minimum of two.
    for (const auto& [bone, t] : list->IKTransformDictionary())
      if (t) {
        ++set;
        // LastBone marks the end of the enum and is no real bone, so a pose anchored to it would
        // have no parent to follow.
        EXPECT_NE(t->parentBone(), HumanBodyBones::LastBone);
      }
    EXPECT_GE(set, 2);
  }
  ASSERT_EQ(data.manpuTemplates.size(), 2u);
  EXPECT_EQ(data.manpuTemplates[0]->name(), "ManpuHeart");
  EXPECT_EQ(data.manpuTemplates[1]->name(), "ManpuKiraKira");
  for (const auto& t : data.manpuTemplates) {
    // Templates stay inactive; they are there to be copied, not shown.
    EXPECT_FALSE(t->activeSelf());
    EXPECT_NE(t->GetComponent<engine::Animation>(), nullptr);
  }
  // A name with no template gives null instead of an empty object.
  EXPECT_EQ(CharacterSceneData::BuildEffectTemplate("ManpuStar"), nullptr);
}

// Clips keyed from a loaded model's own bones follow its rest rotations.
TEST_F(SceneDataFixture, PathsFromAnAnimatorMatchTheModel) {
  engine::GameObject* model = motiontest::MakeAvatar();
  auto* animator = model->GetComponent<engine::Animator>();
  const HumanoidBonePaths paths = HumanoidBonePaths::FromAnimator(*animator);
  for (auto b : {HumanBodyBones::Hips, HumanBodyBones::Head, HumanBodyBones::RightHand}) {
    ASSERT_TRUE(paths.Has(b));
    // The two checks together fix the path format: it equals the built-in table's entry, and it is
    // relative to the model, so Find reaches the very transform the animator uses.
    EXPECT_EQ(paths[b].path, HumanoidBonePaths::BuiltInAvatar()[b].path);
    EXPECT_EQ(model->transform()->Find(paths[b].path), animator->GetBoneTransform(b));
  }
  // The avatar was built without a jaw, so reading it back must report the bone as absent rather
  // than invent a path.
  EXPECT_FALSE(paths.Has(HumanBodyBones::Jaw));
}

}  // namespace
