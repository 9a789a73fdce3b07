/*
 * Checks keyframe curves on their own first, then two ways of applying them to a bone hierarchy: a
 * clip sampled directly onto a root object, and an Animation component that holds clips as named
 * states. Bindings pair a child path with a property, so the bones must exist before sampling. In
 * the component test the states are driven by hand through Sample, then by Play and the player
 * loop, and each stage starts from what the previous one left.
 */
#include <cmath>
#include <limits>

#include "AnimFixture.h"
#include "engine/anim/Animation.h"

namespace animtest {

TEST_F(AnimTest, CurveInterpolationModes) {
  struct Case {
    const char* what;
    AnimationCurve curve;
    float t, expected;
  };
  // The smooth cases pin the flat-ended cubic 3u^2 - 2u^3: at u = 0.25 it gives 0.1875 - 0.03125 =
  // 0.15625, where a straight line would give 0.25. Outside its keys a linear curve holds the
  // nearest end value, and a curve without keys reads 0.
  const Case cases[] = {
      {"linear middle", AnimationCurve::Linear({0, 2}, {0, 4}), 0.5f, 1.0f},
      {"linear before first", AnimationCurve::Linear({1, 2}, {3, 4}), 0.0f, 3.0f},
      {"linear after last", AnimationCurve::Linear({1, 2}, {3, 4}), 9.0f, 4.0f},
      {"constant holds", AnimationCurve::Constant({0, 1}, {2, 8}), 0.99f, 2.0f},
      {"constant at key", AnimationCurve::Constant({0, 1}, {2, 8}), 1.0f, 8.0f},
      {"smooth flat ends midpoint", AnimationCurve::Smooth({0, 1}, {0, 1}), 0.5f, 0.5f},
      {"smooth flat ends quarter", AnimationCurve::Smooth({0, 1}, {0, 1}), 0.25f, 0.15625f},
      {"single key", AnimationCurve::Linear({3}, {7}), 0.0f, 7.0f},
      {"empty", AnimationCurve(), 1.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
  EXPECT_FLOAT_EQ(AnimationCurve::Linear({0, 1}, {1, 2}).Evaluate(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST_F(AnimTest, SampleAnimationSetsTheCurveValuesOnPaths) {
  GameObject* root = GameObject::Create("Root");
  Transform* arm = Bone("Arm", root->transform(), {1, 2, 3});
  Transform* hand = Bone("Hand", arm, {});
  auto clip = AnimationClip::Create("Wave");
  clip->SetCurve("Arm", "localPosition.y", AnimationCurve::Linear({0, 2}, {0, 4}));
  clip->SetCurve("Arm/Hand", "localEulerAngles.z", AnimationCurve::Linear({0, 2}, {0, 90}));
  // No object has this path; the other two curves must still be applied.
  clip->SetCurve("Arm/Gone", "localScale.x", AnimationCurve::Linear({0, 2}, {1, 2}));
  EXPECT_FLOAT_EQ(clip->length(), 2.0f);
  clip->SampleAnimation(root, 1.0f);
  EXPECT_NEAR(arm->localPosition().y, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(arm->localPosition().x, 1.0f);  // unkeyed channels stay
  EXPECT_NEAR(Quaternion::Angle(hand->localRotation(), Quaternion::Euler(0, 0, 45)), 0.0f, 0.05f);
  clip->setLooping(true);
  // Looping wraps 2.5 into the 2 second clip as 0.5, where the curve reads 1; held at its end it
  // would read 4.
  clip->SampleAnimation(root, 2.5f);
  EXPECT_NEAR(arm->localPosition().y, 1.0f, 1e-5f);
}

TEST_F(AnimTest, LegacyAnimationStatesSampleStepAndStop) {
  GameObject* g = GameObject::Create("Effect");
  Transform* heart = Bone("Heart", g->transform(), {});
  auto pop = AnimationClip::Create("Pop");
  pop->SetCurve("Heart", "localScale.x", AnimationCurve::Linear({0, 1}, {0, 2}));
  auto spin = AnimationClip::Create("Spin");
  spin->SetCurve("Heart", "localScale.x", AnimationCurve::Linear({0, 1}, {10, 10}));
  auto* anim = g->AddComponent<Animation>();
  anim->playAutomatically = false;
  anim->AddClip(pop, "Pop");
  anim->AddClip(spin, "Spin");
  ASSERT_NE((*anim)["Pop"], nullptr);
  EXPECT_EQ((*anim)["None"], nullptr);

  // What an effect driven from a timer does: set time, enable, weight 1, sample, disable again.
  AnimationState* s = (*anim)["Pop"];
  s->time = 0.25f;
  s->enabled = true;
  s->weight = 1;
  anim->Sample();
  s->enabled = false;
  EXPECT_NEAR(heart->localScale().x, 0.5f, 1e-5f);
  PlayerLoop::Step(3, 0.1f);  // disabled states do not run on
  EXPECT_NEAR(heart->localScale().x, 0.5f, 1e-5f);

  // Two states blend by weight.
  s->enabled = true;
  s->time = 0.5f;
  AnimationState* t = (*anim)["Spin"];
  t->enabled = true;
  t->weight = 3;
  anim->Sample();
  // The weights 1 and 3 are divided by their sum, so the expected scale is 7.75.
  EXPECT_NEAR(heart->localScale().x, 0.25f * 1.0f + 0.75f * 10.0f, 1e-4f);

  // Play runs one state in the loop; a Once clip stops at its end and rewinds.
  anim->Stop();
  // Play has to start Pop from 0 although its time was left at 0.5: five steps of 0.1 then give
  // scale 1, whereas going on from 0.5 would give 2.
  ASSERT_TRUE(anim->Play("Pop"));
  EXPECT_FALSE(anim->IsPlaying("Spin"));
  PlayerLoop::Step(5, 0.1f);
  EXPECT_TRUE(anim->IsPlaying("Pop"));
  EXPECT_NEAR(heart->localScale().x, 1.0f, 1e-4f);
  PlayerLoop::Step(6, 0.1f);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_NEAR(heart->localScale().x, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s->time, 0.0f);
  EXPECT_FALSE(anim->Play("Missing"));
}

}  // namespace animtest
