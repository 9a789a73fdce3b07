/*
 * Builds the character's animation data in code: the state machine, the clips for both modes, the
 * reaction gestures and the effect templates. Clips start from a sitting or standing base pose;
 * the key functions lay offsets over it at chosen times, and MakeClip turns the keys into humanoid
 * curves. Reaction clips, arm gestures and effects are made separately but share a time scale of a
 * little over 5 s, so a change to one length affects the others. Build gathers everything, and is
 * the one place that decides whether templates are created.
 */
#include "src/character/scenedata/CharacterSceneData.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/anim/Animation.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "src/character/LegacyAnimationController.h"
#include "src/character/MotionManager.h"

namespace quillora {

using engine::AnimationClip;
using engine::AnimationClipPtr;
using engine::AnimationCurve;
using engine::Quaternion;
using engine::Vector3;
using HB = engine::HumanBodyBones;

namespace {

// A pose: Euler offsets in degrees per bone (on top of the rest rotation) and a hips height factor.
struct Pose {
  std::map<HB, Vector3> euler;
  float hipsHeight = 1;  // fraction of the rest height
  // Offsets are added to a copy, angle by angle, so the base stays usable for the next key. A
  // sitting left lower leg at x = 25 given -20 ends at 5, not at -20.
  Pose With(std::initializer_list<std::pair<const HB, Vector3>> more) const {
    Pose p = *this;
    for (const auto& [b, e] : more) {
      Vector3& v = p.euler[b];
      v = Vector3{v.x + e.x, v.y + e.y, v.z + e.z};
    }
    return p;
  }
};

struct Key {
  float time;
  Pose pose;
};

// Keys every bone any pose names (a bone a pose leaves out stays at the rest rotation there) with smooth curves, in
// humanoid terms: rotations relative to the reference rest pose and the hips' position on the reference skeleton
// `bones` (the built-in avatar), so any humanoid model plays them.
AnimationClipPtr MakeClip(const std::string& name, const HumanoidBonePaths& bones, const std::vector<Key>& keys,
                          bool loop) {
  auto clip = AnimationClip::Create(name);
  clip->setLooping(loop);
  // Collects the union of bones over all keys, since a bone named in one key needs a value at each
  // key time for its curves to line up with `times`.
  std::map<HB, bool> used;
  for (const Key& k : keys)
    for (const auto& [b, e] : k.pose.euler) used[b] = true;
  std::vector<float> times;
  for (const Key& k : keys) times.push_back(k.time);
  for (const auto& [bone, _] : used) {
    if (!bones.Has(bone)) continue;
    std::vector<float> cx, cy, cz, cw;
    // Starting from identity gives the first key a non-negative w; each later key is then compared
    // with the one before it.
    Quaternion prev = Quaternion::identity;
    for (const Key& k : keys) {
      auto it = k.pose.euler.find(bone);
      Quaternion q = it == k.pose.euler.end() ? Quaternion::identity : Quaternion::Euler(it->second);
      // Stay on one hemisphere so the component curves do not swing through zero.
      if (Quaternion::Dot(prev, q) < 0) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
      prev = q;
      cx.push_back(q.x);
      cy.push_back(q.y);
      cz.push_back(q.z);
      cw.push_back(q.w);
    }
    clip->SetHumanCurve(bone, "localRotation.x", AnimationCurve::Smooth(times, cx));
    clip->SetHumanCurve(bone, "localRotation.y", AnimationCurve::Smooth(times, cy));
    clip->SetHumanCurve(bone, "localRotation.z", AnimationCurve::Smooth(times, cz));
    clip->SetHumanCurve(bone, "localRotation.w", AnimationCurve::Smooth(times, cw));
  }
  // The hips also get a position, because rotations alone cannot lower the body. Only the height
  // is scaled: a rest height of 1.0 and a factor of 0.15 put the hips at 0.15, with x and z left
  // at rest.
  if (bones.Has(HB::Hips)) {
    const auto& hips = bones[HB::Hips];
    std::vector<float> xs, ys, zs;
    for (const Key& k : keys) {
      xs.push_back(hips.restPosition.x);
      ys.push_back(hips.restPosition.y * k.pose.hipsHeight);
      zs.push_back(hips.restPosition.z);
    }
    clip->SetHumanCurve(HB::Hips, "localPosition.x", AnimationCurve::Smooth(times, xs));
    clip->SetHumanCurve(HB::Hips, "localPosition.y", AnimationCurve::Smooth(times, ys));
    clip->SetHumanCurve(HB::Hips, "localPosition.z", AnimationCurve::Smooth(times, zs));
  }
  // The last key sets the length, so keys must be listed in rising time order. No keys gives
  // length 0.
  clip->setLength(keys.empty() ? 0 : keys.back().time);
  return clip;
}

// Arms relaxed at the sides (the avatar is modelled in a T-pose: left arm along -X, right along +X).
Pose StandingBase() {
  Pose p;
  // The signs mirror each other because the arms point opposite ways: +72 about Z swings the -X
  // arm down, and -72 does so for the +X arm. The zero entries matter too: they make MakeClip
  // write curves holding those bones at rest, where an unnamed bone would get none.
  p.euler = {{HB::LeftUpperArm, {0, 0, 72}}, {HB::RightUpperArm, {0, 0, -72}},
             {HB::LeftLowerArm, {0, 12, 0}}, {HB::RightLowerArm, {0, -12, 0}},
             {HB::LeftShoulder, {0, 0, 0}},  {HB::RightShoulder, {0, 0, 0}},
             {HB::Spine, {0, 0, 0}},         {HB::Chest, {0, 0, 0}},
             {HB::Neck, {0, 0, 0}},          {HB::Head, {0, 0, 0}},
             {HB::LeftUpperLeg, {0, 0, 0}},  {HB::RightUpperLeg, {0, 0, 0}},
             {HB::LeftLowerLeg, {0, 0, 0}},  {HB::RightLowerLeg, {0, 0, 0}}};
  return p;
}

// Sitting on the ground, legs forward with the knees a little up, hands beside the hips.
Pose SittingBase() {
  // Entries set here replace the standing ones instead of adding to them, so the left upper arm is
  // at 78 and not 72 + 78. Lower arms, chest, neck and head keep their standing values.
  Pose p = StandingBase();
  p.hipsHeight = 0.15f;
  // -95 lifts the thigh just past horizontal. The 25 on the lower leg is relative to the thigh,
  // leaving the shin at about -70, so it slopes down from the knee to the foot.
  p.euler[HB::LeftUpperLeg] = {-95, -6, 0};
  p.euler[HB::RightUpperLeg] = {-95, 6, 0};
  p.euler[HB::LeftLowerLeg] = {25, 0, 0};
  p.euler[HB::RightLowerLeg] = {25, 0, 0};
  p.euler[HB::LeftUpperArm] = {0, 10, 78};
  p.euler[HB::RightUpperArm] = {0, -10, -78};
  p.euler[HB::Spine] = {-4, 0, 0};
  return p;
}

// The first and last keys are both the base pose, so the loop wraps without a jump.
std::vector<Key> IdleKeys(const Pose& base) {
  // A slow sway and breath-like rise of the chest, looping.
  return {{0, base},
          {1.5f, base.With({{HB::Spine, {0, 0, 1.5f}}, {HB::Chest, {-1, 0, 0}}, {HB::Head, {1.5f, 0, -1}}})},
          {3.0f, base.With({{HB::Spine, {0, 0, -1.5f}}, {HB::Head, {0, 0, 1}}})},
          {4.0f, base}};
}

// The standing bow is held by two equal keys from 0.6 s to 1.4 s. The sitting version starts with
// the head already raised by 10 degrees, so it does not begin in the base pose as the other one
// does.
std::vector<Key> InitialKeys(const Pose& base, bool standing) {
  // A small bow (standing) or a look up and settle (sitting), ending in the base pose.
  if (standing)
    return {{0, base},
            {0.6f, base.With({{HB::Spine, {12, 0, 0}}, {HB::Chest, {8, 0, 0}}, {HB::Head, {10, 0, 0}}})},
            {1.4f, base.With({{HB::Spine, {12, 0, 0}}, {HB::Chest, {8, 0, 0}}, {HB::Head, {10, 0, 0}}})},
            {2.4f, base}};
  return {{0, base.With({{HB::Head, {-10, 0, 0}}})}, {0.8f, base.With({{HB::Head, {-6, 10, 0}}})}, {1.8f, base}};
}

// Chest, neck and head turn one on top of the other, so the face ends up 5 + 12 + 16 = 33 degrees
// to a side. Paired equal keys hold each side for 1.2 s.
std::vector<Key> LookAroundKeys(const Pose& base) {
  return {{0, base},
          {0.8f, base.With({{HB::Neck, {0, 12, 0}}, {HB::Head, {0, 16, 0}}, {HB::Chest, {0, 5, 0}}})},
          {2.0f, base.With({{HB::Neck, {0, 12, 0}}, {HB::Head, {0, 16, 0}}, {HB::Chest, {0, 5, 0}}})},
          {3.0f, base.With({{HB::Neck, {0, -12, 0}}, {HB::Head, {0, -16, 0}}, {HB::Chest, {0, -5, 0}}})},
          {4.2f, base.With({{HB::Neck, {0, -12, 0}}, {HB::Head, {0, -16, 0}}, {HB::Chest, {0, -5, 0}}})},
          {5.0f, base}};
}

// The -140 is added to the lowered arm: standing, 72 - 140 = -68, which is 68 degrees above the
// T-pose line; sitting, 78 - 140 = -62.
std::vector<Key> StretchKeys(const Pose& base) {
  // Both arms up over the head, a lean back, down again.
  const Pose up = base.With({{HB::LeftUpperArm, {0, 0, -140}},
                             {HB::RightUpperArm, {0, 0, 140}},
                             {HB::Spine, {-6, 0, 0}},
                             {HB::Head, {-8, 0, 0}}});
  return {{0, base}, {1.0f, up}, {2.2f, up.With({{HB::Chest, {-3, 0, 0}}})}, {3.4f, base}};
}

// The spine leans 3 degrees against the tilt, so the head ends at about 14 + 6 - 3 = 17 degrees.
std::vector<Key> TiltKeys(const Pose& base) {
  const Pose tilt = base.With({{HB::Head, {0, 0, 14}}, {HB::Neck, {0, 0, 6}}, {HB::Spine, {0, 0, -3}}});
  return {{0, base}, {0.7f, tilt}, {2.3f, tilt}, {3.0f, base}};
}

// Relies on the sitting base, where the knee is bent by 25: each swing brings one leg to 5 while
// the other returns to 25. On the standing base the same offset would give -20.
std::vector<Key> LegSwingKeys(const Pose& base) {
  // Sitting only: the lower legs swing in turn.
  return {{0, base},
          {0.6f, base.With({{HB::LeftLowerLeg, {-20, 0, 0}}})},
          {1.2f, base.With({{HB::RightLowerLeg, {-20, 0, 0}}})},
          {1.8f, base.With({{HB::LeftLowerLeg, {-20, 0, 0}}})},
          {2.4f, base.With({{HB::RightLowerLeg, {-20, 0, 0}}})},
          {3.0f, base}};
}

// Reactions last past 5 s, the end of their arm gesture; the body moves a little under it.
std::vector<Key> ReactionKeys(const Pose& base, int index) {
  // Poses a and b alternate between 0.6 s and 4.2 s. The base pose is keyed at both 5.0 s and 5.5
  // s, so the body is at rest for the last half second. Any index other than 0 or 1 gets the sway.
  Pose a = base, b = base;
  switch (index) {
    case 0:  // wave: head tilts toward the raised hand
      a = base.With({{HB::Head, {0, 0, -8}}, {HB::Spine, {0, 0, 2}}});
      b = base.With({{HB::Head, {0, 0, -4}}, {HB::Spine, {0, 0, -2}}});
      break;
    case 1:  // hands to the chest: a little bow
      a = base.With({{HB::Spine, {6, 0, 0}}, {HB::Head, {8, 0, 0}}});
      b = base.With({{HB::Spine, {4, 0, 0}}, {HB::Head, {4, 0, 3}}});
      break;
    default:  // shy sway
      a = base.With({{HB::Spine, {0, 8, 3}}, {HB::Head, {10, -10, 6}}});
      b = base.With({{HB::Spine, {0, -8, -3}}, {HB::Head, {10, 10, -6}}});
      break;
  }
  return {{0, base}, {0.6f, a}, {1.8f, b}, {3.0f, a}, {4.2f, b}, {5.0f, base}, {5.5f, base}};
}

std::shared_ptr<engine::Mesh> FlatMesh(const std::string& name, const std::vector<Vector3>& outline) {
  // A fan around the centre, both faces.
  auto mesh = engine::Mesh::Create(name);
  // Vertex 0 is the centre and the outline follows from index 1, so the outline must be visible
  // from the origin along its whole length for the fan not to overlap itself.
  std::vector<Vector3> v{{0, 0, 0}};
  v.insert(v.end(), outline.begin(), outline.end());
  std::vector<int> tri;
  const int n = static_cast<int>(outline.size());
  for (int i = 0; i < n; ++i) {
    // The modulo closes the ring: with 8 points, i = 7 gives a = 8 and b = 1.
    const int a = 1 + i, b = 1 + (i + 1) % n;
    // The second triangle is the first with its winding reversed, so the shape is not culled when
    // seen from behind.
    tri.insert(tri.end(), {0, a, b, 0, b, a});
  }
  std::vector<Vector3> normals(v.size(), Vector3{0, 0, -1});
  mesh->SetVertices(std::move(v));
  mesh->SetNormals(std::move(normals));
  mesh->SetTriangles(std::move(tri));
  return mesh;
}

std::shared_ptr<engine::Mesh> HeartMesh() {
  std::vector<Vector3> outline;
  constexpr int kSteps = 32;
  // The loop stops one step before the full turn, as FlatMesh joins the last point to the first
  // and a repeated point would add an empty triangle.
  for (int i = 0; i < kSteps; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / kSteps;
    const float x = 16 * std::pow(std::sin(t), 3.0f);
    // At t = 0 this gives 13 - 5 - 2 - 1 = 5, the notch, and at half a turn -17, the tip. Scaled
    // by 0.004 the heart runs from 0.02 down to -0.068 and is 0.128 wide.
    const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    outline.push_back({x * 0.004f, y * 0.004f, 0});
  }
  return FlatMesh("ManpuHeart", outline);
}

std::shared_ptr<engine::Mesh> StarMesh() {
  std::vector<Vector3> outline;
  for (int i = 0; i < 8; ++i) {
    const float a = 0.7853982f * static_cast<float>(i);
    // Points come every 45 degrees with the radius alternating, so the 8 points make a star with
    // four long rays.
    const float r = i % 2 == 0 ? 0.03f : 0.008f;
    outline.push_back({r * std::sin(a), r * std::cos(a), 0});
  }
  return FlatMesh("ManpuKiraKira", outline);
}

engine::GameObject* AddShape(engine::GameObject* parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                             const engine::Color& color, const Vector3& localPosition) {
  // The name is also the path the animation curves use to find this child, so it must match the
  // one passed to ScaleCurves.
  engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
  go->transform()->setLocalPosition(localPosition);
  go->transform()->setLocalScale({0, 0, 0});  // hidden until a reaction poses it
  go->AddComponent<engine::MeshFilter>()->setSharedMesh(std::move(mesh));
  // Each shape gets its own material, so its colour can be set without touching another shape.
  auto material = engine::Material::Create(engine::Shader::Find("Unlit/Color"));
  material->SetColor("_Color", color);
  go->AddComponent<engine::MeshRenderer>()->setSharedMaterial(std::move(material));
  return go;
}

// One curve on all three axes keeps the shape's proportions. `times` and `scales` are paired by
// index and must have the same length.
void ScaleCurves(AnimationClip& clip, const std::string& path, const std::vector<float>& times,
                 const std::vector<float>& scales) {
  for (const char* c : {"localScale.x", "localScale.y", "localScale.z"})
    clip.SetCurve(path, c, AnimationCurve::Smooth(times, scales));
}

}  // namespace

std::shared_ptr<engine::AnimatorController> CharacterSceneData::BuildAnimatorController() {
  using engine::AnimatorConditionMode;
  using engine::AnimatorControllerParameterType;
  auto controller = engine::AnimatorController::Create("CharacterBase");
  controller->AddParameter(MotionManager::doActionTrigger, AnimatorControllerParameterType::Trigger);
  controller->AddParameter(startMotionTrigger, AnimatorControllerParameterType::Trigger);
  const int layer = controller->AddLayer("Base Layer");
  // Placeholder clips: only their names matter, each model's override puts the real clips in.
  auto placeholder = [](const char* name) {
    auto c = AnimationClip::Create(name);
    c->setLength(1);
    return c;
  };
  auto idleClip = placeholder(MotionManager::idleStateClipName);
  idleClip->setLooping(true);
  const int idle = controller->AddState(layer, "Idle", idleClip);
  const int action = controller->AddState(layer, "Action", placeholder(MotionManager::actionClipName));
  const int initial = controller->AddState(layer, "Initial", placeholder(MotionManager::initialActionClipName));
  controller->SetDefaultState(layer, idle);

  // Starting from any state lets the start trigger cut into a running action, while an action can
  // begin only from Idle.
  auto& start = controller->AddAnyStateTransition(layer, initial);
  start.AddCondition(AnimatorConditionMode::If, 0, startMotionTrigger);
  start.duration = 0.2f;
  auto& toAction = controller->AddTransition(layer, idle, action);
  toAction.AddCondition(AnimatorConditionMode::If, 0, MotionManager::doActionTrigger);
  toAction.duration = 0.3f;
  for (int from : {action, initial}) {
    auto& back = controller->AddTransition(layer, from, idle);
    back.hasExitTime = true;
    // Neither state needs a trigger to return. For a 5.5 s reaction clip, 0.92 is about 5.06 s,
    // just after the arm gesture has ended at 5 s; a shorter clip or a lower value would start the
    // blend while the arms are still moving.
    back.exitTime = 0.92f;
    back.duration = 0.3f;
  }
  return controller;
}

AnimationClipSettingPtr CharacterSceneData::BuildSittingClips(const HumanoidBonePaths& bones) {
  const Pose base = SittingBase();
  auto s = std::make_shared<AnimationClipSetting>();
  s->characterMode = CharacterMode::SittingMode;
  // Of the clips in a set only the idle one loops; the opening and the actions play once and then
  // fall back to Idle.
  s->initialActionClip = MakeClip("SittingInitial", bones, InitialKeys(base, false), false);
  s->idleAnimationClip = MakeClip("SittingIdle", bones, IdleKeys(base), true);
  s->actionAnimationClips = {MakeClip("SittingLookAround", bones, LookAroundKeys(base), false),
                             MakeClip("SittingStretch", bones, StretchKeys(base), false),
                             MakeClip("SittingLegSwing", bones, LegSwingKeys(base), false),
                             MakeClip("SittingTilt", bones, TiltKeys(base), false)};
  return s;
}

AnimationClipSettingPtr CharacterSceneData::BuildStandingClips(const HumanoidBonePaths& bones) {
  const Pose base = StandingBase();
  auto s = std::make_shared<AnimationClipSetting>();
  s->characterMode = CharacterMode::StandingMode;
  s->initialActionClip = MakeClip("StandingGreeting", bones, InitialKeys(base, true), false);
  s->idleAnimationClip = MakeClip("StandingIdle", bones, IdleKeys(base), true);
  s->actionAnimationClips = {MakeClip("StandingLookAround", bones, LookAroundKeys(base), false),
                             MakeClip("StandingStretch", bones, StretchKeys(base), false),
                             MakeClip("StandingTilt", bones, TiltKeys(base), false)};
  return s;
}

std::vector<AnimationClipPtr> CharacterSceneData::BuildReactionClips(CharacterMode mode,
                                                                     const HumanoidBonePaths& bones) {
  // Any mode other than standing gets the sitting base and prefix.
  const bool standing = mode == CharacterMode::StandingMode;
  const Pose base = standing ? StandingBase() : SittingBase();
  const std::string prefix = standing ? "Standing" : "Sitting";
  // The order is shared: index i picks the name here, the body motion in ReactionKeys and the
  // matching list in BuildReactionGestures, so reorder all three together.
  const char* names[3] = {"ReactionWave", "ReactionHandsToChest", "ReactionShy"};
  std::vector<AnimationClipPtr> out;
  for (int i = 0; i < 3; ++i) out.push_back(MakeClip(prefix + names[i], bones, ReactionKeys(base, i), false));
  return out;
}

// Each list is given as left hand, left elbow, right hand, right elbow, placed relative to the
// named parent bone. The wave passes null for the left arm, which PlaceableEntries skips, so that
// arm stays with the body clip.
std::vector<BipedIKTransformListPtr> CharacterSceneData::BuildReactionGestures() {
  auto save = [](Vector3 p, Vector3 euler, HB parent) {
    return std::make_shared<SaveIKTransform>(p, Quaternion::Euler(euler), Vector3{1, 1, 1}, parent);
  };
  std::vector<BipedIKTransformListPtr> out;
  // 0 wave: the right hand up beside the head, palm to the front; the elbow out to the side.
  out.push_back(std::make_shared<BipedIKTransformList>(nullptr, nullptr,
                                                       save({0.24f, 0.22f, 0.08f}, {0, 0, 80}, HB::UpperChest),
                                                       save({0.45f, -0.05f, -0.05f}, {0, 0, 0}, HB::UpperChest)));
  // 1 both hands on the chest, elbows low and out.
  out.push_back(std::make_shared<BipedIKTransformList>(save({-0.05f, 0.0f, 0.16f}, {0, -70, 0}, HB::UpperChest),
                                                       save({-0.30f, -0.20f, 0.05f}, {0, 0, 0}, HB::UpperChest),
                                                       save({0.05f, 0.0f, 0.16f}, {0, 70, 0}, HB::UpperChest),
                                                       save({0.30f, -0.20f, 0.05f}, {0, 0, 0}, HB::UpperChest)));
  // 2 shy: hands together low in front, elbows in.
  out.push_back(std::make_shared<BipedIKTransformList>(
      save({-0.04f, 0.08f, 0.22f}, {0, -60, 80}, HB::Hips), save({-0.22f, 0.25f, -0.02f}, {0, 0, 0}, HB::Hips),
      save({0.04f, 0.08f, 0.22f}, {0, 60, -80}, HB::Hips), save({0.22f, 0.25f, -0.02f}, {0, 0, 0}, HB::Hips)));
  return out;
}

engine::GameObject* CharacterSceneData::BuildEffectTemplate(const std::string& name, engine::Transform* parent) {
  const bool heart = name == "ManpuHeart";
  // An unknown name returns null before any object is created, so nothing is left behind in the
  // scene.
  if (!heart && name != "ManpuKiraKira") return nullptr;
  engine::GameObject* root = engine::GameObject::Create(name, parent);
  root->SetActive(false);  // a template: only its instances show
  root->transform()->setLocalPosition(heart ? Vector3{0.12f, 0.22f, 0.02f} : Vector3{-0.1f, 0.2f, 0.02f});
  auto clip = AnimationClip::Create(name + "Animation");
  if (heart) {
    AddShape(root, "Heart", HeartMesh(), {0.95f, 0.25f, 0.4f}, {0, 0, 0});
    // Pops in, beats while the reaction lasts, shrinks away at its end.
    ScaleCurves(*clip, "Heart", {0, 0.25f, 0.4f, 1.4f, 1.8f, 2.8f, 3.2f, 4.4f, 4.9f, 5.3f},
                {0, 1.25f, 1, 1, 1.15f, 1, 1.15f, 1, 1, 0});
    // The heart also drifts up by 0.05 over its life, on top of the beat.
    clip->SetCurve("Heart", "localPosition.y", AnimationCurve::Smooth({0, 2.5f, 5.3f}, {0, 0.03f, 0.05f}));
  } else {
    const Vector3 at[3] = {{0, 0, 0}, {0.06f, 0.05f, 0}, {-0.05f, 0.07f, 0}};
    for (int i = 0; i < 3; ++i) {
      const std::string child = "Sparkle" + std::to_string(i);
      AddShape(root, child, StarMesh(), {1, 0.92f, 0.3f}, at[i]);
      // Each sparkle twinkles on its own beat.
      const float o = 0.3f * static_cast<float>(i);
      ScaleCurves(*clip, child, {0, 0.3f + o, 0.9f + o, 1.5f + o, 2.4f + o, 3.3f + o, 4.2f + o, 5.3f},
                  {0, 1, 0.4f, 1, 0.4f, 1, 0.5f, 0});
      // The middle sparkle turns the other way: +180, -180, +180 degrees.
      clip->SetCurve(child, "localEulerAngles.z", AnimationCurve::Linear({0, 5.3f}, {0, 180.0f * (i % 2 ? -1 : 1)}));
    }
  }
  // Matches the last key, where the scales are back at 0, so the effect has vanished 0.2 s before
  // a 5.5 s reaction clip ends.
  clip->setLength(5.3f);
  auto* animation = root->AddComponent<engine::Animation>();
  // With automatic play off, activating an instance does not start the clip; it has to be played
  // explicitly.
  animation->playAutomatically = false;
  animation->AddClip(clip, clip->name());
  animation->setClip(clip);
  root->AddComponent<LegacyAnimationController>();
  return root;
}

CharacterSceneData::Data CharacterSceneData::Build(const HumanoidBonePaths& bones, engine::Transform* templateParent,
                                                   bool makeTemplates) {
  Data d;
  d.animatorController = BuildAnimatorController();
  d.animationClipSettings = {BuildSittingClips(bones), BuildStandingClips(bones)};
  d.reactionClips = BuildReactionClips(CharacterMode::SittingMode, bones);
  d.reactionClipsForStanding = BuildReactionClips(CharacterMode::StandingMode, bones);
  d.bipedIKTransformLists = BuildReactionGestures();
  // Templates are real scene objects under `templateParent`, unlike the rest of the data; without
  // the flag the list stays empty.
  if (makeTemplates)
    for (const char* n : {"ManpuHeart", "ManpuKiraKira"})
      d.manpuTemplates.emplace_back(BuildEffectTemplate(n, templateParent));
  return d;
}

}  // namespace quillora
