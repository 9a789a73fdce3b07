#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "BodyFixture.h"
#include "engine/core/Random.h"
#include "engine/vrm/VRMLookAt.h"
#include "src/character/body/CharacterLookAtController.h"
#include "src/character/body/ConstraintLookAtIK.h"

using namespace quillora;

namespace body_test {
namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class GazeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    avatar = std::make_unique<Humanoid>();
    eyes = avatar->root->AddComponent<engine::vrm::VRMLookAtHead>();
    target = engine::GameObject::Create("Camera")->transform();
    head = avatar->Bone(HumanBodyBones::Head);
    target->setPosition(head->position() + Vector3{2, 0, 0});  // to the character's right
    gaze = avatar->root->AddComponent<CharacterLookAtController>();
    gaze->Initalize(target, avatar->animator);
    // As the action order wires it: the target update runs before the look-at solve.
    gaze->lookAtIK()->solver.OnPreUpdate.Add(gaze, &CharacterLookAtController::UpdateIKTarget);
  }
  Vector3 WeightedDirection() const { return gaze->weightedLookAtTarget()->position() - head->position(); }

  std::unique_ptr<Humanoid> avatar;
  engine::vrm::VRMLookAtHead* eyes = nullptr;
  Transform* target = nullptr;
  Transform* head = nullptr;
  CharacterLookAtController* gaze = nullptr;
};

TEST_F(GazeTest, InitalizeWiresSolverAndEyes) {
  auto* ik = avatar->root->GetComponent<ConstraintLookAtIK>();
  ASSERT_EQ(ik, gaze->lookAtIK());
  auto& s = ik->solver;
  ASSERT_EQ(s.spine.size(), 2u);  // the avatar has no upper chest
  EXPECT_EQ(s.spine[0].transform.get(), avatar->Bone(HumanBodyBones::Spine));
  EXPECT_EQ(s.spine[1].transform.get(), avatar->Bone(HumanBodyBones::Chest));
  EXPECT_EQ(s.head.transform.get(), head);
  EXPECT_TRUE(s.eyes.empty());
  EXPECT_EQ(s.target.get(), target);
  EXPECT_FLOAT_EQ(s.headWeight, 0.8f);
  EXPECT_FLOAT_EQ(s.bodyWeight, 0);
  EXPECT_FLOAT_EQ(s.eyesWeight, 0);
  EXPECT_FLOAT_EQ(s.clampWeight, 0.75f);
  EXPECT_EQ(eyes->UpdateType, engine::vrm::UpdateType::None);
  EXPECT_EQ(eyes->Target.get(), CharacterLookAtController::GetWeightedLookAtTarget());
  // The shared target jumps to a new target at once; a second Initalize adds no second solver.
  Transform* other = engine::GameObject::Create("Item")->transform();
  other->setPosition({0, 0.5f, 3});
  gaze->Initalize(other, avatar->animator);
  ExpectNear(gaze->weightedLookAtTarget()->position(), {0, 0.5f, 3});
  EXPECT_EQ(avatar->root->GetComponents<ConstraintLookAtIK>().size(), 1u);
  EXPECT_EQ(ik->solver.target.get(), other);
}

TEST_F(GazeTest, InterestSetsWeightsAndWeightedTarget) {
  gaze->setIsEyeDartEnabled(false);
  struct Row {
    float w, body, headW;
    Vector3 dir;  // expected weighted-target direction from the head
  };
  const float h = std::sqrt(0.5f);
  const Row rows[] = {
      {1.8f, 0, 0.8f, {1, 0, 0}},
      {2.5f, 0.5f, 1, {1, 0, 0}},
      {0.5f, 0, 0, {h, 0, h}},  // halfway from world forward toward the target
      {-1, 0, 0, {0, 0, 1}},
  };
  for (const Row& r : rows) {
    gaze->setInterestLevel(r.w);
    gaze->UpdateIKTarget();
    SCOPED_TRACE(r.w);
    EXPECT_FLOAT_EQ(gaze->lookAtIK()->solver.bodyWeight, r.body);
    EXPECT_FLOAT_EQ(gaze->lookAtIK()->solver.headWeight, r.headW);
    ExpectNear(WeightedDirection(), r.dir);
  }
  // interestWeight scales the level.
  gaze->setInterestLevel(5);
  gaze->interestWeight = 0.5f;
  gaze->UpdateIKTarget();
  EXPECT_FLOAT_EQ(gaze->lookAtIK()->solver.bodyWeight, 0.5f);
}

TEST_F(GazeTest, DefaultInterestTurnsTheHeadAlone) {
  gaze->setIsEyeDartEnabled(false);
  Transform* spine = avatar->Bone(HumanBodyBones::Spine);
  Transform* chest = avatar->Bone(HumanBodyBones::Chest);
  engine::PlayerLoop::Step(3);
  EXPECT_NEAR(AngleBetween(spine->rotation(), Quaternion::identity), 0, 1e-3f);
  EXPECT_NEAR(AngleBetween(chest->rotation(), Quaternion::identity), 0, 1e-3f);
  // Weight 0.8 of a 90 degree turn.
  EXPECT_NEAR(Vector3::Angle(head->forward(), Vector3::forward), 72, 0.5f);
  EXPECT_NEAR(head->forward().y, 0, 1e-4f);
}

// A new target while the head is turned: the head still knows where its forward is.
TEST_F(GazeTest, RetargetingKeepsTheHeadsRest) {
  gaze->setIsEyeDartEnabled(false);
  engine::PlayerLoop::Step(3);
  ASSERT_GT(Vector3::Angle(head->forward(), Vector3::forward), 60);
  Transform* ahead = engine::GameObject::Create("Ahead")->transform();
  ahead->setPosition(head->position() + Vector3{0, 0, 3});
  gaze->Initalize(ahead, avatar->animator);
  engine::PlayerLoop::Step(3);
  EXPECT_NEAR(Vector3::Angle(head->forward(), Vector3::forward), 0, 0.5f);
}

TEST_F(GazeTest, SpineTurnsOnlyAboutTheVertical) {
  gaze->setIsEyeDartEnabled(false);
  gaze->setInterestLevel(3);
  Transform* spine = avatar->Bone(HumanBodyBones::Spine);
  Transform* chest = avatar->Bone(HumanBodyBones::Chest);
  target->setPosition(chest->position() + Vector3{1, 1.5f, 1});
  engine::PlayerLoop::Step(2);
  EXPECT_GT(AngleBetween(chest->rotation(), Quaternion::identity), 10);
  ExpectNear(spine->up(), Vector3::up, 1e-3f);
  ExpectNear(chest->up(), Vector3::up, 1e-3f);
  EXPECT_NEAR(Vector3::Angle(chest->forward(), Vector3{1, 0, 1}), 0, 1);

  // Straight above: no horizontal direction, the spine stays; the head gets a finite turn.
  target->setPosition(chest->position() + Vector3{0, 2, 0});
  engine::PlayerLoop::Step(2);
  EXPECT_NEAR(AngleBetween(chest->rotation(), Quaternion::identity), 0, 1e-3f);
  EXPECT_TRUE(Finite(head->forward()));
  EXPECT_TRUE(Finite(gaze->weightedLookAtTarget()->position()));
  EXPECT_NEAR(WeightedDirection().magnitude(), 1, 1e-4f);
}

TEST(GazeConstraintTest, HorizontalConstraint) {
  struct Row {
    Vector3 in, out;
  };
  for (const Row& r :
       {Row{{3, 4, 0}, {1, 0, 0}}, Row{{0, 5, 0}, {}}, Row{{1e-6f, -1, 0}, {}}, Row{{0, 0.3f, -2}, {0, 0, -1}}}) {
    ExpectNear(IKSolverConstraintLookAt::HorizontalConstraint(r.in), r.out);
  }
}

TEST_F(GazeTest, EyeDartsCycleAndEase) {
  engine::Random::InitState(7);
  const Vector3 toTarget{1, 0, 0};
  engine::PlayerLoop::Step();
  // Half of the first dart's 1.3 degrees in the first frame.
  EXPECT_NEAR(AngleBetween(gaze->lastQ(), Quaternion::identity), 0.65f, 0.01f);
  EXPECT_NEAR(Vector3::Angle(WeightedDirection(), toTarget), 0.65f, 0.05f);
  engine::PlayerLoop::Step(38);  // about 0.65 s
  EXPECT_EQ(gaze->currentEyeDartIndex(), 0);
  EXPECT_NEAR(AngleBetween(gaze->lastQ(), gaze->eyeDartOffsets()[0]), 0, 0.01f);
  engine::PlayerLoop::Step(6);  // past 0.7 s
  EXPECT_EQ(gaze->currentEyeDartIndex(), 1);
  EXPECT_GE(gaze->elapsedTime(), -0.2f);
  EXPECT_LE(gaze->elapsedTime(), 0.3f);
  // Every later change comes 0.5 to 0.9 s after the one before.
  int changes = 0, framesSince = 0, shortest = 1000, longest = 0, index = 1;
  for (int f = 0; f < 600; ++f) {
    engine::PlayerLoop::Step();
    ++framesSince;
    if (gaze->currentEyeDartIndex() != index) {
      EXPECT_EQ(gaze->currentEyeDartIndex(), (index + 1) % 3);
      index = gaze->currentEyeDartIndex();
      if (changes++ > 0) {
        shortest = std::min(shortest, framesSince);
        longest = std::max(longest, framesSince);
      }
      framesSince = 0;
    }
  }
  EXPECT_GE(changes, 6);
  EXPECT_GE(shortest, 30);
  EXPECT_LE(longest, 55);

  // Switched off, the dart is kept but no longer applied.
  const Quaternion kept = gaze->lastQ();
  gaze->setIsEyeDartEnabled(false);
  engine::PlayerLoop::Step(5);
  EXPECT_EQ(gaze->lastQ(), kept);
  ExpectNear(WeightedDirection(), toTarget);
}

TEST_F(GazeTest, LostTargetsNeverBreakTheGaze) {
  gaze->setIsEyeDartEnabled(false);
  engine::Object::Destroy(target->gameObject());
  engine::PlayerLoop::Step(2);
  // No target: the eyes rest one metre ahead of the head.
  ExpectNear(WeightedDirection(), {0, 0, 1});
  EXPECT_TRUE(Finite(head->forward()));

  // The shared target object may be removed too: it comes back on the next request.
  Transform* shared = CharacterLookAtController::GetWeightedLookAtTarget();
  EXPECT_EQ(shared->name(), "weightedLookAtTarget");
  engine::Object::Destroy(shared->gameObject());
  engine::PlayerLoop::Step(2);
  Transform* again = CharacterLookAtController::GetWeightedLookAtTarget();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(gaze->weightedLookAtTarget(), again);
  EXPECT_EQ(eyes->Target.get(), again);
  ExpectNear(WeightedDirection(), {0, 0, 1});
}

TEST_F(GazeTest, TargetAboveTheHeadGivesAFiniteGaze) {
  gaze->setIsEyeDartEnabled(false);
  for (Vector3 off : {Vector3{0, 2, 0}, Vector3{0, -2, 0}, Vector3{0, 0, 0}}) {
    target->setPosition(head->position() + off);
    gaze->UpdateIKTarget();
    EXPECT_TRUE(Finite(WeightedDirection()));
    EXPECT_NEAR(WeightedDirection().magnitude(), 1, 1e-4f);
  }
}

}  // namespace
}  // namespace body_test
