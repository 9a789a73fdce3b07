/*
 * Checks a breathing component by stepping a simulated loop at 60 frames per second and comparing
 * its phase and bone rotations with known times and angles. A cycle at rate 1 is 1.2 s of
 * inhaling, 2.4 s of exhaling and 0.2 s of rest, and several step counts are chosen to land inside
 * a wanted phase. Each test adds the component to a generated humanoid; one then calls Setup
 * itself and another drives Breath by hand. Tests that loop over cases reset the loop first, so
 * each case starts on a fresh scene and clock.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BodyFixture.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Time.h"
#include "src/character/body/BreathController.h"

using namespace quillora;

namespace body_test {
namespace {

using Fornequil::BreathController::BreathController;
using Fornequil::BreathController::Phase;

class BreathTest : public SceneTest {
 protected:
  BreathController* Add(Humanoid& h) { return h.root->AddComponent<BreathController>(); }
  // Adding 0.5 rounds to the nearest frame: 2.35 s becomes 141 steps even if the float product
  // falls just short.
  static void StepSeconds(float s) { engine::PlayerLoop::Step(static_cast<int>(s * 60.0f + 0.5f)); }
};

TEST_F(BreathTest, CycleTimesScaleWithDurationRate) {
  for (float rate : {1.0f, 2.0f}) {
    engine::PlayerLoop::Reset();
    Humanoid h;
    BreathController* breath = Add(h);
    breath->durationRate = rate;
    // The first step sets the component up, so times are measured from its end.
    engine::PlayerLoop::Step();
    const float t0 = engine::Time::time();
    std::vector<std::pair<Phase, float>> changes;
    Phase last = breath->phase;
    // Two cycles of 3.8 s fit in 8 s, which leaves room for the four changes compared below.
    while (engine::Time::time() - t0 < 8.0f * rate) {
      engine::PlayerLoop::Step();
      if (breath->phase != last) changes.emplace_back(last = breath->phase, engine::Time::time() - t0);
    }
    const std::pair<Phase, float> expected[] = {
        {Phase::Exhaling, 1.2f}, {Phase::Rest, 3.6f}, {Phase::Inhaling, 3.8f}, {Phase::Exhaling, 5.0f}};
    ASSERT_GE(changes.size(), 4u) << rate;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(changes[i].first, expected[i].first) << rate << " " << i;
      // The expected time scales with the rate, 3.6 s becoming 7.2 s at rate 2, while the
      // tolerance stays at two frames.
      EXPECT_NEAR(changes[i].second, expected[i].second * rate, 2.0f / 60.0f) << rate << " " << i;
    }
  }
}

TEST_F(BreathTest, BendsTheSegmentsAndHoldsTheShoulders) {
  Humanoid h;
  BreathController* breath = Add(h);
  Transform* spine = h.Bone(HumanBodyBones::Spine);
  Transform* chest = h.Bone(HumanBodyBones::Chest);
  Transform* neck = h.Bone(HumanBodyBones::Neck);
  Transform* shoulderL = h.Bone(HumanBodyBones::LeftShoulder);
  Transform* shoulderR = h.Bone(HumanBodyBones::RightShoulder);
  // World rotations, since the shoulders' local ones must change to cancel the bending below them.
  const Quaternion heldL = shoulderL->rotation(), heldR = shoulderR->rotation();
  // Zero when the bone is tilted by exactly that many degrees about its own X; this works because
  // the bones rest at identity here.
  auto bentBy = [](Transform* t, float degrees) {
    return AngleBetween(t->localRotation(), Quaternion::AngleAxis(degrees, Vector3::right));
  };
  for (int f = 0; f < 80; ++f) {  // inhale ends at 1.2 s
    engine::PlayerLoop::Step();
    ASSERT_NEAR(AngleBetween(shoulderL->rotation(), heldL), 0, 1e-3f) << f;
    ASSERT_NEAR(AngleBetween(shoulderR->rotation(), heldR), 0, 1e-3f) << f;
  }
  EXPECT_EQ(breath->phase, Phase::Exhaling);
  EXPECT_NEAR(bentBy(spine, 2), 0, 0.05f);
  EXPECT_NEAR(bentBy(chest, -3), 0, 0.05f);
  EXPECT_NEAR(bentBy(neck, 0.5f), 0, 0.05f);
  // 221 frames in total are 3.68 s, inside the short rest from 3.6 to 3.8 s.
  StepSeconds(2.35f);  // through the exhale into the rest
  EXPECT_EQ(breath->phase, Phase::Rest);
  EXPECT_NEAR(bentBy(spine, -2), 0, 0.05f);
  EXPECT_NEAR(bentBy(chest, 3), 0, 0.05f);
  EXPECT_NEAR(AngleBetween(shoulderL->rotation(), heldL), 0, 1e-3f);

  // Effect rate 0: every later ease heads for the unbent pose and stays there.
  breath->effectRate = 0;
  StepSeconds(4.0f);
  EXPECT_NEAR(bentBy(spine, 0), 0, 0.05f);
  EXPECT_NEAR(bentBy(chest, 0), 0, 0.05f);
}

// The breathing axis is the bone axis closest to the character's right, signed to bend the same way.
TEST_F(BreathTest, AxisChoiceAndSign) {
  struct Row {
    Quaternion spineRest;
    char axis;
    float max;
  };
  // A 90 degree turn about up carries the bone's Z onto the character's right, hence z with +2;
  // the opposite turn points it left, hence -2. The turn about forward leaves Y pointing left,
  // hence y with -2.
  const Row rows[] = {
      {Quaternion::identity, 'x', 2},
      {Quaternion::AngleAxis(90, Vector3::up), 'z', 2},
      {Quaternion::AngleAxis(-90, Vector3::up), 'z', -2},
      {Quaternion::AngleAxis(90, Vector3::forward), 'y', -2},
  };
  for (const Row& r : rows) {
    engine::PlayerLoop::Reset();
    Shape shape;
    shape.spineRest = r.spineRest;
    Humanoid h(shape);
    // With the root turned, the axis comes out right only if it is measured against the character
    // and not the world.
    const Quaternion rootRotation = Quaternion::AngleAxis(70, Vector3::up);
    h.root->transform()->setRotation(rootRotation);
    BreathController* breath = Add(h);
    breath->Setup();
    ASSERT_FALSE(breath->Segments.empty());
    const auto& seg = breath->Segments[0];
    EXPECT_EQ(seg.Bone, HumanBodyBones::Spine);
    const float got = r.axis == 'x' ? seg.x.max : (r.axis == 'y' ? seg.y.max : seg.z.max);
    EXPECT_FLOAT_EQ(got, r.max) << r.axis;
    // The chosen axis already equals r.max, so the other two must add up to zero.
    EXPECT_FLOAT_EQ(seg.x.max + seg.y.max + seg.z.max, r.max) << "only one axis breathes";
    EXPECT_FLOAT_EQ((r.axis == 'x' ? seg.x : r.axis == 'y' ? seg.y : seg.z).min, -r.max);
    EXPECT_NEAR(AngleBetween(h.root->transform()->rotation(), rootRotation), 0, 1e-4f);
  }
}

TEST_F(BreathTest, AvatarsWithFewerBones) {
  struct Case {
    const char* what;
    Shape shape;
    const char* chest;  // expected chest segment bone, null: no chest segment
    size_t segments;
  };
  auto shapeOf = [](bool chest, bool neck, bool shoulders, int links) {
    Shape s;
    s.chest = chest;
    s.neck = neck;
    s.shoulders = shoulders;
    s.spineLinks = links;
    return s;
  };
  // A chest segment can be taken from a chain of at least three bones from spine to neck: Spine,
  // SpineLink0, Neck. With no links only two remain, and without a neck even two links give none.
  const Case cases[] = {
      {"chest from a chain of four", shapeOf(false, true, true, 2), "SpineLink0", 4},
      {"chest from a chain of three", shapeOf(false, true, true, 1), "SpineLink0", 4},
      {"chain too short", shapeOf(false, true, true, 0), nullptr, 3},
      {"no chest, no neck", shapeOf(false, false, true, 2), nullptr, 2},
      {"no shoulders", shapeOf(true, true, false, 0), "Chest", 4},
  };
  for (const Case& c : cases) {
    engine::PlayerLoop::Reset();
    log.Clear();
    Humanoid h(c.shape);
    BreathController* breath = Add(h);
    engine::PlayerLoop::Step();
    ASSERT_TRUE(breath->isSetUp()) << c.what;
    EXPECT_EQ(breath->Segments.size(), c.segments) << c.what;
    const Transform* chest = nullptr;
    for (const auto& s : breath->Segments) {
      EXPECT_NE(s.transform.get(), nullptr) << c.what;
      // Bone gives the segment's role: it is Chest even where the transform is SpineLink0.
      if (s.Bone == HumanBodyBones::Chest) chest = s.transform.get();
    }
    if (c.chest) {
      ASSERT_NE(chest, nullptr) << c.what;
      EXPECT_EQ(chest->name(), c.chest) << c.what;
    } else {
      EXPECT_EQ(chest, nullptr) << c.what;
    }
    // One warning per absent segment: the avatar without chest and neck has two of four, so two
    // are expected.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "breathing segment"), 4 - c.segments) << c.what;
    const auto* leftArm = h.Bone(c.shape.shoulders ? HumanBodyBones::LeftShoulder : HumanBodyBones::LeftUpperArm);
    EXPECT_EQ(breath->LeftShoulder.get(), leftArm) << c.what;
    // It breathes through a whole cycle without trouble.
    const Quaternion spineBefore = h.Bone(HumanBodyBones::Spine)->localRotation();
    // Still inside the 1.2 s inhale, on the way to 2 degrees, so more than 1 degree must have been
    // added.
    StepSeconds(1.0f);
    EXPECT_GT(AngleBetween(h.Bone(HumanBodyBones::Spine)->localRotation(), spineBefore), 1.0f) << c.what;
    StepSeconds(3.0f);
    EXPECT_EQ(breath->phase, Phase::Inhaling) << c.what;
  }
}

TEST_F(BreathTest, WithoutControllerWarnsAndRestoringPutsThePoseBack) {
  Humanoid h;
  BreathController* breath = Add(h);
  breath->updateTiming = Fornequil::BreathController::UpdateTiming::None;
  engine::PlayerLoop::Step(10);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Not found 'Animator Controller' : Avatar"), 1u);
  EXPECT_FALSE(breath->hasController);
  Transform* spine = h.Bone(HumanBodyBones::Spine);
  EXPECT_EQ(spine->localRotation(), Quaternion::identity);  // None: it never breathes by itself

  // Restored before each step, the bone carries exactly this step's angle, whatever was done to it between.
  breath->setAutoRestorePose(true);
  for (int f = 0; f < 65; ++f) {  // to just past the end of the inhale
    // A stray turn that must be gone by the end; if it survived, the last check would be off by
    // about 30 degrees.
    spine->setLocalRotation(Quaternion::AngleAxis(30, Vector3::up));
    engine::PlayerLoop::Step();
    breath->Breath();
  }
  EXPECT_NEAR(AngleBetween(spine->localRotation(), Quaternion::AngleAxis(2, Vector3::right)), 0, 0.05f);
}

}  // namespace
}  // namespace body_test

namespace body_test {
namespace {

// A clip that poses the spine and chest every frame but never the shoulders (as on a model whose bones the clips
// do not reach): the shoulders' compensation starts from this frame's pose, so 40 s later they have not turned.
TEST_F(BreathTest, NothingBuildsUpOnBonesNoClipPoses) {
  Humanoid h;
  auto clip = engine::AnimationClip::Create("SpineOnly");
  // The curves span one second, so looping keeps the bones posed for the whole run.
  clip->setLooping(true);
  for (const char* path : {"Hips/Spine", "Hips/Spine/Chest"}) {
    // x = 0 and w = 1 throughout hold the bone at the identity rotation.
    clip->SetCurve(path, "localRotation.x", engine::AnimationCurve::Linear({0, 1}, {0, 0}));
    clip->SetCurve(path, "localRotation.w", engine::AnimationCurve::Linear({0, 1}, {1, 1}));
  }
  auto controller = engine::AnimatorController::Create("C");
  controller->AddState(controller->AddLayer("Base Layer"), "Still", clip);
  h.animator->setRuntimeAnimatorController(controller);
  Add(h);
  Transform* shoulder = h.Bone(HumanBodyBones::LeftShoulder);
  const Quaternion rest = shoulder->localRotation();
  float worst = 0;
  // 2400 frames, more than ten breathing cycles, so even a tiny error added each frame would show.
  for (int f = 0; f < 60 * 40; ++f) {
    engine::PlayerLoop::Step();
    worst = std::max(worst, AngleBetween(shoulder->localRotation(), rest));
  }
  // Holding its world rotation against the chest's few degrees of breathing, never more.
  EXPECT_LT(worst, 6.0f);
}

}  // namespace
}  // namespace body_test
