/*
 * Adds a breathing motion to spine, chest, neck and head by turning each about its own sideways
 * axis on top of the current pose. Setup measures the bones once and fills the segments; Breath
 * then runs once per chosen update and steps through inhaling, exhaling and rest. SetEase starts
 * the curves for a phase, and RotateBone applies them and reports when all segments are done,
 * which moves the phase on. The rotations written last time are remembered, so a bone that nothing
 * has posed since does not collect them.
 */
#include "src/character/body/BreathController.h"

#include <cmath>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace Fornequil::BreathController {

using engine::HumanBodyBones;
using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {
float Now() { return engine::Time::time(); }
}  // namespace

// ---- Angle

void Angle::SetEase(float start, float change, float duration) {
  startTime = Now();
  startValue = start;
  changeInValue = change;
  durationTime = duration;
}

bool Angle::IsFinishEase(float durationRate) const {
  // The rate stretches the time: a duration of 2 at rate 1.5 finishes after 3 seconds. A zero
  // duration is finished at once.
  return durationTime == 0 || Now() - startTime >= durationTime * durationRate;
}

float Angle::UpdateEase(Phase phase, HalingMethod inhalingMethod, float durationRate) {
  float t = Now() - startTime;
  float d = durationTime * durationRate;
  float v;
  // Tested before the curves, so a zero duration goes straight to the end value and never becomes
  // a divisor.
  if (t >= d)
    v = startValue + changeInValue;
  else if (phase == Phase::Inhaling && inhalingMethod == HalingMethod::EaseOutSine)
    v = easeOutSine(t, startValue, changeInValue, d);
  else
    v = easeInOutQuad(t, startValue, changeInValue, d);
  // Kept as the starting point of the next SetEase, so a phase change continues from the angle
  // reached.
  lastEaseValue = v;
  return v;
}

// The curves share their arguments: elapsed time, start value, total change, duration. Here b = 0,
// c = 10, d = 2 and t = 1 give 10 * sin(45 degrees), about 7.07: fast at first, then slowing.
float Angle::easeOutSine(float t, float b, float c, float d) {
  if (t >= d) return b + c;
  return b + c * std::sin(t / d * (Mathf::PI / 2));
}

float Angle::easeInOutQuad(float t, float b, float c, float d) {
  if (t >= d) return b + c;
  // Time in half durations: below 1 the curve speeds up, above it slows down. With b = 0, c = 10
  // and d = 2, t = 0.5 gives 1.25 and t = 1.5 gives 8.75.
  float s = t / (d / 2);
  if (s < 1) return b + c / 2 * s * s;
  return b - c / 2 * ((s - 1) * (s - 3) - 1);
}

float Angle::easeOutCubic(float t, float b, float c, float d) {
  if (t >= d) return b + c;
  float a = t / d - 1;
  return b + c * (a * a * a + 1);
}

float Angle::easeOutQuart(float t, float b, float c, float d) {
  if (t >= d) return b + c;
  float a = t / d - 1;
  return b - c * (a * a * a * a - 1);
}

float Angle::easeInOutQuart(float t, float b, float c, float d) {
  if (t >= d) return b + c;
  float s = t / (d / 2);
  if (s < 1) return b + c / 2 * s * s * s * s;
  // Shifted so the halves meet: at s = 1 both formulas give b + c / 2.
  float a = s - 2;
  return b - c / 2 * (a * a * a * a - 2);
}

float Angle::easeInOutSine(float t, float b, float c, float d) {
  if (t >= d) return b + c;
  return b - c / 2 * (std::cos(Mathf::PI * t / d) - 1);
}

float Angle::easeOutExpo(float t, float b, float c, float d) {
  // The formula alone would reach only 1 - 1/1024 of the change at t = d; this check makes it land
  // on the exact end.
  if (t >= d) return b + c;
  return b + c * (1 - std::pow(2.0f, -10 * t / d));
}

// ---- SerializableTransform

void SerializableTransform::Update(const Transform* t) {
  if (!t) return;
  localPosition = t->localPosition();
  localRotation = t->localRotation();
  localScale = t->localScale();
}

void SerializableTransform::ApplyTo(Transform* t) const {
  if (!t) return;
  t->SetLocalPositionAndRotation(localPosition, localRotation);
  t->setLocalScale(localScale);
}

// ---- BreathController

void BreathController::Start() {
  if (!setUp_) Setup();
}

void BreathController::Update() {
  if (updateTiming == UpdateTiming::Update) Breath();
}

void BreathController::LateUpdate() {
  if (updateTiming == UpdateTiming::LateUpdate) Breath();
}

void BreathController::Setup() {
  setUp_ = true;
  engine::Animator* animator = GetComponent<engine::Animator>();
  hasController = animator && animator->runtimeAnimatorController();
  if (!hasController) engine::Debug::LogWarning("Not found 'Animator Controller' : " + name());
  phase = Phase::Inhaling;

  auto bone = [animator](HumanBodyBones b) -> Transform* { return animator ? animator->GetBoneTransform(b) : nullptr; };
  Transform* spine = bone(HumanBodyBones::Spine);
  Transform* chest = bone(HumanBodyBones::Chest);
  Transform* neck = bone(HumanBodyBones::Neck);
  Transform* head = bone(HumanBodyBones::Head);

  // Without a chest, the middle of the chain from spine to neck stands in for it.
  if (!chest && neck && spine) {
    // Climbs from the neck to the spine, putting each parent in front. Spine, A, B, neck has size
    // 4 and picks index 1, which is A. If the spine is not an ancestor of the neck, or is its
    // direct parent, the chest stays null and is left out below.
    std::vector<Transform*> chain{neck};
    while (true) {
      Transform* p = chain.front()->parent();
      if (!p) break;
      chain.insert(chain.begin(), p);
      if (p == spine) break;
    }
    if (chain.front() == spine && chain.size() > 2) chest = chain[(chain.size() - 1) / 2];
  }

  struct Setting {
    HumanBodyBones id;
    Transform* t;
    float inhale, exhale;
  };
  const Setting settings[4] = {{HumanBodyBones::Spine, spine, SpineInhaleAngle, SpineExhaleAngle},
                               {HumanBodyBones::Chest, chest, ChestInhaleAngle, ChestExhaleAngle},
                               {HumanBodyBones::Neck, neck, NeckInhaleAngle, NeckExhaleAngle},
                               {HumanBodyBones::Head, head, HeadInhaleAngle, HeadExhaleAngle}};

  Segments.clear();
  Transform* root = transform();
  Quaternion rootRotation = root->rotation();
  // The bone axes below are in the root's space while rootRight is a world vector; they can be
  // compared only while the root has no rotation. The old rotation is put back after the loop.
  root->setRotation(Quaternion::identity);
  const Vector3 rootRight = root->right();
  for (const Setting& st : settings) {
    if (!st.t) {
      engine::Debug::LogWarning(std::string("BreathController: no bone for a breathing segment (humanoid bone ") +
                                std::to_string(static_cast<int>(st.id)) + ") on " + name() + "; it is left out");
      continue;
    }
    Segment seg;
    seg.Bone = st.id;
    seg.transform = st.t;
    Vector3 f = root->InverseTransformDirection(st.t->forward());
    Vector3 r = root->InverseTransformDirection(st.t->right());
    Vector3 u = root->InverseTransformDirection(st.t->up());
    float df = Vector3::Dot(f, rootRight), dr = Vector3::Dot(r, rootRight), du = Vector3::Dot(u, rootRight);
    // Zero when that bone axis lies along the root's left-right line, in either direction. The
    // smallest value picks the axis to turn about, so the bend goes forward and back however the
    // rig's bones are oriented.
    float vf = 1 - std::fabs(df), vr = 1 - std::fabs(dr), vu = 1 - std::fabs(du);
    Angle* axis;
    float dot;
    if (vu < vf && vu < vr) {
      axis = &seg.y;
      dot = du;
    } else if (vr < vf) {
      axis = &seg.x;
      dot = dr;
    } else {
      axis = &seg.z;
      dot = df;
    }
    // A bone axis pointing left turns the opposite way, so its angles are negated: a dot of -1
    // makes an inhale angle of 5 into -5.
    float sign = dot >= 0 ? 1.0f : -1.0f;
    axis->max = sign * st.inhale;
    axis->min = sign * st.exhale;
    axis->maxDuration = maxDuration;
    axis->minDuration = minDuration;
    Segments.push_back(seg);
  }
  root->setRotation(rootRotation);

  Transform* ls = bone(HumanBodyBones::LeftShoulder);
  LeftShoulder = ls ? ls : bone(HumanBodyBones::LeftUpperArm);
  Transform* rs = bone(HumanBodyBones::RightShoulder);
  RightShoulder = rs ? rs : bone(HumanBodyBones::RightUpperArm);

  // Needs the phase and the segments set above. InitBreathPose in turn needs the shoulders, which
  // it saves along with the segments.
  SetEase();
  InitBreathPose();
}

void BreathController::InitBreathPose() {
  BreathPose.clear();
  for (const Segment& s : Segments) BreathPose.emplace_back(s.transform, SerializableTransform());
  if (LeftShoulder) BreathPose.emplace_back(LeftShoulder, SerializableTransform());
  if (RightShoulder) BreathPose.emplace_back(RightShoulder, SerializableTransform());
  SavePose();
}

void BreathController::SavePose() {
  for (auto& [t, saved] : BreathPose) saved.Update(t.get());
}

void BreathController::RestorePose() {
  for (auto& [t, saved] : BreathPose) saved.ApplyTo(t.get());
  resetStatus = ResetStatus::Reseted;
}

void BreathController::SetEase() {
  bool inhaling = phase == Phase::Inhaling;
  for (Segment& s : Segments) {
    for (Angle* a : {&s.x, &s.y, &s.z}) {
      float start = a->lastEaseValue;
      // The change is measured from where the last ease stopped: from -2 to a target of 5 it is 7.
      float target = (inhaling ? a->max : a->min) * effectRate;
      a->SetEase(start, target - start, inhaling ? a->maxDuration : a->minDuration);
    }
  }
}

// Has to run before the new "before" values are read. An exact match with the rotation written
// last time means nothing has posed the bone since, so the breath is removed; any difference is
// taken as a new pose and kept as the base.
void BreathController::TakeBackUnposed() {
  for (Applied& a : applied_) {
    Transform* t = a.t.get();
    if (!t) continue;
    const Quaternion q = t->localRotation();
    if (q.x == a.written.x && q.y == a.written.y && q.z == a.written.z && q.w == a.written.w)
      t->setLocalRotation(a.before);
  }
}

// Reads the rotations back from the transforms after the shoulders are corrected, so the next
// comparison is with what the bones really hold.
void BreathController::RememberWritten() {
  // Parents before children (the segments then the shoulders), so a child's "before" is read under its parent's.
  for (Applied& a : applied_)
    if (Transform* t = a.t.get()) a.written = t->localRotation();
}

bool BreathController::RotateBone() {
  // Breathing is applied on this frame's pose: a bone nothing posed since the last breath is first taken back,
  // so neither the bend nor the shoulders' compensation builds up where no clip sets the bone.
  if (applied_.size() != BreathPose.size()) {
    applied_.clear();
    // No unit rotation equals four zeros, so the first pass takes nothing back.
    for (auto& [t, saved] : BreathPose) applied_.push_back({t, Quaternion::identity, Quaternion{0, 0, 0, 0}});
  }
  TakeBackUnposed();
  for (Applied& a : applied_)
    if (Transform* t = a.t.get()) a.before = t->localRotation();

  Transform* ls = LeftShoulder.get();
  Transform* rs = RightShoulder.get();
  // World rotations saved before the bends and set again after them, so the arms keep their
  // direction while the chest turns beneath them.
  Quaternion lsRot = ls ? ls->rotation() : Quaternion::identity;
  Quaternion rsRot = rs ? rs->rotation() : Quaternion::identity;

  size_t finished = 0;
  for (Segment& s : Segments) {
    float x = s.x.UpdateEase(phase, InhalingMethod, durationRate);
    float y = s.y.UpdateEase(phase, InhalingMethod, durationRate);
    float z = s.z.UpdateEase(phase, InhalingMethod, durationRate);
    // Turns by the whole eased angle, not by the step since the last frame, which is why the bone
    // must first be free of the previous breath.
    if (Transform* t = s.transform.get()) t->Rotate(Vector3(x, y, z), engine::Space::Self);
    if (s.x.IsFinishEase(durationRate) && s.y.IsFinishEase(durationRate) && s.z.IsFinishEase(durationRate)) ++finished;
  }
  if (ls) ls->setRotation(lsRot);
  if (rs) rs->setRotation(rsRot);
  RememberWritten();
  // With no segments this is true at once, so the phases still move on.
  return finished >= Segments.size();
}

void BreathController::Breath() {
  if (!setUp_) Setup();
  if (_AutoRestorePose) RestorePose();
  switch (phase) {
    case Phase::Inhaling:
      if (RotateBone()) {
        phase = Phase::Exhaling;
        SetEase();
      }
      break;
    case Phase::Exhaling:
      if (RotateBone()) {
        // No SetEase here: the finished curves keep returning their end value, which holds the
        // exhaled pose through the rest.
        phase = Phase::Rest;
        restEndTime = Now() + restDuration * durationRate;
      }
      break;
    case Phase::Rest:
      // The result is ignored because the clock ends this phase, but the call is still needed to
      // put the held angles onto this frame's pose.
      RotateBone();
      if (restEndTime <= Now()) {
        phase = Phase::Inhaling;
        SetEase();
      }
      break;
  }
  resetStatus = ResetStatus::Unknown;
}

}  // namespace Fornequil::BreathController
