/*
 * Tests the timer that follows one clip on an Animator, and the controller that poses effect
 * objects from such a timer. The timer tests drive a small state machine frame by frame and read
 * phase and elapsed time after a Tick. The effect tests never tick their timer: they select an
 * effect with SetHartAnimation, set phase and time by hand and call Apply. Initialize must run
 * before that, as it creates the instances that the selection looks up.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "src/character/AnimationTimerByAnimation.h"
#include "src/character/ManpuAnimationController.h"
#include "src/character/ManpuResources.h"
#include "src/character/MotionManager.h"
#include "src/character/scenedata/CharacterSceneData.h"
#include "tests/src/character_motion/MotionTestSupport.h"

using namespace quillora;

namespace {

using engine::AnimationClip;

// Idle plays other and Play plays clip, the one the timer watches. The Go trigger blends into Play
// over 0.2 s, which at 0.1 s a frame leaves the transition visible for a frame; Play then returns
// to Idle by itself at the end of the clip.
struct TimerFixture : ::testing::Test {
  void SetUp() override {
    engine::PlayerLoop::Reset();
    model = motiontest::MakeAvatar();
    animator = model->GetComponent<engine::Animator>();
    auto controller = engine::AnimatorController::Create();
    controller->AddParameter("Go", engine::AnimatorControllerParameterType::Trigger);
    const int layer = controller->AddLayer("Base Layer");
    clip = AnimationClip::Create("reaction");
    // The flat curve moves nothing and only gives the clip its length of 1 s.
    clip->SetCurve("Root", "localPosition.y", engine::AnimationCurve::Linear({0, 1}, {0, 0}));
    other = AnimationClip::Create("other");
    other->SetCurve("Root", "localPosition.y", engine::AnimationCurve::Linear({0, 1}, {0, 0}));
    const int idle = controller->AddState(layer, "Idle", other);
    const int play = controller->AddState(layer, "Play", clip);
    auto& go = controller->AddTransition(layer, idle, play);
    go.AddCondition(engine::AnimatorConditionMode::If, 0, "Go");
    go.duration = 0.2f;
    auto& back = controller->AddTransition(layer, play, idle);
    back.hasExitTime = true;
    back.exitTime = 1;
    back.duration = 0;
    animator->setRuntimeAnimatorController(controller);
    timer = std::make_shared<AnimationTimerByAnimation>(animator, clip, 0);
  }
  // The engine steps before the timer ticks, so the timer reads the Animator state of the same
  // frame.
  void Frame(float dt = 0.1f) {
    engine::PlayerLoop::Step(1, dt);
    timer->Tick();
  }
  engine::GameObject* model = nullptr;
  engine::Animator* animator = nullptr;
  engine::AnimationClipPtr clip, other;
  std::shared_ptr<AnimationTimerByAnimation> timer;
};

// Began for one frame (already while the clip is only a transition's target), Animating while it plays,
// Finished for one frame with the last length, then NotBegin.
TEST_F(TimerFixture, PhaseSequence) {
  Frame();
  EXPECT_EQ(timer->phase(), AnimationPhase::NotBegin);
  animator->SetTrigger("Go");
  Frame();
  ASSERT_TRUE(animator->IsInTransition(0));
  EXPECT_EQ(timer->phase(), AnimationPhase::Began);
  Frame();
  EXPECT_EQ(timer->phase(), AnimationPhase::Animating);
  const float before = timer->elapsedTime();
  Frame();
  EXPECT_GT(timer->elapsedTime(), before);
  // Play needs about ten frames for its 1 s; the limit of 30 ends the loop if it never leaves. The
  // loop stops on the very frame Play is left, since Finished lasts just that one frame.
  for (int i = 0; i < 30 && animator->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Play"); ++i) Frame();
  EXPECT_EQ(timer->phase(), AnimationPhase::Finished);
  EXPECT_FLOAT_EQ(timer->elapsedTime(), timer->animationLength());
  Frame();
  EXPECT_EQ(timer->phase(), AnimationPhase::NotBegin);
  EXPECT_EQ(timer->elapsedTime(), 0);
}

TEST_F(TimerFixture, InactiveAvatarKeepsPhaseAndTimeAndResetForgetsThem) {
  animator->SetTrigger("Go");
  Frame();
  // The second frame takes the phase past Began to Animating, the phase that must survive
  // deactivation.
  Frame();
  const float t = timer->elapsedTime();
  model->SetActive(false);
  timer->Tick();
  EXPECT_EQ(timer->phase(), AnimationPhase::Animating);
  EXPECT_EQ(timer->elapsedTime(), t);
  timer->Reset(other);
  EXPECT_EQ(timer->phase(), AnimationPhase::NotBegin);
  EXPECT_EQ(timer->elapsedTime(), 0);
  EXPECT_EQ(timer->clip(), other);
}

TEST_F(TimerFixture, LoopingStatePassesTheClipLength) {
  timer->Reset(other);  // the idle state's clip, looping, 1 s
  other->setLooping(true);
  // Sixteen frames of 0.1 s make 1.6 s, so a time that wrapped at each loop would be about 0.6 and
  // fail.
  for (int i = 0; i < 16; ++i) Frame();
  EXPECT_GT(timer->elapsedTime(), 1.0f);
}

// Initialize is left to the tests, since one of them changes the template list first and the
// controller takes its templates from there.
struct ManpuFixture : ::testing::Test {
  void SetUp() override {
    engine::PlayerLoop::Reset();
    model = motiontest::MakeAvatar();
    resources = engine::GameObject::Create("Resources")->AddComponent<ManpuResources>();
    heart = CharacterSceneData::BuildEffectTemplate("ManpuHeart");
    kira = CharacterSceneData::BuildEffectTemplate("ManpuKiraKira");
    resources->manpuTemplates = {heart, kira};
    controller = model->AddComponent<ManpuAnimationController>();
  }
  engine::GameObject* model = nullptr;
  ManpuResources* resources = nullptr;
  engine::GameObject *heart = nullptr, *kira = nullptr;
  ManpuAnimationController* controller = nullptr;
};

TEST_F(ManpuFixture, InstancesSitOnTheHeadOnceAtTheTemplateOffset) {
  controller->Initialize(resources);
  controller->Initialize(resources);  // nothing more
  ASSERT_EQ(controller->manpuDic().size(), 2u);
  engine::Transform* head = model->GetComponent<engine::Animator>()->GetBoneTransform(engine::HumanBodyBones::Head);
  for (auto* templ : {heart, kira}) {
    engine::GameObject* inst = controller->GetInstance(templ);
    ASSERT_NE(inst, nullptr);
    // The offset is local to the head bone, so the effect follows the head.
    EXPECT_EQ(inst->transform()->parent(), head);
    EXPECT_EQ(inst->transform()->localPosition(), templ->transform()->localPosition());
    EXPECT_TRUE(inst->activeInHierarchy());
  }
}

TEST_F(ManpuFixture, MissingOrUnknownTemplatesAreSkippedAndLogged) {
  engine::LogCapture log;
  resources->manpuTemplates = {kira};
  controller->Initialize(resources);
  EXPECT_EQ(controller->manpuDic().size(), 1u);
  // The absent heart costs one error and does not stop the kira instance from being made.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "ManpuHeart"), 1u);

  // Null animator and clip are enough because this timer is never ticked; it starts in NotBegin.
  auto timer = std::make_shared<AnimationTimerByAnimation>(nullptr, nullptr, 0);
  controller->SetHartAnimation(kira, timer);
  ASSERT_NE(controller->controller(), nullptr);
  controller->SetHartAnimation(heart, timer);  // no instance: selection stays
  controller->SetHartAnimation(nullptr, timer);
  EXPECT_EQ(controller->controller()->gameObject(), controller->GetInstance(kira));
  // One error each for the heart and the null template; selecting kira logs none.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "no effect instance"), 2u);
  controller->Apply();  // timer NotBegin: nothing happens, nothing breaks
}

// The selected effect is posed at the timer's time and does not run on by itself.
TEST_F(ManpuFixture, ApplyPosesTheEffectAtTheTimersTime) {
  controller->Initialize(resources);
  auto timer = std::make_shared<AnimationTimerByAnimation>(nullptr, nullptr, 0);
  controller->SetHartAnimation(heart, timer);
  engine::Transform* shape = controller->GetInstance(heart)->transform()->Find("Heart");
  ASSERT_NE(shape, nullptr);
  controller->Apply();
  EXPECT_EQ(shape->localScale().x, 0);  // NotBegin: template pose (hidden)
  timer->setPhase(AnimationPhase::Animating);
  timer->setElapsedTime(1.0f);
  controller->Apply();
  EXPECT_NEAR(shape->localScale().x, 1.0f, 0.05f);
  auto* animation = controller->GetInstance(heart)->GetComponent<engine::Animation>();
  // With its states disabled the Animation component does not advance the effect, so the 3 s
  // stepped below without an Apply leave the pose alone.
  for (int i = 0; i < animation->stateCount(); ++i) EXPECT_FALSE(animation->stateAt(i)->enabled);
  engine::PlayerLoop::Step(30, 0.1f);
  EXPECT_NEAR(shape->localScale().x, 1.0f, 0.05f);  // stays where it was posed
}

}  // namespace
