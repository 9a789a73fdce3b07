/*
 * Measures the time and the heap allocations of one animated humanoid's frame. Build makes the
 * skeleton, its avatar, two clips with a controller that cross-fades between them, and the look-at
 * and full-body solvers. The benchmark then calls the animator and the solvers by hand in a fixed
 * order, first untimed to warm up and then in the timed loop. Replaced global allocation functions
 * count for the whole process, so the figure reported is the difference between two readings of
 * the counter.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/Core.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/ik/IKSolverLookAt.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Counts heap allocations so the benchmark can report those made per frame.
static std::atomic<long> gAllocations{0};
// malloc(0) may return null, which would look like a failure here, so an empty request asks for
// one byte. Relaxed order is enough because the counter guards no other data. The default array
// form calls this one, so it is counted too.
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The memory comes from malloc above, so both forms must give it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;
using B = HumanBodyBones;

// Plain pointers into the scene, which this struct does not delete. names records what each bone's
// object is called; the avatar, the clips' curve paths and the bone count are all taken from it.
struct Character {
  GameObject* root;
  std::map<B, std::string> names;
  Animator* animator;
  LookAtIK* look;
  FullBodyBipedIK* full;
};

// Names the object after its bone and records that name in c.names, so a bone made any other way
// would be left out of the avatar and the clips. local is the offset from the parent, which must
// exist already; the returned transform serves as the parent of the next bone.
Transform* AddBone(Character& c, B bone, Transform* parent, Vector3 local) {
  std::string name(HumanTrait::BoneName(static_cast<int>(bone)));
  GameObject* g = GameObject::Create(name, parent);
  g->transform()->setLocalPosition(local);
  c.names[bone] = name;
  return g->transform();
}

// All 55 humanoid bones, T-pose.
Character Build() {
  Character c;
  c.root = GameObject::Create("Avatar");
  Transform* r = c.root->transform();
  Transform* hips = AddBone(c, B::Hips, r, {0, 1, 0});
  Transform* spine = AddBone(c, B::Spine, hips, {0, 0.1f, 0});
  Transform* chest = AddBone(c, B::Chest, spine, {0, 0.15f, 0});
  Transform* upper = AddBone(c, B::UpperChest, chest, {0, 0.15f, 0});
  Transform* neck = AddBone(c, B::Neck, upper, {0, 0.1f, 0});
  Transform* head = AddBone(c, B::Head, neck, {0, 0.1f, 0});
  AddBone(c, B::LeftEye, head, {-0.03f, 0.06f, 0.08f});
  AddBone(c, B::RightEye, head, {0.03f, 0.06f, 0.08f});
  AddBone(c, B::Jaw, head, {0, 0.02f, 0.03f});
  // Both sides share the same numbers: s is -1 for the left and 1 for the right, which mirrors x.
  // Each pass adds 23 bones, which with the 9 above makes 55.
  for (int side = 0; side < 2; ++side) {
    bool L = side == 0;
    float s = L ? -1.0f : 1.0f;
    auto pick = [L](B l, B rr) { return L ? l : rr; };
    Transform* sh = AddBone(c, pick(B::LeftShoulder, B::RightShoulder), upper, {s * 0.05f, 0.05f, 0});
    Transform* ua = AddBone(c, pick(B::LeftUpperArm, B::RightUpperArm), sh, {s * 0.1f, 0, 0});
    Transform* la = AddBone(c, pick(B::LeftLowerArm, B::RightLowerArm), ua, {s * 0.3f, 0, 0});
    Transform* hand = AddBone(c, pick(B::LeftHand, B::RightHand), la, {s * 0.25f, 0, 0});
    int first = static_cast<int>(L ? B::LeftThumbProximal : B::RightThumbProximal);
    // Relies on each hand's 15 finger bones being consecutive in the enum, thumb first, three
    // joints to a finger: f = 1, j = 2 gives first + 5, and the last is first + 14. The z offset
    // runs from 0.04 for the first finger to -0.04 for the fifth and is applied at each joint, so
    // the fingers fan out.
    for (int f = 0; f < 5; ++f) {
      Transform* p = hand;
      for (int j = 0; j < 3; ++j)
        p = AddBone(c, static_cast<B>(first + f * 3 + j), p, {s * (j == 0 ? 0.08f : 0.03f), 0, 0.04f - 0.02f * f});
    }
    Transform* ul = AddBone(c, pick(B::LeftUpperLeg, B::RightUpperLeg), hips, {s * 0.1f, -0.05f, 0});
    Transform* ll = AddBone(c, pick(B::LeftLowerLeg, B::RightLowerLeg), ul, {0, -0.45f, 0});
    Transform* ft = AddBone(c, pick(B::LeftFoot, B::RightFoot), ll, {0, -0.45f, 0});
    AddBone(c, pick(B::LeftToes, B::RightToes), ft, {0, -0.05f, 0.12f});
  }
  auto avatar = AvatarBuilder::BuildHumanAvatar(c.root, c.names);

  // Two clips keying every bone's rotation (30 keys over 2 s) and the hips' position.
  auto makeClip = [&](const char* name, float phase) {
    auto clip = AnimationClip::Create(name);
    clip->setLooping(true);
    for (auto& [bone, boneName] : c.names) {
      std::string path;
      // Walks up from the bone and puts each parent's name in front, stopping before the root, so
      // the path is relative to the object that carries the animator. The chest's path is the
      // names of hips, spine and chest joined by slashes.
      for (Transform* x = detail::FindBone(r, boneName); x && x != r; x = x->parent())
        path = x->name() + (path.empty() ? "" : "/" + path);
      std::vector<float> times, qx, qy, qz, qw;
      for (int k = 0; k < 30; ++k) {
        // Dividing by 29 puts the 30 keys on both ends of the clip: k = 0 is 0 s and k = 29 is 2
        // s. The bone's number shifts the x swing so that bones differ, and phase makes the two
        // clips differ.
        float tk = k * 2.0f / 29;
        Quaternion q = Quaternion::Euler(8 * std::sin(tk * 3 + phase + static_cast<int>(bone)), 5 * std::cos(tk * 2),
                                         3 * std::sin(tk));
        times.push_back(tk);
        qx.push_back(q.x);
        qy.push_back(q.y);
        qz.push_back(q.z);
        qw.push_back(q.w);
      }
      clip->SetCurve(path, "localRotation.x", AnimationCurve::Smooth(times, qx));
      clip->SetCurve(path, "localRotation.y", AnimationCurve::Smooth(times, qy));
      clip->SetCurve(path, "localRotation.z", AnimationCurve::Smooth(times, qz));
      clip->SetCurve(path, "localRotation.w", AnimationCurve::Smooth(times, qw));
    }
    // A dip of 2 cm around the height of 1 that the hips were built at.
    clip->SetCurve("Hips", "localPosition.y", AnimationCurve::Smooth({0, 1, 2}, {1, 0.98f, 1}));
    return clip;
  };
  auto controller = AnimatorController::Create("Bench");
  controller->AddParameter("DoAction", AnimatorControllerParameterType::Trigger);
  int base = controller->AddLayer("Base Layer");
  int idle = controller->AddState(base, "Idle", makeClip("Idle", 0));
  int action = controller->AddState(base, "Action", makeClip("Action", 1));
  controller->AddTransition(base, idle, action).AddCondition(AnimatorConditionMode::If, 0, "DoAction").duration = 0.5f;
  // This transition has no condition: the exit time alone brings the character back to Idle, so
  // one trigger causes two cross-fades.
  auto& back = controller->AddTransition(base, action, idle);
  back.hasExitTime = true;
  back.exitTime = 0.9f;
  back.duration = 0.5f;

  c.animator = c.root->AddComponent<Animator>();
  // The avatar is set before the solvers are wired, since bone() below finds its transforms
  // through the animator.
  c.animator->setAvatar(avatar);
  c.animator->setRuntimeAnimatorController(controller);
  c.look = c.root->AddComponent<LookAtIK>();
  auto bone = [&](B b) { return c.animator->GetBoneTransform(b); };
  c.look->solver.SetChain({bone(B::Spine), bone(B::Chest), bone(B::UpperChest)}, bone(B::Head),
                          {bone(B::LeftEye), bone(B::RightEye)}, r);
  c.look->solver.bodyWeight = 0.3f;
  c.look->solver.headWeight = 0.8f;
  c.look->solver.IKPosition = {1, 1.6f, 2};
  c.full = c.root->AddComponent<FullBodyBipedIK>();
  BipedReferences refs;
  BipedReferences::AutoDetectReferences(refs, r);
  c.full->SetReferences(refs);
  // Targets are objects without a parent, so the character's own motion does not carry them along.
  // The left hand is held in position and rotation; the right hand in position only, with a goal
  // for the bend of its arm.
  auto target = [](Vector3 p) {
    GameObject* g = GameObject::Create("target");
    g->transform()->setPosition(p);
    return g->transform();
  };
  c.full->solver.leftHandEffector.target = target({-0.3f, 1.2f, 0.3f});
  c.full->solver.leftHandEffector.positionWeight = 1;
  c.full->solver.leftHandEffector.rotationWeight = 1;
  c.full->solver.rightHandEffector.target = target({0.35f, 1.1f, 0.25f});
  c.full->solver.rightHandEffector.positionWeight = 1;
  c.full->solver.rightArmChain.bendConstraint.bendGoal = target({0.6f, 1.0f, -0.3f});
  c.full->solver.rightArmChain.bendConstraint.weight = 1;
  return c;
}

// One character frame: animator evaluation (with a cross-fade every few seconds), look-at, full-body.
void BM_CharacterFrame(benchmark::State& state) {
  PlayerLoop::Reset();
  Character c = Build();
  int frame = 0;
  auto step = [&] {
    // At 1/60 s a step, the trigger fires every 4 s. The calls below depend on their order: the
    // animator writes the pose first, then look-at works on it, and the full-body solver comes
    // last, on the pose with the look-at already in it.
    if (++frame % 240 == 0) c.animator->SetTrigger("DoAction");
    c.full->FixTransforms();
    c.look->FixTransforms();
    c.animator->Update(1.0f / 60);
    c.look->UpdateSolver();
    c.full->UpdateSolver();
  };
  // 300 steps pass the first trigger at step 240 and leave 60 more, 1 s, for its 0.5 s fade.
  for (int i = 0; i < 300; ++i) step();  // warm up: bindings, first cross-fades
  // Read after the warm-up, so what Build and the first steps allocate is not charged to the timed
  // frames.
  long before = gAllocations.load();
  long frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1));
  state.counters["bones"] = static_cast<double>(c.names.size());
  PlayerLoop::Reset();
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
