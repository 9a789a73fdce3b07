/*
 * Checks how long a camera must look at a character's face before a reaction starts, and what
 * delays, resets or cancels that count. The timing tests turn the camera with Look and step frames
 * through Run, which notes the clock whenever a reaction has just begun, then compare the noted
 * times and the camera's fields. The last test stands outside the fixture and checks which saved
 * IK poses a gesture can place. PlayerLoop is shared by the whole process, so each test resets it
 * at both ends.
 */
#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "src/character/MotionManager.h"
#include "src/character/hub/AttractiveCamera.h"
#include "src/character/hub/ReactionGesture.h"
#include "src/character/scenedata/CharacterSceneData.h"
#include "tests/engine/anim/AnimFixture.h"

using namespace quillora;

using engine::GameObject;
using engine::HumanBodyBones;
using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float kDt = 0.125f;  // exact in binary, so 40 frames are 5 s on the dot

engine::AnimationClipPtr Clip(const char* name, float length, bool loop) {
  auto c = engine::AnimationClip::Create(name);
  c->setLength(length);
  c->setLooping(loop);
  return c;
}

// A humanoid with a clip scheduler in its idle state, and the camera 1 m in front of its eyes.
class AttractiveCameraTest : public ::testing::Test {
 protected:
  // TimingTable also calls this for each row on the same fixture object, so the clock and the
  // recorded times are cleared here and not left to their initialisers.
  void SetUp() override {
    engine::PlayerLoop::Reset();
    clock = 0;
    reactions.clear();
    model = animtest::MakeHumanoid("Model");
    animator = model.root->AddComponent<engine::Animator>();
    animator->setAvatar(model.avatar);
    auto setting = std::make_shared<AnimationClipSetting>();
    setting->initialActionClip = Clip("initial", 1, false);
    setting->idleAnimationClip = Clip("idle", 1, true);
    motion = model.root->AddComponent<MotionManager>();
    motion->Initialize(nullptr, CharacterSceneData::BuildAnimatorController(), {setting});

    cameraObject = GameObject::Create("AR Camera");
    // Needs the humanoid built above, since the eye bones give the position. From 1 m down the -Z
    // side, an unrotated camera looks straight at the eyes.
    cameraObject->transform()->setPosition(EyesMid() + Vector3(0, 0, -1));
    // The lists hold one entry each, so 0 is the only valid reaction index.
    camera = cameraObject->AddComponentWith<AttractiveCamera>([&](AttractiveCamera& c) {
      c.clips = {reaction};
      c.clipsForStanding = {reaction};
      c.bipedIKTransformLists = {std::make_shared<BipedIKTransformList>()};
      c.manpus = {GameObject::Create("ManpuHeart")};
    });
    camera->Initialize(model.root, animator, motion, nullptr);
  }
  void TearDown() override { engine::PlayerLoop::Reset(); }

  Vector3 EyesMid() const {
    return (model.Get(HumanBodyBones::LeftEye)->position() + model.Get(HumanBodyBones::RightEye)->position()) * 0.5f;
  }
  void Look(bool atFace) {
    // Identity looks along +Z into the face; a 30 degree yaw turns the view well off it without
    // moving the camera.
    cameraObject->transform()->setRotation(atFace ? Quaternion::identity : Quaternion::Euler(0, 30, 0));
  }
  // Runs `seconds` of frames and records the times at which a reaction started.
  void Run(float seconds, bool atFace) {
    Look(atFace);
    // Adding a half rounds to the nearest frame: 4.875 s gives 39 frames and kDt gives exactly
    // one.
    const int frames = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < frames; ++i) {
      engine::PlayerLoop::Step(1, kDt);
      clock += kDt;
      // The duration sits at this exact value only at the end of the frame that started a
      // reaction, because further looking moves it on. Comparing floats for equality works since
      // the value is assigned, not summed.
      if (camera->lookAtDuration == AttractiveCamera::lookAtDurationAfterReaction) reactions.push_back(clock);
    }
  }

  animtest::Humanoid model;
  engine::Animator* animator = nullptr;
  MotionManager* motion = nullptr;
  GameObject* cameraObject = nullptr;
  AttractiveCamera* camera = nullptr;
  engine::AnimationClipPtr reaction = Clip("reaction", 1, false);
  float clock = 0;
  std::vector<float> reactions;
};

struct LookSegment {
  float seconds;
  bool atFace;
};
struct TimingCase {
  const char* name;
  std::vector<LookSegment> segments;
  std::vector<float> reactionTimes;
};

TEST_F(AttractiveCameraTest, TimingTable) {
  const TimingCase cases[] = {
      {"five seconds of looking, then eight more for the next", {{14, true}}, {5.0f, 13.0f}},
      {"looking away for one frame starts the count over", {{4.875f, true}, {kDt, false}, {6, true}}, {10.0f}},
      {"never looking", {{10, false}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once. Every row needs a new scene, or the looking time
    // gathered by the previous row would count towards this one.
    TearDown();
    SetUp();
    // In the second row, 39 frames of looking and one away bring the clock to 5 s with the count
    // at zero, so the reaction falls at 5 + 5 = 10 s.
    for (const auto& s : c.segments) Run(s.seconds, s.atFace);
    ASSERT_EQ(reactions.size(), c.reactionTimes.size());
    for (size_t i = 0; i < reactions.size(); ++i) EXPECT_NEAR(reactions[i], c.reactionTimes[i], 1e-4f);
  }
}

TEST_F(AttractiveCameraTest, AReactionStartsTheClipAndArmsTheTimer) {
  Run(5, true);
  ASSERT_EQ(reactions.size(), 1u);
  ASSERT_TRUE(camera->animationTimer);
  EXPECT_EQ(camera->animationTimer->clip(), reaction);
  // The clip reaches layer 0 and the timer follows it.
  Run(0.25f, true);
  EXPECT_NE(camera->animationTimer->phase(), AnimationPhase::NotBegin);
  EXPECT_GT(camera->animationTimer->elapsedTime(), 0.0f);
}

// Five seconds of looking are complete while the 7 s action still plays. The reaction is held
// back, not lost: it comes within half a second of the action's end, without another five seconds
// of looking.
TEST_F(AttractiveCameraTest, NoReactionUntilTheCharacterIdles) {
  motion->StartAnimation(Clip("long action", 7, false));
  Run(9, true);
  ASSERT_EQ(reactions.size(), 1u);
  EXPECT_GT(reactions[0], 7.0f);
  EXPECT_LT(reactions[0], 7.5f);
}

// Looking continues for 3 s past the moment the reaction was due, so a warning repeated on every
// frame would be counted here.
TEST_F(AttractiveCameraTest, AnIndexOutsideTheListsSkipsTheReactionWithOneWarning) {
  engine::LogCapture log;
  camera->animationIndex = 3;
  Run(8, true);
  EXPECT_TRUE(reactions.empty());
  EXPECT_TRUE(motion->isIdle());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "reaction 3"), 1u);
}

TEST_F(AttractiveCameraTest, FacePointAndDegenerateViews) {
  Look(true);
  EXPECT_TRUE(camera->IsPlayerLookAtModelFace());

  // Without eyes the face is 0.1 above the head in the head's space.
  camera->leftEyeTrans = nullptr;
  // Clearing one eye is enough to select the fallback. The offset goes through the head's
  // transform, so it follows the head's rotation and scale.
  const Vector3 headPoint = model.Get(HumanBodyBones::Head)->TransformPoint(Vector3(0, 0.1f, 0));
  cameraObject->transform()->setPosition(headPoint + Vector3(0, 0, -0.3f));
  EXPECT_TRUE(camera->IsPlayerLookAtModelFace());
  cameraObject->transform()->setPosition(headPoint + Vector3(0, 0.06f, -0.3f));  // ~11° below the view
  EXPECT_FALSE(camera->IsPlayerLookAtModelFace());

  // The camera on the face point itself is not looking.
  cameraObject->transform()->setPosition(headPoint);
  // There is no direction from the camera to a point at its own position, so the answer must be
  // false and not depend on a zero-length vector.
  EXPECT_FALSE(camera->IsPlayerLookAtModelFace());
}

// The 3 s before the release and the 6 s after it would pass the five-second mark either together
// or alone, so silence proves that the camera is unbound and not merely restarted.
TEST_F(AttractiveCameraTest, UnsetTargetUnbindsAndResets) {
  Run(3, true);
  camera->UnsetTarget();
  EXPECT_FALSE(camera->isInitialized);
  EXPECT_FLOAT_EQ(camera->lookAtDuration, 0.0f);
  EXPECT_FALSE(camera->modelRoot);
  Run(6, true);
  EXPECT_TRUE(reactions.empty());
}

TEST(ReactionGestureTest, SavedPosesWithoutAParentBoneAreLeftOutAndMissingOnesFallBack) {
  engine::PlayerLoop::Reset();
  auto h = animtest::MakeHumanoid("Model");
  auto* animator = h.root->AddComponent<engine::Animator>();
  animator->setAvatar(h.avatar);
  // LastBone stands for no parent bone, so this pose has nothing to be placed against.
  auto orphan = std::make_shared<SaveIKTransform>(Vector3(0, 0, 0.1f), Quaternion::identity, Vector3(1, 1, 1),
                                                  HumanBodyBones::LastBone);
  auto missingBone = std::make_shared<SaveIKTransform>(Vector3(), Quaternion::identity, Vector3(1, 1, 1),
                                                       HumanBodyBones::Jaw);  // the fixture has no jaw
  auto placed = std::make_shared<SaveIKTransform>(Vector3(0, 0.1f, 0), Quaternion::identity, Vector3(1, 1, 1),
                                                  HumanBodyBones::RightLowerArm);
  // The argument's position decides which bone a pose drives: the second is the left lower arm,
  // the third the right hand. Of the four, the orphan and the null are dropped and the other two
  // keep their order.
  BipedIKTransformList list(orphan, missingBone, placed, nullptr);
  const auto entries = ReactionGesture::PlaceableEntries(list, animator);
  // A missing optional parent bone is carried by the nearest one the model has (the jaw's by the head).
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].bone, HumanBodyBones::LeftLowerArm);
  EXPECT_EQ(entries[0].parent, h.Get(HumanBodyBones::Head));
  EXPECT_EQ(entries[1].bone, HumanBodyBones::RightHand);
  EXPECT_EQ(entries[1].parent, h.Get(HumanBodyBones::RightLowerArm));
  engine::PlayerLoop::Reset();
}

}  // namespace
