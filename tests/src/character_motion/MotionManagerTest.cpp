#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "src/character/MotionManager.h"
#include "src/character/scenedata/CharacterSceneData.h"
#include "tests/src/character_motion/MotionTestSupport.h"

using namespace quillora;

namespace {

using engine::AnimationClip;
using engine::AnimationClipPtr;

AnimationClipPtr Clip(const char* name, float length = 2) {
  auto c = AnimationClip::Create(name);
  c->SetCurve("Root", "localPosition.y", engine::AnimationCurve::Linear({0, length}, {0, 0}));
  return c;
}

struct MotionFixture : ::testing::Test {
  void SetUp() override {
    engine::PlayerLoop::Reset();
    // Every uniform draw is ~0.5, so every interval is the mean (21 s) and Range(0, n) gives n / 2.
    engine::Random::SetSource(std::make_shared<motiontest::FixedRandom>(0x80000000u));
    model = motiontest::MakeAvatar();
    hub = engine::GameObject::Create("Hub")->AddComponent<motiontest::FakeModeManager>();
    sitting = std::make_shared<AnimationClipSetting>();
    sitting->characterMode = CharacterMode::SittingMode;
    sitting->initialActionClip = Clip("sitInitial");
    sitting->idleAnimationClip = Clip("sitIdle");
    sitting->actionAnimationClips = {a, b};
    standing = std::make_shared<AnimationClipSetting>();
    standing->characterMode = CharacterMode::StandingMode;
    standing->initialActionClip = Clip("standInitial");
    standing->idleAnimationClip = Clip("standIdle");
  }
  void TearDown() override { engine::Random::SetSource(nullptr); }

  MotionManager* Make(std::vector<AnimationClipSettingPtr> settings) {
    auto* m = model->AddComponent<MotionManager>();
    m->Initialize(engine::Ref<ICharacterModeManager>(hub), CharacterSceneData::BuildAnimatorController(), settings);
    return m;
  }
  AnimationClipPtr Slot(MotionManager* m, const char* name) { return m->overrideController()->GetOverride(name); }
  bool InAction(MotionManager* m) {
    auto* an = m->animator();
    const int h = engine::Animator::StringToHash(MotionManager::actionStateName);
    return an->GetCurrentAnimatorStateInfo(0).fullPathHash == h ||
           (an->IsInTransition(0) && an->GetNextAnimatorStateInfo(0).fullPathHash == h);
  }

  engine::GameObject* model = nullptr;
  motiontest::FakeModeManager* hub = nullptr;
  AnimationClipPtr a = Clip("actionA"), b = Clip("actionB"), c = Clip("actionC");
  AnimationClipSettingPtr sitting, standing;
};

TEST_F(MotionFixture, InitializeSetsUpTheAnimatorForTheCurrentMode) {
  hub->mode = CharacterMode::StandingMode;
  MotionManager* m = Make({sitting, standing});
  EXPECT_EQ(m->animator()->runtimeAnimatorController(), m->overrideController());
  EXPECT_TRUE(m->animator()->applyRootMotion);
  EXPECT_EQ(Slot(m, "GirlSitting"), standing->initialActionClip);
  EXPECT_EQ(Slot(m, "GirlSittingState"), standing->idleAnimationClip);
  EXPECT_FLOAT_EQ(m->nextInterval(), 21.0f);
  EXPECT_TRUE(m->isIdle());

  // A mode change switches the two slots at once.
  m->UpdateOverrideController(CharacterMode::SittingMode);
  EXPECT_EQ(Slot(m, "GirlSitting"), sitting->initialActionClip);
  EXPECT_EQ(Slot(m, "GirlSittingState"), sitting->idleAnimationClip);
}

// Interval = mean + noise * 2 * (u1 + ... + u6 - 3), never below the small positive minimum.
TEST_F(MotionFixture, IntervalTable) {
  MotionManager* m = Make({sitting});
  struct Row {
    uint32_t bits;
    float mean, noise, expected;
  };
  const Row rows[] = {
      {0u, 21, 3, 3},                              // all draws 0
      {0xFFFFFFFFu, 21, 3, 39},                    // all draws 1
      {0x80000000u, 21, 3, 21},                    // the mean
      {0u, 1, 3, MotionManager::minimumInterval},  // would be -17 s
      {0u, 0, 0, MotionManager::minimumInterval},  // would be 0 s
  };
  for (const Row& r : rows) {
    engine::Random::SetSource(std::make_shared<motiontest::FixedRandom>(r.bits));
    m->meanInterval = r.mean;
    m->intervalNoise = r.noise;
    EXPECT_NEAR(m->getNextInterval(), r.expected, 1e-4f) << r.bits << " " << r.mean;
  }
}

// One frame of the given length from a fresh start (intervals of 21 s, two action clips).
TEST_F(MotionFixture, SchedulingTimingTable) {
  struct Row {
    float frame;
    float elapsedAfter;
    bool started;
  };
  const Row rows[] = {
      {10, 10, false},
      {21, 21, false},  // the interval must be exceeded
      {22, 1, true},
      {100, 16, true},  // four intervals used up in one frame, one clip only
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.frame);
    SetUp();
    MotionManager* m = Make({sitting});
    engine::PlayerLoop::Step(1, r.frame);
    EXPECT_NEAR(m->elapsedTime(), r.elapsedAfter, 1e-3f);
    EXPECT_EQ(m->queuedClip(), nullptr);
    EXPECT_EQ(Slot(m, "IdleMotion"), r.started ? b : nullptr);  // Range(0, 2) gives index 1 here
    EXPECT_EQ(InAction(m), r.started);
  }
}

TEST_F(MotionFixture, QueuedClipWaitsForTheActionStateToEnd) {
  MotionManager* m = Make({sitting});
  m->StartAnimation(a);
  m->StartAnimation(c);  // ignored: a waits
  engine::PlayerLoop::Step(1, 0.1f);
  EXPECT_EQ(Slot(m, "IdleMotion"), a);
  engine::PlayerLoop::Step(20, 0.05f);  // 1 s: the action plays
  ASSERT_TRUE(InAction(m));
  m->StartAnimation(c);
  engine::PlayerLoop::Step(1, 0.05f);
  EXPECT_EQ(m->queuedClip(), c);
  EXPECT_EQ(Slot(m, "IdleMotion"), a);
  // a lasts 2 s and hands back to idle near its end; c starts on the first frame out of the action state.
  for (int i = 0; i < 60 && m->queuedClip(); ++i) engine::PlayerLoop::Step(1, 0.05f);
  EXPECT_EQ(m->queuedClip(), nullptr);
  EXPECT_EQ(Slot(m, "IdleMotion"), c);
}

TEST_F(MotionFixture, EmptyActionListGathersNoTimeButPlaysQueuedClips) {
  sitting->actionAnimationClips.clear();
  MotionManager* m = Make({sitting});
  engine::PlayerLoop::Step(1, 50);
  EXPECT_EQ(m->elapsedTime(), 0);
  EXPECT_FALSE(InAction(m));
  m->StartAnimation(c);
  engine::PlayerLoop::Step(1, 0.1f);
  EXPECT_EQ(Slot(m, "IdleMotion"), c);
  EXPECT_TRUE(InAction(m));
}

TEST_F(MotionFixture, ExternalAnimationModeFreezesScheduling) {
  MotionManager* m = Make({sitting});
  engine::PlayerLoop::Step(1, 5);
  hub->external = true;
  m->StartAnimation(c);
  engine::PlayerLoop::Step(1, 100);
  EXPECT_FLOAT_EQ(m->elapsedTime(), 5);
  EXPECT_EQ(m->queuedClip(), c);
  hub->external = false;
  engine::PlayerLoop::Step(1, 1);
  EXPECT_FLOAT_EQ(m->elapsedTime(), 6);
  EXPECT_EQ(Slot(m, "IdleMotion"), c);
}

// A mode without a clip setting has no action clips (warned once), and a null clip never reaches a slot.
TEST_F(MotionFixture, MissingSettingAndNullClips) {
  engine::LogCapture log;
  sitting->idleAnimationClip = nullptr;
  sitting->actionAnimationClips = {nullptr};
  MotionManager* m = Make({sitting});
  EXPECT_EQ(Slot(m, "GirlSitting"), sitting->initialActionClip);
  EXPECT_EQ(Slot(m, "GirlSittingState"), nullptr);
  m->StartAnimation(nullptr);
  EXPECT_EQ(m->queuedClip(), nullptr);
  engine::PlayerLoop::Step(1, 30);  // the drawn clip is null: nothing queued
  EXPECT_EQ(m->queuedClip(), nullptr);
  EXPECT_EQ(Slot(m, "IdleMotion"), nullptr);

  hub->mode = CharacterMode::StandingMode;
  log.Clear();
  engine::PlayerLoop::Step(5, 10);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no clip setting"), 1u);
  EXPECT_NEAR(m->elapsedTime(), 9, 1e-3f);  // unchanged since the sitting frame (30 - 21)
  m->StartAnimation(c);
  engine::PlayerLoop::Step(1, 0.1f);
  EXPECT_EQ(Slot(m, "IdleMotion"), c);
}

}  // namespace
