/*
 * Checks the full-body and look-at solvers on a generated humanoid by comparing bone positions and
 * directions after a solve. Most tests set a goal and weights and call the solver's Update
 * directly, while the hook and accumulation tests step the player loop to cover frame order. Where
 * one test solves several times from the same start, FixTransforms puts the bones back first,
 * because a solve writes its result into the pose that the next one reads. Forward is +z and right
 * is +x throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../anim/AnimFixture.h"
#include "engine/anim/Animator.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/ik/IKSolverLookAt.h"

namespace iktest {

using namespace engine;
using animtest::Humanoid;
using animtest::MakeHumanoid;
using B = HumanBodyBones;

class IKTest : public animtest::AnimTest {
 protected:
  // A humanoid with an animator (for reference detection) and a full-body IK bound to it.
  void SetUp() override {
    AnimTest::SetUp();
    h = MakeHumanoid();
    h.root->AddComponent<Animator>()->setAvatar(h.avatar);
    ik = h.root->AddComponent<FullBodyBipedIK>();
    BipedReferences refs;
    ASSERT_TRUE(BipedReferences::AutoDetectReferences(refs, h.root->transform()));
    ik->SetReferences(refs);
    ASSERT_TRUE(ik->solver.initiated());
  }
  // Makes a scene object at p, so that a solver can be given a transform to follow instead of a
  // fixed position.
  Transform* Target(const char* name, Vector3 p) {
    GameObject* g = GameObject::Create(name);
    g->transform()->setPosition(p);
    return g->transform();
  }
  // Comparisons with NaN are false, so a broken pose is best caught by testing each component
  // directly.
  static bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
  Humanoid h;
  FullBodyBipedIK* ik = nullptr;
};

TEST_F(IKTest, HandReachesAReachableTargetExactlyAndKeepsBoneLengths) {
  Transform* hand = h.Get(B::LeftHand);
  Transform* elbow = h.Get(B::LeftLowerArm);
  Transform* shoulder = h.Get(B::LeftUpperArm);
  float upper = Vector3::Distance(shoulder->position(), elbow->position());
  float lower = Vector3::Distance(elbow->position(), hand->position());
  // The goal is about 0.41 from the shoulder (the root of 0.04 + 0.0625 + 0.0625), to the left,
  // down and forward.
  Vector3 goal = shoulder->position() + Vector3(-0.2f, -0.25f, 0.25f);
  ik->solver.leftHandEffector.target = Target("goal", goal);
  ik->solver.leftHandEffector.positionWeight = 1;
  ik->solver.Update();
  EXPECT_NEAR(Vector3::Distance(hand->position(), goal), 0.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Distance(shoulder->position(), elbow->position()), upper, 1e-4f);
  EXPECT_NEAR(Vector3::Distance(elbow->position(), hand->position()), lower, 1e-4f);
  // The straight rest arm has no bend plane of its own: the limb orientation's elbow-back default is used.
  Vector3 off = Vector3::ProjectOnPlane(elbow->position() - shoulder->position(), goal - shoulder->position());
  // The projection removes the part of the elbow offset along the shoulder-to-goal line. What
  // remains is the bend direction, and a negative z means backward.
  EXPECT_LT(off.z, -0.01f);
}

TEST_F(IKTest, UnreachableOrDegenerateTargetsGiveFiniteStraightLimbs) {
  Transform* foot = h.Get(B::RightFoot);
  Transform* thigh = h.Get(B::RightUpperLeg);
  struct Case {
    const char* what;
    Vector3 offset;
  };
  const Case cases[] = {{"far forward", {0, -0.2f, 5}}, {"far up", {0, 8, 0}}, {"at the hip", {0, 0, 0}}};
  for (const Case& c : cases) {
    // Each case starts from the restored pose, not from the leg as the case before left it.
    ik->solver.FixTransforms();
    Vector3 goal = thigh->position() + c.offset;
    ik->solver.rightFootEffector.position = goal;
    ik->solver.rightFootEffector.positionWeight = 1;
    ik->solver.Update();
    Vector3 knee = h.Get(B::RightLowerLeg)->position();
    EXPECT_TRUE(Finite(foot->position()) && Finite(knee)) << c.what;
    // The offset at the hip has length zero and so no direction to compare. That case only has to
    // give finite positions.
    if (c.offset.magnitude() > 1) {
      // Straight, pointing at the goal.
      Vector3 toGoal = (goal - thigh->position()).normalized();
      // A dot product of 0.9999 allows the foot under one degree of error, and 0.999 allows the
      // knee about 2.6 degrees.
      EXPECT_GT(Vector3::Dot((foot->position() - thigh->position()).normalized(), toGoal), 0.9999f) << c.what;
      EXPECT_GT(Vector3::Dot((knee - thigh->position()).normalized(), toGoal), 0.999f) << c.what;
    }
  }
  // The weight is still 1 from the loop, so the NaN goal really reaches the solver.
  ik->solver.rightFootEffector.position = {NAN, 0, 0};
  ik->solver.Update();
  EXPECT_TRUE(Finite(foot->position()));
}

TEST_F(IKTest, BendGoalChoosesTheElbowPlane) {
  Transform* shoulder = h.Get(B::RightUpperArm);
  Transform* elbow = h.Get(B::RightLowerArm);
  Vector3 goal = shoulder->position() + Vector3(0.4f, 0, 0);  // needs a bent elbow
  ik->solver.rightHandEffector.position = goal;
  ik->solver.rightHandEffector.positionWeight = 1;
  for (Vector3 side : {Vector3::up, Vector3::down, Vector3::back}) {
    ik->solver.FixTransforms();
    // The bend goal sits one unit to the side of the midpoint between shoulder and hand goal (0.2
    // of 0.4). Seen from the arm's axis it lies exactly in the direction of side.
    ik->solver.rightArmChain.bendConstraint.bendGoal =
        Target("bend", shoulder->position() + Vector3(0.2f, 0, 0) + side);
    ik->solver.rightArmChain.bendConstraint.weight = 1;
    ik->solver.Update();
    // The arm's axis is x here, so projecting along right leaves just the sideways part of the
    // elbow offset.
    Vector3 off = Vector3::ProjectOnPlane(elbow->position() - shoulder->position(), Vector3::right);
    EXPECT_GT(Vector3::Dot(off.normalized(), side), 0.999f);
    EXPECT_NEAR(Vector3::Distance(h.Get(B::RightHand)->position(), goal), 0.0f, 1e-4f);
  }
}

TEST_F(IKTest, ZeroWeightsLeaveThePoseAlone) {
  // A bent elbow makes the start differ from the rest pose, so a solver that put the arm back to
  // rest would fail too.
  h.Get(B::LeftLowerArm)->setLocalRotation(Quaternion::Euler(0, 40, 0));
  std::vector<Vector3> before;
  std::vector<Transform*> all;
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (h.avatar->HasBone(static_cast<B>(b))) all.push_back(h.Get(static_cast<B>(b)));
  for (Transform* t : all) before.push_back(t->position());
  auto& s = ik->solver;
  for (FullBodyBipedEffector e : {FullBodyBipedEffector::Body, FullBodyBipedEffector::LeftHand,
                                  FullBodyBipedEffector::RightFoot, FullBodyBipedEffector::LeftShoulder}) {
    s.GetEffector(e).position = {3, 3, 3};
    s.GetEffector(e).positionWeight = 0;
  }
  s.GetBendConstraint(FullBodyBipedChain::LeftArm).bendGoal = Target("bend", {0, 5, 0});
  s.Update();
  // The overall weight 0 disables everything, also weighted effectors.
  s.leftHandEffector.positionWeight = 1;
  s.IKPositionWeight = 0;
  s.Update();
  // No FixTransforms runs between the two updates, so this one comparison covers the zero effector
  // weights as well as the zero overall weight.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_NEAR(Vector3::Distance(all[i]->position(), before[i]), 0.0f, 1e-6f);
}

TEST_F(IKTest, BodyEffectorMovesThePelvisAndTheLimbsFollow) {
  Transform* hips = h.Get(B::Hips);
  Vector3 footBefore = h.Get(B::LeftFoot)->position();
  ik->solver.bodyEffector.position = hips->position() + Vector3(0, -0.2f, 0.1f);
  ik->solver.bodyEffector.positionWeight = 0.5f;
  ik->solver.leftFootEffector.position = footBefore;  // planted
  ik->solver.leftFootEffector.positionWeight = 1;
  Vector3 hipsBefore = hips->position();
  ik->solver.Update();
  // Half weight moves the pelvis half of the requested offset: (0, -0.2, 0.1) becomes (0, -0.1,
  // 0.05).
  EXPECT_NEAR(Vector3::Distance(hips->position(), hipsBefore + Vector3(0, -0.1f, 0.05f)), 0.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Distance(h.Get(B::LeftFoot)->position(), footBefore), 0.0f, 1e-4f);
  EXPECT_GT(h.Get(B::LeftLowerLeg)->position().z, hips->position().z);  // the knee bends forward
}

// A look-at on the same humanoid.
LookAtIK* AddLookAt(Humanoid& h, bool withSpine) {
  auto* look = h.root->AddComponent<LookAtIK>();
  std::vector<Transform*> spine;
  if (withSpine) spine = {h.Get(B::Spine), h.Get(B::Chest), h.Get(B::UpperChest)};
  // Without withSpine the spine list is empty, and the solver has just the head and eyes to turn.
  look->solver.SetChain(spine, h.Get(B::Head), {h.Get(B::LeftEye), h.Get(B::RightEye)}, h.root->transform());
  return look;
}

TEST_F(IKTest, LookAtTurnsTheHeadTowardTheTargetWithinTheClamp) {
  LookAtIK* look = AddLookAt(h, false);
  auto& s = look->solver;
  ASSERT_TRUE(s.initiated());
  Transform* head = h.Get(B::Head);
  struct Case {
    Vector3 target;
    float clamp, weight, expectedAngle;  // between head forward and the direction to the target
  };
  const Case cases[] = {
      {{1, 0, 1}, 0, 1, 0},         // 45 degrees to the right, no clamp: faces it
      {{1, 0, 1}, 0, 0.5f, 22.5f},  // half weight: halfway
      {{1, 0, -1}, 0.5f, 1, 45},    // 135 degrees away, at most 90 allowed
      {{0, 1, 0.001f}, 0, 1, 0},    // straight above: finite and facing it
  };
  for (const Case& c : cases) {
    s.FixTransforms();
    s.IKPosition = head->position() + c.target;
    s.headWeight = c.weight;
    // The eyes are switched off so that the measured angle comes from the head alone.
    s.eyesWeight = 0;
    s.clampWeightHead = c.clamp;
    s.Update();
    Vector3 fwd = head->rotation() * Vector3::forward;
    EXPECT_NEAR(Vector3::Angle(fwd, c.target), c.expectedAngle, 0.2f) << c.target.x << "," << c.target.z;
    EXPECT_TRUE(Finite(fwd));
  }
  // The target transform wins over IKPosition; the overall weight 0 changes nothing.
  s.FixTransforms();
  s.clampWeightHead = 0;
  s.headWeight = 1;
  // IKPosition still points above the head from the last case, so facing left and forward below
  // proves that the transform was used.
  s.target = Target("cam", head->position() + Vector3(-1, 0, 1));
  s.IKPositionWeight = 0;
  s.Update();
  EXPECT_NEAR(Quaternion::Angle(head->localRotation(), Quaternion::identity), 0.0f, 1e-3f);
  s.IKPositionWeight = 1;
  s.Update();
  EXPECT_NEAR(Vector3::Angle(head->rotation() * Vector3::forward, Vector3(-1, 0, 1)), 0.0f, 0.2f);
}

TEST_F(IKTest, LookAtSpineDistributesTheTurnAndEyesFollow) {
  LookAtIK* look = AddLookAt(h, true);
  auto& s = look->solver;
  Transform* top = h.Get(B::UpperChest);
  // The target is level with the upper chest, which makes the turn a pure 90 degrees without any
  // pitch.
  s.IKPosition = top->position() + Vector3(1, 0, 0);  // 90 degrees to the right
  s.bodyWeight = 1;
  s.clampWeight = 0;
  s.headWeight = 0;
  s.eyesWeight = 1;
  s.clampWeightEyes = 0;
  s.Update();
  ASSERT_EQ(s.spineForwards.size(), 3u);
  // Three spine bones share the 90 degrees, so the first has turned 30 and the last faces the
  // target fully.
  EXPECT_NEAR(Vector3::Angle(s.spineForwards[0], Vector3::forward), 30, 0.5f);
  EXPECT_NEAR(Vector3::Angle(top->rotation() * Vector3::forward, Vector3::right), 0, 0.5f);
  Transform* eye = h.Get(B::LeftEye);
  // The eye aims from its own position, so the expected direction is measured from there and not
  // taken as plain right.
  EXPECT_NEAR(Vector3::Angle(eye->rotation() * Vector3::forward, s.IKPosition - eye->position()), 0, 0.5f);
  // A spine target offset moves only the spine's aim.
  s.FixTransforms();
  // Added to the target at (1, 0, 0) from the chest, the offset gives (0, 0, 1), which is straight
  // ahead.
  s.spineTargetOffset = Vector3(-1, 0, 1);  // aims the spine straight ahead
  s.eyesWeight = 0;
  s.Update();
  EXPECT_NEAR(Quaternion::Angle(top->rotation(), Quaternion::identity), 0.0f, 0.5f);
}

TEST_F(IKTest, HooksRunPreSolvePostAndLookAtBeforeFullBodyEachFrame) {
  LookAtIK* look = AddLookAt(h, false);
  std::vector<std::string> log;
  Transform* head = h.Get(B::Head);
  Transform* hand = h.Get(B::LeftHand);
  Vector3 goal = h.Get(B::LeftUpperArm)->position() + Vector3(-0.3f, -0.3f, 0.2f);
  look->solver.IKPosition = head->position() + Vector3(1, 0, 1);
  look->solver.headWeight = 1;
  look->solver.clampWeightHead = 0;
  ik->solver.leftHandEffector.position = goal;
  ik->solver.leftHandEffector.positionWeight = 1;
  look->solver.OnPreUpdate += [&] { log.push_back("look.pre"); };
  look->solver.OnPostUpdate += [&] {
    // The angle is measured inside the hook, so the log entry shows whether the head had already
    // been turned when the hook ran.
    log.push_back(Vector3::Angle(head->forward(), Vector3(1, 0, 1)) < 0.5f ? "look.post solved" : "look.post unsolved");
  };
  ik->solver.OnPreUpdate += [&] { log.push_back("full.pre"); };
  ik->solver.OnPostUpdate += [&] {
    log.push_back(Vector3::Distance(hand->position(), goal) < 1e-4f ? "full.post solved" : "full.post unsolved");
  };
  // Two frames must log the same four entries twice, which also shows that each solver runs once
  // per frame.
  PlayerLoop::Step(2);
  const std::vector<std::string> frame = {"look.pre", "look.post solved", "full.pre", "full.post solved"};
  std::vector<std::string> two = frame;
  two.insert(two.end(), frame.begin(), frame.end());
  EXPECT_EQ(log, two);

  // Hooks are clearable; a disabled component is not solved and calls no hook.
  look->solver.OnPreUpdate.Clear();
  ik->setEnabled(false);
  log.clear();
  PlayerLoop::Step(1);
  // The look-at still solves; only its cleared hook and the disabled full-body solver are silent.
  EXPECT_EQ(log, std::vector<std::string>{"look.post solved"});
}

TEST_F(IKTest, FixTransformsBeforeAnimationStopsAccumulation) {
  LookAtIK* look = AddLookAt(h, false);
  Transform* head = h.Get(B::Head);
  look->solver.IKPosition = head->position() + Vector3(1, 0, 1);
  look->solver.headWeight = 0.5f;
  look->solver.clampWeightHead = 0;
  PlayerLoop::Step(1);
  Quaternion first = head->localRotation();
  PlayerLoop::Step(3);
  // Half weight covers half of the remaining angle. If each frame began from the last result, the
  // 45 degree turn would go 22.5, 33.75, 39.4, 42.2 over these four frames instead of staying at
  // 22.5.
  EXPECT_NEAR(Quaternion::Angle(head->localRotation(), first), 0.0f, 0.01f);
  EXPECT_NEAR(Quaternion::Angle(first, Quaternion::identity), 22.5f, 0.2f);
}

TEST_F(IKTest, ReferencesNeedAHumanoid) {
  GameObject* plain = GameObject::Create("Plain");
  BipedReferences refs;
  EXPECT_FALSE(BipedReferences::AutoDetectReferences(refs, plain->transform()));
  auto* other = plain->AddComponent<FullBodyBipedIK>();
  LogCapture log;
  // The references from the failed detection are passed on purpose: binding them must leave the
  // solver uninitiated and ReferencesError must return true.
  other->SetReferences(refs);
  EXPECT_FALSE(other->solver.initiated());
  std::string why;
  EXPECT_TRUE(other->ReferencesError(why));
  PlayerLoop::Step(1);  // an unbound solver is skipped without harm
  EXPECT_FALSE(other->solver.initiated());
}

}  // namespace iktest
