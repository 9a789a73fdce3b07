/*
 * Plays a controller's layered state machine on the objects below the component. Binding turns
 * states, clips and tracks into index tables and is repeated lazily when the controller or its
 * version changes. Each update binds if needed, advances the layers' clocks and transitions, then
 * blends the sampled clips into slots and writes those to transforms, blend shapes and the
 * humanoid skeleton. The slots' rest values, captured when an object is first bound, stand in for
 * whatever no clip keys.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/HumanReference.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

// Accepts either the full path or the short name of the state.
bool AnimatorStateInfo::IsName(std::string_view name) const {
  int h = AnimatorStringToHash(name);
  return h == fullPathHash || h == shortNameHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const { return AnimatorStringToHash(tag) == tagHash; }

// Takes over the settings and shares the controller and avatar. Parameters, layer clocks and
// bindings are not carried over.
Animator::Animator(const Animator& o)
    : Behaviour(o),
      applyRootMotion(o.applyRootMotion),
      speed(o.speed),
      controller_(o.controller_),
      avatar_(o.avatar_) {}

Animator::~Animator() { detail::UnregisterAnimator(this); }

void Animator::Awake() { detail::RegisterAnimator(this); }
void Animator::OnDestroy() { detail::UnregisterAnimator(this); }

// The work waits for the next EnsureBound. needsBind_ forces a full reset there, so assigning even
// the same controller restarts the states and restores parameter defaults.
void Animator::setRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller) {
  controller_ = std::move(controller);
  boundMachine_ = nullptr;
  needsBind_ = true;
}

// needsBind_ has the same effect here: a new avatar also sends the layers back to their default
// states.
void Animator::setAvatar(std::shared_ptr<Avatar> avatar) {
  avatar_ = std::move(avatar);
  bonesResolved_ = false;
  needsBind_ = true;
}

// Unlike an ordinary rebuild, this drops the slots, so rest values are captured again from the
// pose the objects have now.
void Animator::Rebind() {
  slots_.clear();
  shapes_.clear();
  bonesResolved_ = false;
  boundMachine_ = nullptr;
  needsBind_ = true;
  EnsureBound();
}

// Fills the bone cache once. Bones that are not found stay null until setAvatar or Rebind clears
// the flag.
void Animator::ResolveBones() const {
  if (bonesResolved_) return;
  bonesResolved_ = true;
  for (auto& b : bones_) b = nullptr;
  if (!isHuman() || !gameObject()) return;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const auto& name = avatar_->BoneName(static_cast<HumanBodyBones>(i));
    if (!name.empty()) bones_[static_cast<size_t>(i)] = detail::FindBone(transform(), name);
  }
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  int i = static_cast<int>(bone);
  if (i < 0 || i >= kHumanBoneCount) return nullptr;
  ResolveBones();
  return bones_[static_cast<size_t>(i)].get();
}

// Rebuilds parameters and layers from the controller's defaults; without a state machine both stay
// empty.
void Animator::ResetRuntime() {
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  params_.clear();
  layers_.clear();
  if (!sm) return;
  for (const auto& p : sm->parameters())
    params_.push_back({p.nameHash, p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
  for (int l = 0; l < sm->layerCount(); ++l) {
    LayerRun run;
    const auto& layer = sm->layer(l);
    // A layer without states gets -1, which stepping and posing skip. Otherwise the default is
    // forced into range: 5 with three states becomes 2.
    run.cur =
        layer.states.empty() ? -1 : Mathf::Clamp(layer.defaultState, 0, static_cast<int>(layer.states.size()) - 1);
    // The base layer has nothing underneath to blend with, so its weight is fixed at 1.
    run.weight = l == 0 ? 1.0f : layer.defaultWeight;
    layers_.push_back(run);
  }
}

// One slot per transform, shared by all clips that key it. Returns an index rather than a pointer
// because slots_ may grow. The transform must not be null.
int Animator::SlotFor(Transform* t) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].t.get() == t) return static_cast<int>(i);
  Slot s;
  s.t = t;
  // The rest pose is read only when the slot is made; a later read would pick up animated values.
  s.restP = t->localPosition();
  s.restR = t->localRotation();
  s.restS = t->localScale();
  slots_.push_back(s);
  return static_cast<int>(slots_.size()) - 1;
}

// Builds one ClipMap per distinct clip, and stateClip_, which leads from layer and state to that
// map or to -1. Play state is untouched, so a controller edited in place can be rebound while it
// runs.
void Animator::BindClips() {
  clipMaps_.clear();
  stateClip_.clear();
  rootSlot_ = -1;
  humanRoot_ = false;
  // Human rotations are relative to the reference rest pose, so identity means rest.
  for (auto& h : humans_) {
    h.restP = HumanReference::RestPosition(0);
    h.restR = Quaternion::identity;
    h.restS = Vector3(1, 1, 1);
  }
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  if (!sm || !gameObject()) return;
  // Slots persist across rebuilds so the rest values stay those seen at the first bind.
  for (auto& s : slots_) s.animP = s.animR = s.animS = false;
  Transform* root = transform();
  Transform* hips = GetBoneTransform(HumanBodyBones::Hips);
  for (int l = 0; l < sm->layerCount(); ++l) {
    const auto& layer = sm->layer(l);
    std::vector<int> perState(layer.states.size(), -1);
    for (size_t s = 0; s < layer.states.size(); ++s) {
      AnimationClipPtr clip = controller_->Resolve(layer.states[s].motion);
      // The state keeps its -1 and runs as a state of one second that poses nothing.
      if (!clip) continue;
      int found = -1;
      for (size_t m = 0; m < clipMaps_.size(); ++m)
        if (clipMaps_[m].clip == clip) found = static_cast<int>(m);
      if (found < 0) {
        ClipMap map;
        map.clip = clip;
        detail::ClipBinding bind;
        bind.Bind(*clip, root);
        const auto& tracks = clip->transformTracks();
        const bool human = isHuman();
        for (size_t k = 0; k < tracks.size(); ++k) {
          // Without a human avatar these tracks get neither bone nor slot, and Accumulate passes
          // over them.
          const int hb = human ? tracks[k].humanBone : -1;
          // trackHuman and trackSlot each get an entry for every track, before any continue,
          // because Accumulate indexes them by track number.
          map.trackHuman.push_back(hb);
          // The humanoid hips' position drives root motion; the branch further down does the same
          // for a clip that keys the hips transform by path.
          if (hb == static_cast<int>(HumanBodyBones::Hips) && tracks[k].hasPosition) {
            map.rootTrack = static_cast<int>(k);
            humanRoot_ = true;
          }
          Transform* t = bind.transforms[k].get();
          int slot = t ? SlotFor(t) : -1;
          map.trackSlot.push_back(slot);
          if (slot < 0) continue;
          Slot& sl = slots_[static_cast<size_t>(slot)];
          // Collected over all clips: a property that no bound clip keys is not written, so other
          // code can go on setting it.
          sl.animP |= tracks[k].hasPosition;
          sl.animR |= tracks[k].hasQuaternion || tracks[k].hasEuler;
          sl.animS |= tracks[k].hasScale;
          if (t == hips && hips) {
            map.rootTrack = static_cast<int>(k);
            rootSlot_ = slot;
          }
        }
        for (size_t k = 0; k < bind.shapes.size(); ++k) {
          int slot = -1;
          if (bind.shapes[k].valid()) {
            // Two clips keying the same shape on the same component must share a slot, or their
            // weights could not blend.
            for (size_t j = 0; j < shapes_.size(); ++j)
              if (shapes_[j].access.component == bind.shapes[k].component &&
                  shapes_[j].access.index == bind.shapes[k].index)
                slot = static_cast<int>(j);
            if (slot < 0) {
              ShapeSlot ss;
              ss.access = bind.shapes[k];
              // Read before the animator first writes the shape; kept until Rebind.
              ss.rest = ss.access.Get();
              shapes_.push_back(ss);
              slot = static_cast<int>(shapes_.size()) - 1;
            }
          }
          map.shapeSlot.push_back(slot);
        }
        clipMaps_.push_back(std::move(map));
        found = static_cast<int>(clipMaps_.size()) - 1;
      }
      perState[s] = found;
    }
    stateClip_.push_back(std::move(perState));
  }
}

// Runs ahead of anything that uses the index tables and returns at once when nothing changed. A
// new version of the same machine with the same number of layers rebuilds only the clip tables, so
// current states, clocks and parameters carry on.
void Animator::EnsureBound() {
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  uint64_t v = controller_ ? controller_->version() : 0;
  if (!needsBind_ && sm == boundMachine_ && v == boundVersion_) return;
  // layers_ runs parallel to the machine's layers, so a different count also calls for a reset.
  bool machineChanged =
      needsBind_ || sm != boundMachine_ || layers_.size() != static_cast<size_t>(sm ? sm->layerCount() : 0);
  if (machineChanged) ResetRuntime();
  needsBind_ = false;
  boundMachine_ = sm;
  boundVersion_ = v;
  BindClips();
}

// Null for any index out of range, including the -1 of an empty layer. The pointer leads into the
// machine's own vector, so use it at once rather than keeping it.
const AnimatorState* Animator::StateAt(int layer, int state) const {
  if (!boundMachine_ || layer < 0 || layer >= boundMachine_->layerCount()) return nullptr;
  const auto& states = boundMachine_->layer(layer).states;
  return state >= 0 && state < static_cast<int>(states.size()) ? &states[static_cast<size_t>(state)] : nullptr;
}

// Null when the state has no clip. The result points into clipMaps_ and lasts until the next
// BindClips.
const Animator::ClipMap* Animator::ClipOf(int layer, int state) const {
  if (layer < 0 || layer >= static_cast<int>(stateClip_.size())) return nullptr;
  const auto& per = stateClip_[static_cast<size_t>(layer)];
  if (state < 0 || state >= static_cast<int>(per.size()) || per[static_cast<size_t>(state)] < 0) return nullptr;
  return &clipMaps_[static_cast<size_t>(per[static_cast<size_t>(state)])];
}

// Callers divide by this, so a missing or practically empty clip counts as one second.
float Animator::StateLength(int layer, int state) const {
  const ClipMap* m = ClipOf(layer, state);
  float len = m ? m->clip->length() : 0.0f;
  return len > 1e-6f ? len : 1.0f;
}

float Animator::StateSpeed(int layer, int state) const {
  const AnimatorState* s = StateAt(layer, state);
  return s ? s->speed : 1.0f;
}

int Animator::layerCount() const {
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  return sm ? sm->layerCount() : 0;
}

std::string Animator::GetLayerName(int layer) const {
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  return sm && layer >= 0 && layer < sm->layerCount() ? sm->layer(layer).name : std::string();
}

int Animator::GetLayerIndex(std::string_view name) const {
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  for (int l = 0; sm && l < sm->layerCount(); ++l)
    if (sm->layer(l).name == name) return l;
  return -1;
}

// Does not bind. Before the layers exist it answers with the weights they would start with.
float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) {
    const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
    if (sm && layer >= 0 && layer < sm->layerCount()) return layer == 0 ? 1.0f : sm->layer(layer).defaultWeight;
    return 0;
  }
  return layers_[static_cast<size_t>(layer)].weight;
}

// The base layer is silently left at 1. Binding comes first, as a later first bind would overwrite
// the weight with its default.
void Animator::SetLayerWeight(int layer, float weight) {
  EnsureBound();
  if (layer > 0 && layer < static_cast<int>(layers_.size()))
    layers_[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

// The pointer is good until ResetRuntime rebuilds the parameters.
Animator::Param* Animator::FindParam(int hash) {
  for (auto& p : params_)
    if (p.hash == hash) return &p;
  return nullptr;
}

const Animator::Param* Animator::FindParam(int hash) const {
  for (const auto& p : params_)
    if (p.hash == hash) return &p;
  return nullptr;
}

namespace {
void MissingParam(const Animator& a, int hash) {
  Debug::LogWarning("Animator '" + a.name() + "': parameter " + std::to_string(hash) + " does not exist");
}
}  // namespace

// Stays set until a transition that tests it is taken or ResetTrigger clears it. Binding first
// matters in all the setters: otherwise the pending bind would replace the new value with the
// default.
void Animator::SetTrigger(int hash) {
  EnsureBound();
  Param* p = FindParam(hash);
  if (p && p->type == AnimatorControllerParameterType::Trigger)
    p->b = true;
  else
    MissingParam(*this, hash);
}

void Animator::ResetTrigger(int hash) {
  EnsureBound();
  Param* p = FindParam(hash);
  if (p && p->type == AnimatorControllerParameterType::Trigger)
    p->b = false;
  else
    MissingParam(*this, hash);
}

// A parameter of another type is reported as missing and left unchanged; the other setters do the
// same.
void Animator::SetBool(int hash, bool v) {
  EnsureBound();
  if (Param* p = FindParam(hash); p && p->type == AnimatorControllerParameterType::Bool)
    p->b = v;
  else
    MissingParam(*this, hash);
}

// Reads without binding or warning: false for an unknown parameter, and also while the parameters
// are not built yet. A pending trigger reads as true.
bool Animator::GetBool(int hash) const {
  const Param* p = FindParam(hash);
  return p && p->b;
}

void Animator::SetFloat(int hash, float v) {
  EnsureBound();
  if (Param* p = FindParam(hash); p && p->type == AnimatorControllerParameterType::Float)
    p->f = v;
  else
    MissingParam(*this, hash);
}

float Animator::GetFloat(int hash) const {
  const Param* p = FindParam(hash);
  return p ? p->f : 0.0f;
}

void Animator::SetInteger(int hash, int v) {
  EnsureBound();
  if (Param* p = FindParam(hash); p && p->type == AnimatorControllerParameterType::Int)
    p->i = v;
  else
    MissingParam(*this, hash);
}

int Animator::GetInteger(int hash) const {
  const Param* p = FindParam(hash);
  return p ? p->i : 0;
}

// Asks the controller directly, so it needs no binding.
bool Animator::HasState(int layer, int stateHash) const {
  const AnimatorController* sm = controller_ ? controller_->stateMachine() : nullptr;
  return sm && sm->FindState(layer, stateHash) >= 0;
}

// A negative layer means the first layer that has the state. A finite normalizedTime is a start
// position: 0.25 in a state of 4 seconds starts at 1 second. A non-finite one means none was
// given: the state starts at 0, or just keeps running if it is already current.
void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
  EnsureBound();
  if (!boundMachine_) return;
  int state = -1;
  if (layer < 0) {
    for (int l = 0; l < boundMachine_->layerCount() && state < 0; ++l) {
      state = boundMachine_->FindState(l, stateNameHash);
      if (state >= 0) layer = l;
    }
  } else {
    state = boundMachine_->FindState(layer, stateNameHash);
  }
  if (state < 0 || layer >= static_cast<int>(layers_.size())) {
    Debug::LogWarning("Animator.Play: state " + std::to_string(stateNameHash) + " could not be found");
    return;
  }
  LayerRun& run = layers_[static_cast<size_t>(layer)];
  bool keep = !std::isfinite(normalizedTime) && run.cur == state;
  if (!keep) {
    run.cur = state;
    run.curTime = (std::isfinite(normalizedTime) ? normalizedTime : 0.0f) * StateLength(layer, state);
  }
  // Equal times make the jump count as no movement for root motion.
  run.prevCurTime = run.curTime;
  // Drops a cross-fade in progress, even when the current state is kept.
  run.next = -1;
}

// Builds a temporary transition without conditions and hands it to StartTransition, so scripted
// and automatic fades follow one path. A fade already running is replaced.
void Animator::CrossFadeInFixedTime(int stateNameHash, float duration, int layer, float fixedTimeOffset) {
  EnsureBound();
  if (!boundMachine_) return;
  int state = -1;
  for (int l = layer < 0 ? 0 : layer; l < boundMachine_->layerCount() && state < 0; ++l) {
    state = boundMachine_->FindState(l, stateNameHash);
    if (state >= 0) layer = l;
    // A layer named by the caller is the only one searched; a negative one moves on until the
    // state turns up.
    if (layer >= 0 && state < 0 && l == layer) break;
  }
  if (state < 0 || layer < 0 || layer >= static_cast<int>(layers_.size())) {
    Debug::LogWarning("Animator.CrossFade: state " + std::to_string(stateNameHash) + " could not be found");
    return;
  }
  AnimatorStateTransition tr;
  tr.destinationState = state;
  tr.hasFixedDuration = true;
  tr.duration = duration;
  // StartTransition multiplies the offset by the state's length again: 0.5 seconds in a state of 2
  // seconds is passed as 0.25.
  tr.offset = fixedTimeOffset / StateLength(layer, state);
  StartTransition(layer, tr);
}

// All conditions must hold, so an empty list passes; StepLayer screens such transitions itself. A
// condition on an unknown parameter fails.
bool Animator::ConditionsHold(const AnimatorStateTransition& tr) const {
  for (const auto& c : tr.conditions) {
    const Param* p = FindParam(AnimatorStringToHash(c.parameter));
    if (!p) return false;
    float v = p->type == AnimatorControllerParameterType::Float ? p->f : static_cast<float>(p->i);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = p->b; break;
      case AnimatorConditionMode::IfNot: ok = !p->b; break;
      case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
      case AnimatorConditionMode::Less: ok = v < c.threshold; break;
      case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
      case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called once a transition has been chosen, so a trigger stays pending while other conditions
// still block it.
void Animator::ConsumeTriggers(const AnimatorStateTransition& tr) {
  for (const auto& c : tr.conditions) {
    Param* p = FindParam(AnimatorStringToHash(c.parameter));
    if (p && p->type == AnimatorControllerParameterType::Trigger) p->b = false;
  }
}

// A relative duration is a fraction of the state being left: 0.25 of 2 seconds fades for 0.5. The
// offset is a fraction of the destination. A destination that does not exist leaves the layer as
// it was.
void Animator::StartTransition(int layer, const AnimatorStateTransition& tr) {
  LayerRun& run = layers_[static_cast<size_t>(layer)];
  int dest = tr.destinationState;
  if (!StateAt(layer, dest)) return;
  float destLen = StateLength(layer, dest);
  float duration = tr.hasFixedDuration ? tr.duration : tr.duration * StateLength(layer, run.cur);
  run.next = dest;
  // Both times start at the offset, so entering partway into a clip adds no root motion.
  run.nextTime = run.prevNextTime = tr.offset * destLen;
  run.fadeElapsed = 0;
  run.fadeDuration = duration;
  // Nothing to fade over or from, so switch at once. The negated test also catches a NaN duration.
  if (!(duration > 0) || run.cur < 0) {
    run.cur = dest;
    run.curTime = run.prevCurTime = run.nextTime;
    run.next = -1;
  }
}

// Advances the clocks first, then finishes a running fade or looks for a transition; at most one
// starts per step. Times are not folded here: they keep growing, which lets exit times and root
// motion notice when a loop was passed.
void Animator::StepLayer(int l, float dt) {
  LayerRun& run = layers_[static_cast<size_t>(l)];
  if (run.cur < 0) return;
  run.prevCurTime = run.curTime;
  run.curTime += dt * StateSpeed(l, run.cur);
  if (run.next >= 0) {
    run.prevNextTime = run.nextTime;
    run.nextTime += dt * StateSpeed(l, run.next);
    // Absolute, so a fade also completes when playing backwards.
    run.fadeElapsed += std::fabs(dt);
    if (run.fadeElapsed >= run.fadeDuration) {
      run.cur = run.next;
      run.curTime = run.nextTime;
      // The previous time moves along with the clock, so this frame's root motion still covers the
      // right interval.
      run.prevCurTime = run.prevNextTime;
      run.next = -1;
    }
    return;  // no interruptions while a cross-fade runs
  }
  const auto& layer = boundMachine_->layer(l);
  // These come before the state's own transitions, and in both lists the first match wins.
  for (const auto& tr : layer.anyStateTransitions) {
    // Without conditions it would fire on every step.
    if (tr.conditions.empty()) continue;
    if (!tr.canTransitionToSelf && tr.destinationState == run.cur) continue;
    if (!ConditionsHold(tr)) continue;
    ConsumeTriggers(tr);
    StartTransition(l, tr);
    return;
  }
  const AnimatorState* st = StateAt(l, run.cur);
  if (!st) return;
  float len = StateLength(l, run.cur);
  const ClipMap* map = ClipOf(l, run.cur);
  bool loop = map && map->clip->isLooping();
  float n = run.curTime / len, prevN = run.prevCurTime / len;
  for (const auto& tr : st->transitions) {
    // Has neither a condition nor an exit time, so nothing could ever trigger it.
    if (tr.conditions.empty() && !tr.hasExitTime) continue;
    if (tr.hasExitTime) {
      // For exit time 0.75, going from 1.7 to 1.8 loops gives floor(1.05) = 1 against floor(0.95)
      // = 0: reached in this step only. In the other case the test stays true past the exit time,
      // so a condition that turns true later can still fire.
      float e = tr.exitTime;
      // Below 1 a looping state reaches its exit time once per loop.
      bool reached = loop && e < 1.0f ? std::floor(n - e) > std::floor(prevN - e) : n >= e;
      if (!reached) continue;
    }
    if (!ConditionsHold(tr)) continue;
    ConsumeTriggers(tr);
    StartTransition(l, tr);
    return;
  }
}

// Adds one clip's sample, times its weight, to the accumulators and sums the weights; EvaluatePose
// does the averaging. With rootMotion, the hips' travel since the previous time is taken out of
// the pose and added to rootDelta.
void Animator::Accumulate(const ClipMap& map, float clipTime, float prevClipTime, float weight, bool rootMotion,
                          Vector3& rootDelta) {
  const AnimationClip& clip = *map.clip;
  float len = clip.length();
  WrapMode mode = clip.isLooping() ? WrapMode::Loop : WrapMode::Clamp;
  float t = clip.WrapTime(clipTime, mode);
  const auto& tracks = clip.transformTracks();
  for (size_t k = 0; k < tracks.size(); ++k) {
    const int si = map.trackSlot[k], hb = map.trackHuman[k];
    if (si < 0 && hb < 0) continue;
    Slot& s = si >= 0 ? slots_[static_cast<size_t>(si)] : humans_[static_cast<size_t>(hb)];
    // Starting from rest gives unkeyed channels of a keyed property their rest value.
    Vector3 p = s.restP, sc = s.restS;
    Quaternion q = s.restR;
    clip.SampleTrack(tracks[k], t, p, q, sc);
    if (rootMotion && static_cast<int>(k) == map.rootTrack && tracks[k].hasPosition) {
      // The bone keeps the clip's starting ground position; its travel goes to the animator's object.
      Vector3 p0 = s.restP, pPrev = s.restP, pEnd = s.restP, pStart = s.restP;
      Quaternion dq = s.restR;
      Vector3 dsc = s.restS;
      clip.SampleTrack(tracks[k], 0, p0, dq, dsc);
      clip.SampleTrack(tracks[k], clip.WrapTime(prevClipTime, mode), pPrev, dq, dsc);
      Vector3 delta = p - pPrev;
      // Past the loop point the plain difference would jump backwards, so the travel is joined
      // from two parts. If x runs from 0 to 2 in one second, a step from 0.9 to 1.1 gives (2 -
      // 1.8) + (0.2 - 0) = 0.4.
      if (mode == WrapMode::Loop && len > 0 && std::floor(clipTime / len) != std::floor(prevClipTime / len)) {
        clip.SampleTrack(tracks[k], len, pEnd, dq, dsc);
        pStart = p0;
        delta = (pEnd - pPrev) + (p - pStart);
      }
      rootDelta += delta * weight;
      // Height stays in the pose, so bobbing and crouching remain visible on the bone.
      p.x = p0.x;
      p.z = p0.z;
    }
    if (tracks[k].hasPosition) {
      s.accP += p * weight;
      s.wP += weight;
    }
    if (tracks[k].hasQuaternion || tracks[k].hasEuler) {
      // q and -q are the same rotation, but summed with opposite signs they would cancel out.
      if (Quaternion::Dot(s.accR, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
      // The sum is not of unit length; EvaluatePose normalizes it.
      s.accR = {s.accR.x + q.x * weight, s.accR.y + q.y * weight, s.accR.z + q.z * weight, s.accR.w + q.w * weight};
      s.wR += weight;
    }
    if (tracks[k].hasScale) {
      s.accS += sc * weight;
      s.wS += weight;
    }
  }
  const auto& shapes = clip.blendShapeTracks();
  for (size_t k = 0; k < shapes.size(); ++k) {
    int si = map.shapeSlot[k];
    if (si < 0) continue;
    ShapeSlot& s = shapes_[static_cast<size_t>(si)];
    s.acc += clip.SampleShape(shapes[k], t) * weight;
    s.w += weight;
  }
}

// Starts from the rest values, lays each layer over the result of those below, and writes to the
// scene at the end. Starting from rest makes the pose independent of what the previous frame
// wrote.
void Animator::EvaluatePose() {
  for (auto& s : slots_) {
    s.outP = s.restP;
    s.outR = s.restR;
    s.outS = s.restS;
  }
  for (auto& s : humans_) {
    s.outP = s.restP;
    s.outR = s.restR;
  }
  for (auto& s : shapes_) s.out = s.rest;
  humanPlayed_ = false;
  Vector3 rootDelta;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const LayerRun& run = layers_[l];
    if (run.cur < 0 || (l > 0 && run.weight <= 0)) continue;
    // Accumulators are per layer; the out values carry on from layer to layer.
    for (auto& s : slots_) {
      s.accP = s.accS = Vector3();
      s.accR = {0, 0, 0, 0};
      s.wP = s.wR = s.wS = 0;
    }
    for (auto& s : humans_) {
      s.accP = Vector3();
      s.accR = {0, 0, 0, 0};
      s.wP = s.wR = 0;
    }
    for (auto& s : shapes_) s.acc = s.w = 0;
    // Share of the incoming state: 0 without a fade, otherwise elapsed over total.
    float t = run.next >= 0 && run.fadeDuration > 0 ? Mathf::Clamp01(run.fadeElapsed / run.fadeDuration) : 0.0f;
    // Only the base layer may move the object.
    bool rm = applyRootMotion && l == 0 && (rootSlot_ >= 0 || humanRoot_);
    if (const ClipMap* m = ClipOf(static_cast<int>(l), run.cur); m && 1 - t > 0)
      Accumulate(*m, run.curTime, run.prevCurTime, 1 - t, rm, rootDelta);
    if (run.next >= 0)
      if (const ClipMap* m = ClipOf(static_cast<int>(l), run.next); m && t > 0)
        Accumulate(*m, run.nextTime, run.prevNextTime, t, rm, rootDelta);
    float lw = l == 0 ? 1.0f : run.weight;
    // Dividing by the weight averages the states that key the property, and the weight then says
    // how far to move towards that average. A quarter into a fade where just the incoming state
    // keys position, the weight is 0.25 and the slot moves a quarter of the way.
    for (auto& s : slots_) {
      // Properties a blended state does not key fill its share with the value underneath.
      if (s.wP > 0) s.outP = Vector3::LerpUnclamped(s.outP, s.accP / s.wP, lw * Mathf::Min(s.wP, 1.0f));
      if (s.wR > 0) {
        Quaternion q = Quaternion::Normalize(s.accR);
        s.outR = Quaternion::Lerp(s.outR, q, lw * Mathf::Min(s.wR, 1.0f));
      }
      if (s.wS > 0) s.outS = Vector3::LerpUnclamped(s.outS, s.accS / s.wS, lw * Mathf::Min(s.wS, 1.0f));
    }
    for (auto& s : humans_) {
      if (s.wP > 0) s.outP = Vector3::LerpUnclamped(s.outP, s.accP / s.wP, lw * Mathf::Min(s.wP, 1.0f));
      if (s.wR > 0) s.outR = Quaternion::Lerp(s.outR, Quaternion::Normalize(s.accR), lw * Mathf::Min(s.wR, 1.0f));
      // Stays false when no layer keyed a bone, and the skeleton is then left alone.
      humanPlayed_ |= s.wP > 0 || s.wR > 0;
    }
    for (auto& s : shapes_)
      if (s.w > 0) s.out = Mathf::LerpUnclamped(s.out, s.acc / s.w, lw * Mathf::Min(s.w, 1.0f));
  }
  for (auto& s : slots_) {
    Transform* t = s.t.get();
    if (!t) continue;
    if (s.animP && s.animR)
      t->SetLocalPositionAndRotation(s.outP, s.outR);
    else if (s.animP)
      t->setLocalPosition(s.outP);
    else if (s.animR)
      t->setLocalRotation(s.outR);
    if (s.animS) t->setLocalScale(s.outS);
  }
  // Slots were made for valid accesses only, so there is no check here.
  for (auto& s : shapes_) s.access.Set(s.out);
  if (humanPlayed_ && isHuman()) {
    // Every mapped bone follows the humanoid pose, keyed or not, so corrections made after animation start from
    // this frame's pose.
    ResolveBones();
    Quaternion local[kHumanBoneCount];
    for (int b = 0; b < kHumanBoneCount; ++b) local[b] = humans_[static_cast<size_t>(b)].outR;
    HumanReference::Apply(*avatar_, transform(), bones_.data(), local, humans_[0].outP);
  }
  if (applyRootMotion && humanRoot_ && rootDelta.sqrMagnitude() > 0) {
    // Humanoid travel is measured on the reference skeleton: an avatar with hips half as high
    // moves half as far.
    const float scale = avatar_ ? avatar_->hipsHeight() / HumanReference::kHipsHeight : 1.0f;
    Vector3 d(rootDelta.x * scale, 0, rootDelta.z * scale);
    transform()->setPosition(transform()->position() + transform()->TransformVector(d));
  } else if (applyRootMotion && rootSlot_ >= 0 && rootDelta.sqrMagnitude() > 0) {
    // Here the delta is in the local space of the hips' parent, so that parent turns it into world
    // space.
    Transform* bone = slots_[static_cast<size_t>(rootSlot_)].t.get();
    Transform* space = bone ? bone->parent() : nullptr;
    Vector3 d(rootDelta.x, 0, rootDelta.z);
    Vector3 world = space ? space->TransformVector(d) : d;
    transform()->setPosition(transform()->position() + world);
  }
}

// All layers advance before the pose is evaluated. The component's speed scales states and fades
// alike, so at speed 0 the pose is held and still written.
void Animator::Update(float deltaTime) {
  if (!gameObject()) return;
  EnsureBound();
  if (!boundMachine_) return;
  float dt = deltaTime * speed;
  for (size_t l = 0; l < layers_.size(); ++l) StepLayer(static_cast<int>(l), dt);
  EvaluatePose();
}

// Whole loops stay in normalizedTime: 5 seconds into a state of 2 seconds reads 2.5. An invalid
// state gives a default info.
AnimatorStateInfo Animator::InfoOf(int layer, int state, float time) const {
  AnimatorStateInfo info;
  const AnimatorState* s = StateAt(layer, state);
  if (!s) return info;
  info.fullPathHash = info.nameHash = s->fullPathHash;
  info.shortNameHash = s->nameHash;
  info.tagHash = s->tagHash;
  info.length = StateLength(layer, state);
  info.normalizedTime = time / info.length;
  info.speed = s->speed;
  info.speedMultiplier = speed;
  const ClipMap* m = ClipOf(layer, state);
  info.loop = m && m->clip->isLooping();
  return info;
}

// Binds despite being const, so that the layer and state indices fit the present controller.
// During a fade the current state is still the one being left.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  const_cast<Animator*>(this)->EnsureBound();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  const LayerRun& r = layers_[static_cast<size_t>(layer)];
  return InfoOf(layer, r.cur, r.curTime);
}

// A default info when no fade is running.
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  const_cast<Animator*>(this)->EnsureBound();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  const LayerRun& r = layers_[static_cast<size_t>(layer)];
  return r.next >= 0 ? InfoOf(layer, r.next, r.nextTime) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
  const_cast<Animator*>(this)->EnsureBound();
  return layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[static_cast<size_t>(layer)].next >= 0;
}

// Clears out before any early return, so old entries do not survive. The weight is what the fade
// leaves to this state; it and the next state's weight add up to 1.
void Animator::GetCurrentAnimatorClipInfo(int layer, std::vector<AnimatorClipInfo>& out) const {
  const_cast<Animator*>(this)->EnsureBound();
  out.clear();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return;
  const LayerRun& r = layers_[static_cast<size_t>(layer)];
  float t = r.next >= 0 && r.fadeDuration > 0 ? Mathf::Clamp01(r.fadeElapsed / r.fadeDuration) : 0.0f;
  if (const ClipMap* m = ClipOf(layer, r.cur)) out.push_back({m->clip, 1 - t});
}

void Animator::GetNextAnimatorClipInfo(int layer, std::vector<AnimatorClipInfo>& out) const {
  const_cast<Animator*>(this)->EnsureBound();
  out.clear();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return;
  const LayerRun& r = layers_[static_cast<size_t>(layer)];
  if (r.next < 0) return;
  float t = r.fadeDuration > 0 ? Mathf::Clamp01(r.fadeElapsed / r.fadeDuration) : 1.0f;
  if (const ClipMap* m = ClipOf(layer, r.next)) out.push_back({m->clip, t});
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
  std::vector<AnimatorClipInfo> out;
  GetCurrentAnimatorClipInfo(layer, out);
  return out;
}

std::vector<AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int layer) const {
  std::vector<AnimatorClipInfo> out;
  GetNextAnimatorClipInfo(layer, out);
  return out;
}

// A state plays at most one clip, so the count is 0 or 1.
int Animator::GetCurrentAnimatorClipInfoCount(int layer) const {
  const_cast<Animator*>(this)->EnsureBound();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  return ClipOf(layer, layers_[static_cast<size_t>(layer)].cur) ? 1 : 0;
}

int Animator::GetNextAnimatorClipInfoCount(int layer) const {
  const_cast<Animator*>(this)->EnsureBound();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  const LayerRun& r = layers_[static_cast<size_t>(layer)];
  return r.next >= 0 && ClipOf(layer, r.next) ? 1 : 0;
}

}  // namespace engine
