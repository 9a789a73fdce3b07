/*
 * Checks the automatic blink, the mixer that follows it, and both together with the expression
 * driver. AutoBlink walks through opened, closing, closed and opening by frame time and writes the
 * Blink expression on the proxy; BlendShapeAdjuster then derives Neutral and damps the blink by
 * Joy. The first tests call Blink or Adjust by hand on a fresh face. The composed tests step the
 * player loop, where the driver copies the mesh weights to the proxy before blink and mixer run in
 * a hook. Random draws are fixed, so phase lengths can be worked out exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/LoopHooks.h"
#include "src/character/face/AutoBlink.h"
#include "src/character/face/BlendShapeAdjuster.h"
#include "src/character/face/VRMBlendShapeAnimator.h"
#include "tests/src/character_face/FaceFixture.h"

using namespace quillora;

using namespace face_test;
using engine::GameObject;
using State = AutoBlink::EyeState;

namespace {

using BlinkTest = FaceTest;

// Runs one blink step after a frame of `dt` seconds.
float BlinkAfter(AutoBlink* blink, GameObject* root, float dt) {
  // Blink takes no time argument and reads the frame time from the engine, so the clock has to
  // advance first.
  engine::Time::AdvanceFrame(dt);
  blink->Blink();
  return Value(root, BlendShapePreset::Blink);
}

TEST_F(BlinkTest, InitaliseSetsTheFourDurationsAndFindsTheProxy) {
  GameObject* root = MakeFace();
  auto* blink = root->AddComponent<AutoBlink>();
  EXPECT_TRUE(blink->Initalize(7, 2, 0.05f, 0.1f));
  // The open time is what the cycle leaves over: 7 - 2 * 0.05 - 0.1 = 6.8. The second argument,
  // the noise, has no part in it.
  EXPECT_FLOAT_EQ(blink->continueTimeDic[State::OPENED], 6.8f);
  EXPECT_FLOAT_EQ(blink->continueTimeDic[State::CLOSING], 0.05f);
  EXPECT_FLOAT_EQ(blink->continueTimeDic[State::CLOSED], 0.1f);
  EXPECT_FLOAT_EQ(blink->continueTimeDic[State::OPENING], 0.05f);
  EXPECT_EQ(blink->eyeStateTime.state, State::OPENED);
  EXPECT_FLOAT_EQ(blink->eyeStateTime.continueTime, 6.8f);

  auto* bare = GameObject::Create("NoFace")->AddComponent<AutoBlink>();
  EXPECT_FALSE(bare->Initalize(7, 2, 0.05f, 0.1f));
  engine::Time::AdvanceFrame(1);
  bare->Blink();  // no proxy: nothing to do
  EXPECT_EQ(bare->eyeStateTime.state, State::OPENED);
  // The whole second is ignored: without a proxy, Blink returns before it adds any time.
  EXPECT_FLOAT_EQ(bare->eyeStateTime.elapsedTime, 0.0f);
}

struct BlinkStep {
  float dt;
  State state;
  float weight;
};

TEST_F(BlinkTest, TimingTableWithTheHubsValues) {
  GameObject* root = MakeFace();
  auto* blink = root->AddComponent<AutoBlink>();
  blink->Initalize(7, 2, 0.05f, 0.1f);
  // Noise is zero here (every random draw is 0.5), so each open phase lasts 6.8 s.
  const BlinkStep steps[] = {
      {6.79f, State::OPENED, 0.0f},     {0.035f, State::CLOSING, 0.5f}, {0.05f, State::CLOSED, 1.0f},
      {0.1f, State::OPENING, 0.5f},     {0.05f, State::OPENED, 0.0f},   {6.5f, State::OPENED, 0.0f},
      {0.3125f, State::CLOSING, 0.75f}, {0.2f, State::OPENED, 0.0f},
  };
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(i++);
    const float w = BlinkAfter(blink, root, s.dt);
    EXPECT_EQ(blink->eyeStateTime.state, s.state);
    EXPECT_NEAR(w, s.weight, 2e-3f);
  }
}

struct LongFrameCase {
  float dt;
  State state;
  float weight;
};

TEST_F(BlinkTest, FramesLongerThanTheCycleAreFoldedFirst) {
  // Cycle length is 7 + 6 * 2 = 19 s.
  const LongFrameCase cases[] = {{19.0f, State::OPENED, 0.0f},
                                 {20.0f, State::OPENED, 0.0f},
                                 {25.9f, State::CLOSED, 1.0f},
                                 {57.0f + 6.825f, State::CLOSING, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    GameObject* root = MakeFace();
    auto* blink = root->AddComponent<AutoBlink>();
    blink->Initalize(7, 2, 0.05f, 0.1f);
    const float w = BlinkAfter(blink, root, c.dt);
    EXPECT_EQ(blink->eyeStateTime.state, c.state);
    EXPECT_NEAR(w, c.weight, 5e-3f);
  }
}

TEST_F(BlinkTest, NoiseStretchesOrCancelsTheOpenTime) {
  struct NoiseCase {
    double draw;
    float open;
  };
  // Six draws of 1 add 2*2*3 = 12 s; six draws of 0 take 12 s away and the open time is floored at 0.
  for (const NoiseCase c : {NoiseCase{1.0, 18.8f}, NoiseCase{0.0, 0.0f}}) {
    SCOPED_TRACE(c.draw);
    engine::Random::SetSource(std::make_shared<FixedRandom>(c.draw));
    GameObject* root = MakeFace();
    auto* blink = root->AddComponent<AutoBlink>();
    blink->Initalize(7, 2, 0.05f, 0.1f);
    BlinkAfter(blink, root, 6.9f);   // closed
    BlinkAfter(blink, root, 0.1f);   // opening
    // The noise is looked for in this second open phase: 6.8 + 12 = 18.8 for draws of 1, and 6.8 -
    // 12 = -5.2, floored at 0, for draws of 0.
    BlinkAfter(blink, root, 0.05f);  // opened again: a new noisy duration
    if (c.open > 0) {
      EXPECT_EQ(blink->eyeStateTime.state, State::OPENED);
      EXPECT_NEAR(blink->eyeStateTime.continueTime, c.open, 1e-4f);
    } else {
      EXPECT_NE(blink->eyeStateTime.state, State::OPENED);  // eyes start closing at once
    }
  }
}

TEST_F(BlinkTest, ACycleOfZeroLengthEnds) {
  GameObject* root = MakeFace();
  auto* blink = root->AddComponent<AutoBlink>();
  // With four phases of length zero, stepping through them uses up no frame time, and a weight
  // worked out as elapsed over duration would be 0 / 0. The call has to return all the same, with
  // a finite weight from 0 to 1.
  blink->Initalize(0, 0, 0, 0);
  for (float dt : {0.0f, 0.016f, 5.0f}) {
    const float w = BlinkAfter(blink, root, dt);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_GE(w, 0.0f);
    EXPECT_LE(w, 1.0f);
  }
}

TEST_F(BlinkTest, ItsOwnOutputNeverBecomesTheBase) {
  GameObject* root = MakeFace();
  auto* blink = root->AddComponent<AutoBlink>();
  blink->Initalize(7, 2, 0.05f, 0.1f);
  // Through a whole blink and well into the next open phase: the eyes open again fully.
  EXPECT_NEAR(BlinkAfter(blink, root, 6.9f), 1.0f, 1e-4f);
  EXPECT_NEAR(BlinkAfter(blink, root, 0.075f), 0.5f, 2e-3f);
  EXPECT_NEAR(BlinkAfter(blink, root, 0.05f), 0.0f, 1e-4f);
  EXPECT_NEAR(BlinkAfter(blink, root, 1.0f), 0.0f, 1e-4f);

  // A base someone else set is kept as the base, and the blink adds toward 1 on top of it.
  Set(root, BlendShapePreset::Blink, 0.3f);
  EXPECT_NEAR(BlinkAfter(blink, root, 0.5f), 0.3f, 1e-4f);
  EXPECT_NEAR(BlinkAfter(blink, root, 5.3f), 0.3f + 0.5f * 0.7f, 2e-3f);
  EXPECT_NEAR(BlinkAfter(blink, root, 0.05f), 1.0f, 1e-4f);
  EXPECT_NEAR(BlinkAfter(blink, root, 0.2f), 0.3f, 1e-4f);
}

struct MixCase {
  const char* name;
  float joy, blink, angry, a;
  float neutral, blinkOut;
};

TEST_F(BlinkTest, AdjusterMixesNeutralAndDampsTheBlink) {
  // Neutral is 1 minus the sum of the other expressions, not below 0, and the blink does not count
  // in that sum: 1 - 0.25 - 0.25 = 0.5 despite a blink of 0.8. The blink is scaled by 1 - Joy;
  // Angry and A leave it alone.
  const MixCase cases[] = {
      {"nothing set", 0, 0, 0, 0, 1, 0},
      {"joy cancels the blink", 1, 1, 0, 0, 0, 0},
      {"half joy halves it", 0.5f, 1, 0, 0, 0.5f, 0.5f},
      {"others leave some neutral", 0, 0.8f, 0.25f, 0.25f, 0.5f, 0.8f},
      {"sum above one floors neutral", 0, 0, 0.7f, 0.6f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* root = MakeFace();
    auto* mixer = root->AddComponent<BlendShapeAdjuster>();
    Set(root, BlendShapePreset::Joy, c.joy);
    Set(root, BlendShapePreset::Blink, c.blink);
    Set(root, BlendShapePreset::Angry, c.angry);
    Set(root, BlendShapePreset::A, c.a);
    mixer->Adjust();
    EXPECT_NEAR(Value(root, BlendShapePreset::Neutral), c.neutral, 1e-5f);
    EXPECT_NEAR(Value(root, BlendShapePreset::Blink), c.blinkOut, 1e-5f);
  }
  auto* bare = GameObject::Create("NoFace")->AddComponent<BlendShapeAdjuster>();
  EXPECT_FALSE(bare->vrmBlendShapeProxy);
  bare->Adjust();
}

// The composed face: the copy in LateUpdate, then blink and mixer after the full-body solve, as the hub chains them.
class ComposedFaceTest : public FaceTest {
 protected:
  void SetUp() override {
    FaceTest::SetUp();
    root = MakeFace();
    driver = root->AddComponent<VRMBlendShapeAnimator>();
    blink = root->AddComponent<AutoBlink>();
    blink->Initalize(7, 2, 0.05f, 0.1f);
    mixer = root->AddComponent<BlendShapeAdjuster>();
    hook = engine::AddLoopHook(engine::LoopHook::FullBodyIK, 100, [this] {
      // The order matters: the mixer has to damp the blink written in this very frame.
      blink->Blink();
      mixer->Adjust();
    });
    // The driver builds its mesh during the first frame, and Animate needs that mesh.
    engine::PlayerLoop::Step(1, 0.01f);
  }
  void TearDown() override {
    // The hook captures this fixture and its components, so it goes before the base class resets
    // the loop.
    engine::RemoveLoopHook(hook);
    FaceTest::TearDown();
  }
  void Animate(const char* shape, float weight) {
    // Stands in for a clip: the weight (0 to 100) stays on the mesh and is copied to the proxy
    // frame after frame until it is changed.
    driver->relatedSkindMesh->SetBlendShapeWeight(driver->relatedSkindMesh->sharedMesh()->GetBlendShapeIndex(shape),
                                                  weight);
  }
  float MaxBlinkOver(float seconds, float dt = 0.01f) {
    float best = 0;
    for (float t = 0; t < seconds; t += dt) {
      engine::PlayerLoop::Step(1, dt);
      best = std::max(best, Value(root, BlendShapePreset::Blink));
    }
    return best;
  }

  GameObject* root = nullptr;
  VRMBlendShapeAnimator* driver = nullptr;
  AutoBlink* blink = nullptr;
  BlendShapeAdjuster* mixer = nullptr;
  engine::LoopHookId hook = 0;
};

TEST_F(ComposedFaceTest, AnAnimatedClosedEyeStaysClosed) {
  Animate("Blink.Blink", 100);
  // 800 frames of 0.01 s make 8 s, which takes in the blink at 6.8 s. With a base of 1 the blink
  // has nothing left to add.
  for (int i = 0; i < 800; ++i) {
    engine::PlayerLoop::Step(1, 0.01f);
    ASSERT_FLOAT_EQ(Value(root, BlendShapePreset::Blink), 1.0f) << "frame " << i;
  }
  // Once the clip lets go, only the automatic blink remains and the eyes are open between blinks.
  Animate("Blink.Blink", 0);
  engine::PlayerLoop::Step(1, 0.01f);
  EXPECT_LT(Value(root, BlendShapePreset::Blink), 1.0f);
  // About 8 s have passed, so the next 7 s contain the second blink at 13.8 s and end near 15 s,
  // in an open phase.
  EXPECT_GT(MaxBlinkOver(7.0f), 0.9f);
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Blink), 0.0f);
}

TEST_F(ComposedFaceTest, JoyCancelsTheBlinkAndNeutralIgnoresIt) {
  Animate("Joy.Joy", 100);
  EXPECT_FLOAT_EQ(MaxBlinkOver(8.0f), 0.0f);
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Neutral), 0.0f);

  Animate("Joy.Joy", 50);
  const float halfJoyPeak = MaxBlinkOver(8.0f);
  // The peak of a full blink times 1 - 0.5. The 8 s sampled are longer than a cycle, so a blink
  // falls within them.
  EXPECT_NEAR(halfJoyPeak, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Neutral), 0.5f);
}

}  // namespace
