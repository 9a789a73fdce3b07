// The body behaviours of one avatar per frame: gaze target and constrained look-at, an arm gesture on the
// full-body IK, breathing, eye look-at and both hand poses.
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/ik/BipedReferences.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/vrm/VRMLookAt.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/character/body/BreathController.h"
#include "src/character/body/CharacterLookAtController.h"
#include "src/character/body/HumanoidHandPose.h"

#include "bench/support/CountingAllocator.h"

using namespace quillora;

namespace {

using engine::HumanBodyBones;
using engine::Transform;
using engine::Vector3;

// A hand-driven clock for the gesture. The frame loops write elapsed directly, so Tick has nothing
// to do, and the phase stays at Animating whatever the time is, so wrapping elapsed back to 0
// replays the motion without starting it again.
class LoopTimer final : public IAnimationTimer {
 public:
  AnimationPhase phase() const override { return AnimationPhase::Animating; }
  float elapsedTime() const override { return elapsed; }
  void Tick() override {}
  void Reset() override { elapsed = 0; }
  float elapsed = 0;
};

// Plain pointers to the root and the components Build adds to it; the struct itself owns only a
// share of the timer. Build hands that same timer to the gesture, which is how a frame loop moves
// the arm by writing timer->elapsed.
struct Avatar {
  engine::GameObject* root;
  engine::Animator* animator;
  CharacterLookAtController* gaze;
  BipedIKAnimation* gesture;
  Fornequil::BreathController::BreathController* breath;
  HumanoidHandPose* hands;
  engine::FullBodyBipedIK* ik;
  std::shared_ptr<LoopTimer> timer = std::make_shared<LoopTimer>();
};

// Creates one joint under parent and records its name for the avatar builder, which finds bones by
// name, so names have to be distinct. The position is relative to the parent; LastBone creates a
// joint that stays out of the map.
Transform* Bone(std::map<HumanBodyBones, std::string>& names, HumanBodyBones b, const std::string& name,
                Transform* parent, Vector3 local) {
  Transform* t = engine::GameObject::Create(name, parent)->transform();
  t->setLocalPosition(local);
  if (b != HumanBodyBones::LastBone) names[b] = name;
  return t;
}

// The order matters: the skeleton and its name map come first, then the animator's avatar, because
// GetBoneTransform needs that mapping for the eyes and the gesture. The solver hooks go on last,
// when the components they call exist.
Avatar Build() {
  std::map<HumanBodyBones, std::string> n;
  Avatar a{};
  a.root = engine::GameObject::Create("Avatar");
  Transform* hips = Bone(n, HumanBodyBones::Hips, "Hips", a.root->transform(), {0, 1, 0});
  Transform* spine = Bone(n, HumanBodyBones::Spine, "Spine", hips, {0, 0.1f, 0});
  Transform* chest = Bone(n, HumanBodyBones::Chest, "Chest", spine, {0, 0.15f, 0});
  Transform* upper = Bone(n, HumanBodyBones::UpperChest, "UpperChest", chest, {0, 0.1f, 0});
  Transform* neck = Bone(n, HumanBodyBones::Neck, "Neck", upper, {0, 0.1f, 0});
  Bone(n, HumanBodyBones::Head, "Head", neck, {0, 0.1f, 0});
  for (int side = 0; side < 2; ++side) {
    // Mirrors the x offsets, with left negative. The arms stand straight out: a hand ends 0.05 +
    // 0.1 + 0.25 + 0.25 = 0.65 from the middle, at height 1 + 0.1 + 0.15 + 0.1 + 0.05 = 1.4.
    float s = side == 0 ? -1.0f : 1.0f;
    std::string p = side == 0 ? "L" : "R";
    auto B = [side](HumanBodyBones l, HumanBodyBones r) { return side == 0 ? l : r; };
    Transform* sh = Bone(n, B(HumanBodyBones::LeftShoulder, HumanBodyBones::RightShoulder), p + "Shoulder", upper,
                         {s * 0.05f, 0.05f, 0});
    Transform* ua =
        Bone(n, B(HumanBodyBones::LeftUpperArm, HumanBodyBones::RightUpperArm), p + "UpperArm", sh, {s * 0.1f, 0, 0});
    Transform* la =
        Bone(n, B(HumanBodyBones::LeftLowerArm, HumanBodyBones::RightLowerArm), p + "LowerArm", ua, {s * 0.25f, 0, 0});
    Transform* hand =
        Bone(n, B(HumanBodyBones::LeftHand, HumanBodyBones::RightHand), p + "Hand", la, {s * 0.25f, 0, 0});
    // Adding f to this value relies on the fifteen finger bones of a hand being consecutive in the
    // enum, three joints per finger, starting at the thumb.
    int first = static_cast<int>(B(HumanBodyBones::LeftThumbProximal, HumanBodyBones::RightThumbProximal));
    for (int f = 0; f < 15; ++f) {
      // Joints 0, 3, 6, 9 and 12 start a finger at the hand; the others hang from the joint
      // before. For f = 4 on the left the parent is looked up as "LF3", so joints must be created
      // in ascending order.
      Transform* parent = f % 3 == 0 ? hand : nullptr;
      if (!parent) parent = engine::GameObject::Find(p + "F" + std::to_string(f - 1))->transform();
      Bone(n, static_cast<HumanBodyBones>(first + f), p + "F" + std::to_string(f), parent, {s * 0.03f, 0, 0});
    }
    Transform* th = Bone(n, B(HumanBodyBones::LeftUpperLeg, HumanBodyBones::RightUpperLeg), p + "UpperLeg", hips,
                         {s * 0.1f, -0.05f, 0});
    Transform* ca =
        Bone(n, B(HumanBodyBones::LeftLowerLeg, HumanBodyBones::RightLowerLeg), p + "LowerLeg", th, {0, -0.45f, 0});
    Bone(n, B(HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot), p + "Foot", ca, {0, -0.45f, 0});
  }
  a.animator = a.root->AddComponent<engine::Animator>();
  a.animator->setAvatar(engine::AvatarBuilder::BuildHumanAvatar(a.root, n));

  auto* eyes = a.root->AddComponent<engine::vrm::VRMLookAtHead>();
  eyes->Head = a.animator->GetBoneTransform(HumanBodyBones::Head);
  Transform* camera = engine::GameObject::Create("Camera")->transform();
  camera->setPosition({0.5f, 1.5f, 2});

  a.ik = a.root->AddComponent<engine::FullBodyBipedIK>();
  engine::BipedReferences refs;
  engine::BipedReferences::AutoDetectReferences(refs, a.root->transform());
  a.ik->SetReferences(refs);
  a.gaze = a.root->AddComponent<CharacterLookAtController>();
  a.gaze->Initalize(camera, a.animator);
  a.breath = a.root->AddComponent<Fornequil::BreathController::BreathController>();
  // With its own timing off, breathing is left to the body solver's OnPostUpdate hook added below.
  a.breath->updateTiming = Fornequil::BreathController::UpdateTiming::None;
  a.gesture = a.root->AddComponent<BipedIKAnimation>();
  a.gesture->Initialize();
  a.hands = a.root->AddComponentWith<HumanoidHandPose>([](HumanoidHandPose& h) {
    h._LeftShape = HumanoidHandPose::HandPose::Victory;
    h._RightShape = HumanoidHandPose::HandPose::ThumbUp;
  });

  // The gesture: hand out to a point and back, over five seconds.
  Transform* hand = a.animator->GetBoneTransform(HumanBodyBones::LeftHand);
  // The hand's pose is keyed relative to the chest, and the offset below is added to that local
  // position. The four keys at 0, 0.5, 4.5 and 5 seconds move the hand out in half a second, hold
  // it for four and bring it back in the last half.
  SerializableTransformKey from(hand, a.animator->GetBoneTransform(HumanBodyBones::Chest), 0);
  SerializableTransformKey to = from.CloneWithTime(0.5f);
  to.localPosition = to.localPosition + Vector3{0.1f, 0.2f, 0.25f};
  BipedIKAnimation::Keys keys{from, to, to.CloneWithTime(4.5f), from.CloneWithTime(5)};
  a.gesture->StartArmAnimation(&keys, &keys, nullptr, nullptr, a.timer);
  a.ik->solver.SetIKPositionWeight(1);

  auto& look = a.gaze->lookAtIK()->solver;
  // The hooks chain the behaviours through the two solves: the gaze target is updated before the
  // look-at solve and the gesture step follows it; the eyes and breathing follow the full-body
  // solve. A step moved to another hook would work on a different stage of the pose.
  look.OnPreUpdate.Add(a.gaze, &CharacterLookAtController::UpdateIKTarget);
  look.OnPostUpdate.Add(a.gesture, &BipedIKAnimation::PostLookAt);
  a.ik->solver.OnPostUpdate.Add(a.gaze, &CharacterLookAtController::UpdateEyeLootAt);
  a.ik->solver.OnPostUpdate.Add(a.breath, &Fornequil::BreathController::BreathController::Breath);
  return a;
}

// One whole engine frame with the avatar's behaviours (animator, IK solves, the steps in their hooks).
void BM_BodyFrame(benchmark::State& state) {
  engine::PlayerLoop::Reset();
  Avatar a = Build();
  // Three untimed frames let start-up work finish before measuring.
  engine::PlayerLoop::Step(3);
  for (auto _ : state) {
    // Wraps once past 4.9, so the largest value is about 4.917 and the last key at 5 is never
    // reached. One round takes roughly 295 frames and covers the reach, the hold and nearly all of
    // the return.
    a.timer->elapsed = a.timer->elapsed > 4.9f ? 0 : a.timer->elapsed + 1.0f / 60;
    engine::PlayerLoop::Step();
  }
  engine::PlayerLoop::Reset();
}
BENCHMARK(BM_BodyFrame)->Unit(benchmark::kMicrosecond);

// Only the behaviour steps and the two solves, as the hooks call them; counts heap allocations per frame.
void BM_BodySteps(benchmark::State& state) {
  engine::PlayerLoop::Reset();
  Avatar a = Build();
  engine::PlayerLoop::Step(3);
  engine::IKSolver& look = a.gaze->lookAtIK()->solver;
  long allocs = 0;
  for (auto _ : state) {
    a.timer->elapsed = a.timer->elapsed > 4.9f ? 0 : a.timer->elapsed + 1.0f / 60;
    // PlayerLoop does not run in this loop, so the clock is moved by hand. It happens before the
    // count is read, which keeps its allocations out of the result.
    engine::Time::AdvanceFrame(1.0f / 60);
    const long before = quillora::bench::AllocationCount();
    a.ik->FixTransforms();
    a.hands->LateUpdate();
    // This update also runs the gaze target and gesture steps through its hooks, and the body
    // solver's update below runs the eye and breathing steps, so their allocations count too.
    look.Update();
    a.ik->solver.Update();
    allocs += quillora::bench::AllocationCount() - before;
  }
  // An average over all iterations: 50 allocations in 100 frames show as 0.5, so a value below 1
  // means that some frames allocate and others don't.
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  engine::PlayerLoop::Reset();
}
BENCHMARK(BM_BodySteps)->Unit(benchmark::kMicrosecond);

}  // namespace
