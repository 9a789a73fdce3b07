/*
 * Drives Animator with tiny clips whose x value reveals which clip is playing and at what time,
 * then checks the cube's position and the reported state. Most tests build a Machine, attach its
 * controller to a Rig and advance time by explicit Update calls; one goes through PlayerLoop
 * instead. Update(0) applies a change such as a seek, a swapped clip or a new layer weight without
 * moving the clock. Later tests build their own controllers for exit times, blend shapes and root
 * motion.
 */
#include <cmath>

#include "AnimFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/BlendShapeTarget.h"

namespace animtest {

// A clip that moves "Cube" along x from x0 to x1 over `len` seconds.
AnimationClipPtr Slide(const char* name, float x0, float x1, float len, bool loop) {
  auto c = AnimationClip::Create(name);
  // The curve path is relative to the object holding the Animator, so it matches the child that
  // MakeRig names "Cube".
  c->SetCurve("Cube", "localPosition.x", AnimationCurve::Linear({0, len}, {x0, x1}));
  c->setLooping(loop);
  return c;
}

// Two states with value ranges that cannot be confused: Idle gives x = t over a looping second,
// Action gives x = 10 + t over two seconds. A trigger fades Idle into Action over 0.5 s, and
// Action cuts back once it has played through.
struct Machine {
  std::shared_ptr<AnimatorController> controller = AnimatorController::Create("Girl");
  AnimationClipPtr idle = Slide("GirlSittingState", 0, 1, 1, true);
  AnimationClipPtr action = Slide("IdleMotion", 10, 12, 2, false);
  Machine() {
    controller->AddParameter("DoAction", AnimatorControllerParameterType::Trigger);
    controller->AddParameter("Speed", AnimatorControllerParameterType::Float);
    int base = controller->AddLayer("Base Layer");
    int idleState = controller->AddState(base, "Idle", idle);
    int actionState = controller->AddState(base, "Action", action);
    controller->AddTransition(base, idleState, actionState)
        .AddCondition(AnimatorConditionMode::If, 0, "DoAction")
        .duration = 0.5f;
    auto& back = controller->AddTransition(base, actionState, idleState);
    back.hasExitTime = true;
    // Exit time is in clip lengths, not seconds: 1 means the end of the 2 s action.
    back.exitTime = 1;
    back.duration = 0;
  }
};

struct Rig {
  GameObject* root;
  Transform* cube;
  Animator* animator;
};

// Each call makes its own object and Animator, so several rigs can share one controller and still
// keep separate playback.
Rig MakeRig(std::shared_ptr<RuntimeAnimatorController> c) {
  Rig r;
  r.root = GameObject::Create("Model");
  r.cube = Bone("Cube", r.root->transform(), {});
  r.animator = r.root->AddComponent<Animator>();
  r.animator->setRuntimeAnimatorController(std::move(c));
  return r;
}

TEST_F(AnimTest, TriggerCrossFadesWithFullPathHashesAndExitTimeReturns) {
  Machine m;
  Rig r = MakeRig(m.controller);
  Animator& a = *r.animator;
  a.Update(0.25f);
  AnimatorStateInfo cur = a.GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(cur.fullPathHash, Animator::StringToHash("Base Layer.Idle"));
  EXPECT_EQ(cur.shortNameHash, Animator::StringToHash("Idle"));
  EXPECT_TRUE(cur.IsName("Base Layer.Idle"));
  EXPECT_TRUE(cur.loop);
  EXPECT_NEAR(r.cube->localPosition().x, 0.25f, 1e-5f);

  a.SetTrigger("DoAction");
  a.Update(0.25f);  // the transition starts after this step's advance
  ASSERT_TRUE(a.IsInTransition(0));
  EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Base Layer.Action"));
  a.Update(0.25f);  // halfway through the 0.5 s fade
  auto curClips = a.GetCurrentAnimatorClipInfo(0);
  auto nextClips = a.GetNextAnimatorClipInfo(0);
  ASSERT_EQ(curClips.size(), 1u);
  ASSERT_EQ(nextClips.size(), 1u);
  EXPECT_EQ(curClips[0].clip, m.idle);
  EXPECT_EQ(nextClips[0].clip, m.action);
  EXPECT_NEAR(curClips[0].weight, 0.5f, 1e-5f);
  EXPECT_NEAR(nextClips[0].weight, 0.5f, 1e-5f);
  // Idle at 0.75, Action at 0.25 s (x = 10.25): an even blend.
  EXPECT_NEAR(r.cube->localPosition().x, 0.5f * 0.75f + 0.5f * 10.25f, 1e-4f);
  // Normalised time divides by the clip's length: 0.25 s of 2 s is 0.125.
  EXPECT_NEAR(a.GetNextAnimatorStateInfo(0).normalizedTime, 0.125f, 1e-5f);

  // Completes the 0.5 s fade, so Action becomes the current state, now 0.5 s in.
  a.Update(0.25f);
  EXPECT_FALSE(a.IsInTransition(0));
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Action"));
  EXPECT_FALSE(a.GetNextAnimatorStateInfo(0).IsName("Action"));  // empty info when not fading

  // The trigger was consumed; the non-looping action leaves by exit time after 2 s.
  a.Update(1.0f);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Action"));
  // Action goes from 1.5 s to 2.1 s, past its 2 s end, and the zero duration makes the return
  // visible in the same step.
  a.Update(0.6f);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
}

TEST_F(AnimTest, PlayPositionsTheClipByHashLayerAndNormalizedTime) {
  Machine m;
  Rig r = MakeRig(m.controller);
  Animator& a = *r.animator;
  // Half of the 2 s action is 1 s, hence x = 10 + 1 = 11.
  a.Play(Animator::StringToHash("Base Layer.Action"), 0, 0.5f);
  a.Update(0);
  EXPECT_NEAR(r.cube->localPosition().x, 11.0f, 1e-5f);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).length, 2.0f);

  // Layer -1 finds the state; the default normalised time keeps a state that already plays where it is.
  a.Update(0.5f);
  // Action stands at 1.5 s of 2 s here, so 0.75 must survive this call; a restart would report 0.
  a.Play(Animator::StringToHash("Action"));
  a.Update(0);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-5f);
  a.Play("Idle", -1, 0.25f);
  a.Update(0);
  EXPECT_NEAR(r.cube->localPosition().x, 0.25f, 1e-5f);

  LogCapture log;
  // An unknown state warns once and leaves the current state playing.
  a.Play(Animator::StringToHash("Base Layer.Nope"), 0, 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimTest, OverrideSlotsSwapClipsByOriginalName) {
  Machine m;
  auto over = AnimatorOverrideController::Create(m.controller);
  Rig r = MakeRig(over);
  Animator& a = *r.animator;
  a.Update(0.5f);
  EXPECT_NEAR(r.cube->localPosition().x, 0.5f, 1e-5f);

  // At the kept time of 0.5 s this clip gives 5 + 0.5 * 2 = 6. The slot is keyed by the original
  // clip's name, not by the state name "Idle".
  auto replacement = Slide("Sway", 5, 7, 1, true);
  (*over)["GirlSittingState"] = replacement;
  EXPECT_EQ(static_cast<AnimationClipPtr>((*over)["GirlSittingState"]), replacement);
  a.Update(0);  // takes effect at once, the state keeps its time
  EXPECT_NEAR(r.cube->localPosition().x, 6.0f, 1e-5f);
  EXPECT_EQ(a.GetCurrentAnimatorClipInfo(0)[0].clip, replacement);

  std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> list;
  // Lists each original clip with its replacement, null where none is set; idle comes first, then
  // action.
  over->GetOverrides(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, m.idle);
  EXPECT_EQ(list[0].second, replacement);
  EXPECT_EQ(list[1].second, nullptr);

  list[0].second = nullptr;  // back to the original
  list[1].second = Slide("Wave", 20, 20, 1, false);
  over->ApplyOverrides(list);
  a.Update(0);
  EXPECT_NEAR(r.cube->localPosition().x, 0.5f, 1e-5f);
  // Resolve maps an original clip to its replacement even though the Action state is not playing.
  EXPECT_EQ(over->Resolve(m.action)->name(), "Wave");

  LogCapture log;
  // A name that matches no clip of the base controller is refused with a false result and one
  // warning.
  EXPECT_FALSE(over->SetOverride("NoSuchClip", replacement));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(AnimTest, PlayerLoopStepsEnabledAnimatorsOnActiveObjects) {
  Machine m;
  Rig on = MakeRig(m.controller);
  Rig off = MakeRig(m.controller);
  Rig hidden = MakeRig(m.controller);
  off.animator->setEnabled(false);
  hidden.root->SetActive(false);
  PlayerLoop::Step(6, 0.05f);
  // Six steps of 0.05 s make 0.3 s, and Idle's x equals its time.
  EXPECT_NEAR(on.cube->localPosition().x, 0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(off.cube->localPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(hidden.cube->localPosition().x, 0.0f);
  on.animator->speed = 0.5f;
  PlayerLoop::Step(2, 0.1f);
  // Half speed turns the further 0.2 s into 0.1 s of clip time: 0.3 + 0.1 = 0.4.
  EXPECT_NEAR(on.cube->localPosition().x, 0.4f, 1e-4f);
}

TEST_F(AnimTest, ExitTimeBelowOneFiresEachLoopWhenConditionsHold) {
  auto c = AnimatorController::Create();
  c->AddParameter("Go", AnimatorControllerParameterType::Bool);
  int l = c->AddLayer("Base Layer");
  int s0 = c->AddState(l, "Loop", Slide("L", 0, 1, 1, true));
  int s1 = c->AddState(l, "Done", Slide("D", 5, 5, 1, false));
  auto& t = c->AddTransition(l, s0, s1);
  t.hasExitTime = true;
  // The clip lasts 1 s, so seconds and normalised time coincide. Below 1 the exit point recurs in
  // each loop, at 0.5, 1.5 and so on, and the condition must hold when a step crosses it.
  t.exitTime = 0.5f;
  t.duration = 0;
  t.AddCondition(AnimatorConditionMode::If, 0, "Go");
  Rig r = MakeRig(c);
  r.animator->Update(0.6f);  // passes 0.5 with Go false: stays
  EXPECT_TRUE(r.animator->GetCurrentAnimatorStateInfo(0).IsName("Loop"));
  // Being past the exit point with the condition now true is not enough; the next crossing has to
  // come first.
  r.animator->SetBool("Go", true);
  r.animator->Update(0.6f);  // 1.2: not at the next 0.5 yet
  EXPECT_TRUE(r.animator->GetCurrentAnimatorStateInfo(0).IsName("Loop"));
  r.animator->Update(0.4f);  // 1.6 crosses 1.5
  EXPECT_TRUE(r.animator->GetCurrentAnimatorStateInfo(0).IsName("Done"));
}

TEST_F(AnimTest, SecondLayerBlendsByWeightOverTheBase) {
  Machine m;
  int upper = m.controller->AddLayer("Upper", 0.25f);
  m.controller->AddState(upper, "Hold", Slide("Hold", 100, 100, 1, true));
  Rig r = MakeRig(m.controller);
  r.animator->Update(0.5f);
  EXPECT_EQ(r.animator->layerCount(), 2);
  // The upper layer takes its weight and leaves the rest to the base: 0.375 + 25 = 25.375.
  EXPECT_NEAR(r.cube->localPosition().x, 0.75f * 0.5f + 0.25f * 100, 1e-3f);
  r.animator->SetLayerWeight(1, 0);
  r.animator->Update(0);
  // With the weight at zero the base value returns in full, so nothing of the earlier blend stays
  // in the pose.
  EXPECT_NEAR(r.cube->localPosition().x, 0.5f, 1e-5f);
}

// Shape weights by name, as a skinned renderer would hold them.
class FakeShapes : public Behaviour, public IBlendShapeTarget {
 public:
  float weights[2] = {0, 0};
  // Shape names contain a dot themselves, so "blendShape.Joy.Joy" must lose just its prefix to
  // match. Unknown names give -1, which is no valid index for the weight accessors below.
  int GetBlendShapeIndex(std::string_view n) const override { return n == "Joy.Joy" ? 0 : (n == "A.A" ? 1 : -1); }
  float GetBlendShapeWeight(int i) const override { return weights[i]; }
  void SetBlendShapeWeight(int i, float w) override { weights[i] = w; }
};

TEST_F(AnimTest, BlendShapeCurvesWriteThroughTheTargetInterface) {
  auto clip = AnimationClip::Create("Smile");
  clip->SetCurve("", "blendShape.Joy.Joy", AnimationCurve::Linear({0, 1}, {0, 100}));
  // No shape has this name; the curve is accepted but must not disturb the weights that do exist.
  clip->SetCurve("", "blendShape.Missing", AnimationCurve::Linear({0, 1}, {0, 100}));
  auto c = AnimatorController::Create();
  c->AddState(c->AddLayer("Base Layer"), "Smile", clip);
  GameObject* g = GameObject::Create("Face");
  auto* shapes = g->AddComponent<FakeShapes>();
  auto* a = g->AddComponent<Animator>();
  a->setRuntimeAnimatorController(c);
  a->Update(0.5f);
  EXPECT_NEAR(shapes->weights[0], 50, 1e-3f);
  EXPECT_FLOAT_EQ(shapes->weights[1], 0);
  // SetCurve reports a property it does not support by returning false.
  EXPECT_FALSE(clip->SetCurve("", "color.r", AnimationCurve::Linear({0}, {1})));
}

TEST_F(AnimTest, RootMotionMovesTheObjectInsteadOfTheHips) {
  Humanoid h = MakeHumanoid();
  auto walk = AnimationClip::Create("Walk");
  walk->SetCurve("Hips", "localPosition.x", AnimationCurve::Linear({0, 1}, {0, 2}));
  // Held at 1 to match the hips' rest height, so the walk is purely sideways at 2 m/s.
  walk->SetCurve("Hips", "localPosition.y", AnimationCurve::Linear({0, 1}, {1, 1}));
  walk->SetCurve("Hips", "localPosition.z", AnimationCurve::Linear({0, 1}, {0, 0}));
  walk->setLooping(true);
  auto c = AnimatorController::Create();
  c->AddState(c->AddLayer("Base Layer"), "Walk", walk);
  auto* a = h.root->AddComponent<Animator>();
  // The avatar tells the Animator which transform is the hips, whose travel root motion hands to
  // the object.
  a->setAvatar(h.avatar);
  a->setRuntimeAnimatorController(c);
  a->applyRootMotion = true;
  for (int i = 0; i < 6; ++i) a->Update(0.25f);  // 1.5 s: one wrap
  // 1.5 s at 2 m/s is 3 m. The hips curve jumps from 2 back to 0 at the loop, so the root has to
  // add up travel across the wrap rather than copy the curve.
  EXPECT_NEAR(h.root->transform()->position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(h.Get(HumanBodyBones::Hips)->localPosition().x, 0.0f, 1e-5f);
  a->applyRootMotion = false;
  a->Update(0.25f);
  EXPECT_NEAR(h.root->transform()->position().x, 3.0f, 1e-3f);
  // With root motion off the curve drives the hips directly: clip time is 1.75 s, or 0.75 s into
  // the loop, giving x = 1.5, while the root keeps the distance it has covered.
  EXPECT_NEAR(h.Get(HumanBodyBones::Hips)->localPosition().x, 1.5f, 1e-4f);
  EXPECT_TRUE(a->isHuman());
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LeftHand), h.Get(HumanBodyBones::LeftHand));
  // MakeHumanoid maps no jaw, and an unmapped bone yields null.
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Jaw), nullptr);
}

}  // namespace animtest
