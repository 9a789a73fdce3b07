/*
 * Checks that an arm gesture given as timed keys moves the IK targets and fades the solver's
 * weights as the clip's timer says. The fixture builds a humanoid with a full-body IK, a gesture
 * component bound to it and a timer set by hand; a test picks phase and time, calls PostLookAt and
 * reads the result. StartArmAnimation takes its key lists in the order left hand, left arm bend,
 * right hand, right arm bend, then the timer. The last test lets the solver call PostLookAt itself
 * and looks at the hand bone instead of the target.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BodyFixture.h"
#include "engine/ik/BipedReferences.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/character/body/MinimumJark.h"

using namespace quillora;

namespace body_test {
namespace {

using Keys = BipedIKAnimation::Keys;

TEST(MinimumJarkTest, CurveAndBlends) {
  struct Row {
    float s, mj;
  };
  // The value at 0.25 is that of 10s^3 - 15s^4 + 6s^5: 0.15625 - 0.05859375 + 0.005859375 =
  // 0.103515625. A straight line would give 0.25, so this row tells the two apart, which 0, 0.5
  // and 1 cannot.
  for (Row r : {Row{0, 0}, Row{0.5f, 0.5f}, Row{1, 1}, Row{0.25f, 0.103515625f}}) {
    EXPECT_NEAR(MinimumJark::MinimumJarkResult(r.s), r.mj, 1e-6f) << r.s;
  }
  // Positions are not clamped (a negative s runs slightly back), rotations are.
  Vector3 a{0, 0, 0}, b{1, 2, 3};
  ExpectNear(MinimumJark::MinimumJarkResult(a, b, 0.5f), {0.5f, 1, 1.5f});
  EXPECT_LT(MinimumJark::MinimumJarkResult(a, b, -0.2f).x, 0.0f);
  Quaternion qa = Quaternion::identity, qb = Quaternion::AngleAxis(90, Vector3::up);
  EXPECT_NEAR(AngleBetween(MinimumJark::MinimumJarkResult(qa, qb, 1.3f), qb), 0, 0.01f);
  EXPECT_NEAR(AngleBetween(MinimumJark::MinimumJarkResult(qa, qb, -0.3f), qa), 0, 0.01f);
  // The linear variant does stop at its end: s = 2 gives b, not 2b.
  ExpectNear(MinimumJark::liner(a, b, 2), b);
  ExpectNear(MinimumJark::MinimumJarkResult2(a, b, b, 0.5f), Vector3());
}

class GestureTest : public SceneTest {
 protected:
  // The solver gets its bone references before the gesture's Initialize binds the targets to it.
  // If detection fails, the ASSERT leaves SetUp early and gtest skips the test body, so the null
  // gesture is not touched.
  void SetUp() override {
    SceneTest::SetUp();
    avatar = std::make_unique<Humanoid>();
    ik = avatar->root->AddComponent<engine::FullBodyBipedIK>();
    engine::BipedReferences refs;
    ASSERT_TRUE(engine::BipedReferences::AutoDetectReferences(refs, avatar->root->transform()));
    ik->SetReferences(refs);
    gesture = avatar->root->AddComponent<BipedIKAnimation>();
    gesture->Initialize();
    timer = std::make_shared<ManualTimer>();
  }
  float HandWeight() const { return ik->solver.leftHandEffector.positionWeight; }

  std::unique_ptr<Humanoid> avatar;
  // Both components sit on avatar->root, so these pointers own nothing and are of no use once a
  // test has destroyed that root.
  engine::FullBodyBipedIK* ik = nullptr;
  BipedIKAnimation* gesture = nullptr;
  std::shared_ptr<ManualTimer> timer;
};

TEST_F(GestureTest, InitializeMakesTopLevelTargetsBoundWithNoWeight) {
  const char* names[] = {"BipedIKAnimation_leftHandIK", "BipedIKAnimation_leftArmBend", "BipedIKAnimation_rightHandIK",
                         "BipedIKAnimation_rightArmBend"};
  Transform* targets[] = {gesture->leftHandIK(), gesture->leftArmBend(), gesture->rightHandIK(),
                          gesture->rightArmBend()};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(targets[i], nullptr);
    EXPECT_EQ(targets[i]->name(), names[i]);
    // Without a parent the targets do not move along with the avatar; a key's parent can still
    // carry them later.
    EXPECT_EQ(targets[i]->parent(), nullptr);
  }
  auto& s = ik->solver;
  EXPECT_EQ(s.leftHandEffector.target.get(), gesture->leftHandIK());
  EXPECT_EQ(s.rightHandEffector.target.get(), gesture->rightHandIK());
  EXPECT_EQ(s.leftArmChain.bendConstraint.bendGoal.get(), gesture->leftArmBend());
  EXPECT_EQ(s.rightArmChain.bendConstraint.bendGoal.get(), gesture->rightArmBend());
  EXPECT_EQ(s.leftHandEffector.positionWeight + s.leftHandEffector.rotationWeight + s.rightHandEffector.positionWeight +
                s.rightHandEffector.rotationWeight + s.leftArmChain.bendConstraint.weight +
                s.rightArmChain.bendConstraint.weight,
            0.0f);
}

TEST_F(GestureTest, TargetsGoWithTheirComponent) {
  // A target set by the scene is kept; the ones the component made go with it.
  auto* other = engine::GameObject::Create("SceneTarget");
  // This component sits on an object without a solver. Its left hand target is set before
  // Initialize, which therefore makes only the three that are missing.
  auto* second = engine::GameObject::Create("Second")->AddComponent<BipedIKAnimation>();
  second->setLeftHandIK(other->transform());
  second->Initialize();
  EXPECT_EQ(second->leftHandIK(), other->transform());

  engine::Object::Destroy(avatar->root);
  engine::PlayerLoop::Step();
  // A null here shows two things: the avatar's own target is gone, and the second component never
  // made one of that name.
  EXPECT_EQ(engine::GameObject::Find("BipedIKAnimation_leftHandIK"), nullptr);
  EXPECT_NE(engine::GameObject::Find("BipedIKAnimation_rightHandIK"), nullptr);  // the second's own
  // Only the component is destroyed, not the object it sits on, and its targets still have to go.
  engine::Object::Destroy(second);
  engine::PlayerLoop::Step();
  EXPECT_EQ(engine::GameObject::Find("BipedIKAnimation_leftHandIK"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("BipedIKAnimation_rightArmBend"), nullptr);
  EXPECT_NE(engine::GameObject::Find("SceneTarget"), nullptr);
}

// Keys A, B, B, A at 0, 0.5, 4.5 and 5 s, followed through a 6 s clip.
TEST_F(GestureTest, FollowsTheClipTimerThroughTheKeys) {
  Transform* chest = avatar->Bone(HumanBodyBones::Chest);
  SerializableTransformKey A;
  A.localPosition = {-0.3f, 0.1f, 0.2f};
  A.localRotation = Quaternion::AngleAxis(20, Vector3::right);
  A.parent = chest;
  // B gets no parent, so its local pose is a world pose, while A's is relative to the chest. The
  // gesture has to blend between the two spaces, which is why the rows below compare world
  // positions.
  SerializableTransformKey B;
  B.localPosition = {-0.2f, 1.6f, 0.4f};
  B.localRotation = Quaternion::AngleAxis(80, Vector3::up);
  Keys keys{A, B.CloneWithTime(0.5f), B.CloneWithTime(4.5f), A.CloneWithTime(5)};
  // The same list drives the left hand and the right arm bend; the two nulls leave the other
  // targets without keys.
  gesture->StartArmAnimation(&keys, nullptr, nullptr, &keys, timer);
  EXPECT_FALSE(gesture->isAnimationFinished());

  Transform* target = gesture->leftHandIK();
  const Vector3 start = target->position();
  struct Row {
    AnimationPhase phase;
    float e;
    float towardB;  // fraction of the way from A to B; -1: not moved
    float weight;   // fades in over the first span and out over the last, on the same minimum-jerk curve
  };
  // At 0.25 s the first span (0 to 0.5) is half done, and the curve gives 0.5 for both path and
  // weight. At 4.75 s the last span (4.5 to 5) is half done: the target is halfway back to A and
  // the weight is 1 - 0.5. The rows share one gesture and run in the order of a real clip.
  const Row rows[] = {
      {AnimationPhase::NotBegin, 0, -1, 0},  // armed: nothing moves
      {AnimationPhase::Began, 0, 0, 0},      // the clip's first frame: on the first key, no weight yet
      {AnimationPhase::Animating, 0.25f, 0.5f, 0.5f},
      {AnimationPhase::Animating, 0.5f, 1, 1},  // exactly on a key
      {AnimationPhase::Animating, 2.5f, 1, 1},  // resting between two equal keys
      {AnimationPhase::Animating, 4.75f, 0.5f, 0.5f},
      {AnimationPhase::Animating, 5, 0, 0},
  };
  for (const Row& r : rows) {
    // PostLookAt is called directly and no frame is stepped, so what is read is the gesture's own
    // output, before any solve.
    timer->Set(r.phase, r.e);
    gesture->PostLookAt();
    SCOPED_TRACE(r.e);
    if (r.towardB < 0) {
      ExpectNear(target->position(), start);
    } else {
      ExpectNear(target->position(), Vector3::LerpUnclamped(A.position(), B.position(), r.towardB));
      EXPECT_NEAR(AngleBetween(target->rotation(), Quaternion::Lerp(A.rotation(), B.rotation(), r.towardB)), 0, 0.05f);
    }
    EXPECT_NEAR(HandWeight(), r.weight, 1e-5f);
    EXPECT_NEAR(ik->solver.rightArmChain.bendConstraint.weight, r.weight, 1e-5f);
    EXPECT_EQ(ik->solver.leftArmChain.bendConstraint.weight, 0.0f);  // no keys for it
  }

  // Past the last key: rests on A under A's parent, with no weight.
  timer->Set(AnimationPhase::Animating, 5.5f);
  gesture->PostLookAt();
  EXPECT_EQ(target->parent(), chest);
  ExpectNear(target->localPosition(), A.localPosition);
  EXPECT_EQ(HandWeight(), 0.0f);
  // Running out of keys at 5 s does not end the gesture. The timer's Finished phase does, as the
  // next step shows.
  EXPECT_FALSE(gesture->isAnimationFinished());

  ik->solver.leftArmChain.bendConstraint.weight = 0.7f;  // even weights of targets without keys drop at the end
  timer->Set(AnimationPhase::Finished, 6);
  gesture->PostLookAt();
  EXPECT_TRUE(gesture->isAnimationFinished());
  EXPECT_EQ(ik->solver.leftArmChain.bendConstraint.weight, 0.0f);
  EXPECT_EQ(ik->solver.rightArmChain.bendConstraint.weight, 0.0f);
}

TEST_F(GestureTest, UnplayableKeysAreLeftOutWithAWarning) {
  SerializableTransformKey k;
  struct Case {
    const char* what;
    Keys keys;
  };
  // A list needs at least two keys with strictly rising times. One key forms no span, and two keys
  // at 0.5 s form a span of zero length, in which no fraction of the way can be computed.
  const Case bad[] = {
      {"one key", Keys{k}},
      {"equal times", Keys{k, k.CloneWithTime(0.5f), k.CloneWithTime(0.5f), k.CloneWithTime(1)}},
      {"descending", Keys{k.CloneWithTime(1), k.CloneWithTime(0.5f)}},
      {"empty", Keys{}},
  };
  const Keys good{k, k.CloneWithTime(1)};
  for (const Case& c : bad) {
    // Clearing the log per case makes the count of 1 below belong to this case alone.
    log.Clear();
    // The good left hand list goes in beside the bad one, to show that dropping one target leaves
    // the others playing.
    gesture->StartArmAnimation(&good, nullptr, &c.keys, nullptr, timer);
    const auto& params = gesture->currentBipedIKAnimationParams();
    EXPECT_EQ(params.count(HumanBodyBones::RightHand), 0u) << c.what;
    EXPECT_EQ(params.count(HumanBodyBones::LeftHand), 1u) << c.what;
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "rightHandIK"), 1u) << c.what;
    // Playing never raises the dropped target.
    timer->Set(AnimationPhase::Began, 0.5f);
    gesture->PostLookAt();
    EXPECT_EQ(ik->solver.rightHandEffector.positionWeight, 0.0f) << c.what;
    EXPECT_NEAR(HandWeight(), 0.5f, 1e-5f) << c.what;  // halfway through its only span, fading in
    // Ends the gesture so that the next case starts from an idle component.
    gesture->FinishArmAnimation();
  }
}

TEST_F(GestureTest, WeightsOnlyForTheFourTargets) {
  // A hand bone stands for the hand effector and sets its position and rotation weight together; a
  // lower arm stands for the bend goal of that arm. Head and LeftUpperArm match no target, and the
  // sum at the end shows that they changed nothing.
  gesture->SetIKWeight(HumanBodyBones::LeftHand, 0.25f);
  gesture->SetIKWeight(HumanBodyBones::RightLowerArm, 0.5f);
  gesture->SetIKWeight(HumanBodyBones::Head, 1);
  gesture->SetIKWeight(HumanBodyBones::LeftUpperArm, 1);
  auto& s = ik->solver;
  EXPECT_EQ(s.leftHandEffector.positionWeight, 0.25f);
  EXPECT_EQ(s.leftHandEffector.rotationWeight, 0.25f);
  EXPECT_EQ(s.rightArmChain.bendConstraint.weight, 0.5f);
  EXPECT_EQ(s.rightHandEffector.positionWeight + s.leftArmChain.bendConstraint.weight + s.bodyEffector.positionWeight,
            0.0f);
}

TEST_F(GestureTest, KeysFromPosesAndSavedTransforms) {
  Transform* chest = avatar->Bone(HumanBodyBones::Chest);
  gesture->leftHandIK()->SetPositionAndRotation({0.4f, 1.2f, 0.3f}, Quaternion::AngleAxis(30, Vector3::forward));
  // Turning the chest makes its local space differ from world space, so a key that stored the
  // world pose as a local one would fail the position check below.
  chest->setRotation(Quaternion::AngleAxis(15, Vector3::up));
  auto params = gesture->GetCurrentBipedIKAnimationParams(chest, 2.0f);
  // One list per target, each with the current pose as a key at the given time.
  ASSERT_EQ(params.size(), 4u);
  const SerializableTransformKey& key = params.at(HumanBodyBones::LeftHand).at(0);
  EXPECT_EQ(key.time, 2.0f);
  EXPECT_EQ(key.parent.get(), chest);
  ExpectNear(key.position(), {0.4f, 1.2f, 0.3f});
  // The key follows its parent.
  chest->setRotation(Quaternion::identity);
  // position() is worked out from the parent's present pose at the time of the call, so turning
  // the chest back moves the key.
  EXPECT_GT(Vector3::Distance(key.position(), {0.4f, 1.2f, 0.3f}), 0.01f);

  SaveIKTransform onBone({0.1f, 0.2f, 0.3f}, Quaternion::identity, Vector3::one, HumanBodyBones::RightHand);
  SerializableTransformKey a(onBone, avatar->animator, 1);
  EXPECT_EQ(a.parent.get(), avatar->Bone(HumanBodyBones::RightHand));
  // LastBone serves as "no bone": the key gets no parent, and its local position is then its world
  // position.
  SaveIKTransform none({0.1f, 0.2f, 0.3f}, Quaternion::identity, Vector3::one, HumanBodyBones::LastBone);
  SerializableTransformKey b(none, avatar->animator, 1);
  EXPECT_EQ(b.parent.get(), nullptr);
  ExpectNear(b.position(), {0.1f, 0.2f, 0.3f});
  // A parent bone the model lacks is carried by its nearest parent.
  SaveIKTransform missing({0, 0, 0}, Quaternion::identity, Vector3::one, HumanBodyBones::UpperChest);
  EXPECT_EQ(SerializableTransformKey(missing, avatar->animator, 1).parent.get(), avatar->Bone(HumanBodyBones::Chest));
}

// Played through the solver's hook, the gesture puts the hand where the keys say.
TEST_F(GestureTest, DrivesTheFullBodySolve) {
  // From here on each Step runs PostLookAt just before the solve, so the targets and weights it
  // sets count in the same frame.
  ik->solver.OnPreUpdate.Add(gesture, &BipedIKAnimation::PostLookAt);
  engine::PlayerLoop::Step();
  Transform* hand = avatar->Bone(HumanBodyBones::LeftHand);
  const Vector3 rest = hand->position();
  // Made without a parent, the key holds the hand's world pose, which is what allows the world
  // offset to be added to localPosition below.
  SerializableTransformKey from(hand, nullptr, 0);
  SerializableTransformKey to = from.CloneWithTime(1);
  to.localPosition = rest + Vector3{0.15f, 0.1f, 0.2f};
  Keys keys{from, to, to.CloneWithTime(3), from.CloneWithTime(4)};
  gesture->StartArmAnimation(&keys, nullptr, nullptr, nullptr, timer);
  timer->Set(AnimationPhase::Began, 0);
  engine::PlayerLoop::Step();
  ExpectNear(hand->position(), rest, 1e-3f);
  // 2 s lies between the equal keys at 1 and 3 s, where the weight is 1, so the solved hand has to
  // be on the target itself.
  timer->Set(AnimationPhase::Animating, 2);
  engine::PlayerLoop::Step();
  ExpectNear(hand->position(), to.localPosition, 1e-3f);
  timer->Set(AnimationPhase::Finished, 4.5f);
  engine::PlayerLoop::Step();
  engine::PlayerLoop::Step();
  ExpectNear(hand->position(), rest, 1e-3f);
}

}  // namespace
}  // namespace body_test
