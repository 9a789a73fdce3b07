/*
 * Builds the state machine data an animator plays (parameters, layers, states, transitions) and
 * lays clip replacements over it without changing it. Layers, states and parameters are addressed
 * by the index their Add call returns, so a layer must exist before its states and a state before
 * the transitions that leave it. Edits raise a version number by which a holder can notice that
 * what it derived from the controller is stale. An override controller keeps only a list of clip
 * names with replacements; it reads states from the underlying machine and swaps clips when
 * Resolve is called.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include "engine/core/Debug.h"

namespace engine {

// FNV-1a over the bytes of the name, so it is case-sensitive. Reading them as unsigned char keeps
// bytes above 127 from being sign-extended, and the unsigned arithmetic wraps by definition. The
// result may be negative as an int.
int AnimatorStringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

std::vector<AnimationClipPtr> RuntimeAnimatorController::animationClips() const {
  std::vector<AnimationClipPtr> out;
  const AnimatorController* sm = stateMachine();
  if (!sm) return out;
  for (int l = 0; l < sm->layerCount(); ++l)
    for (const auto& st : sm->layer(l).states) {
      // Duplicates are checked after resolving, so two motions that resolve to one clip are listed
      // once.
      AnimationClipPtr c = Resolve(st.motion);
      if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
  return out;
}

std::shared_ptr<AnimatorController> AnimatorController::Create(std::string name) {
  auto c = std::make_shared<AnimatorController>();
  c->setName(std::move(name));
  return c;
}

// Names are unique: adding an existing one returns its index and leaves its type and the version
// as they were, even if another type is asked for.
int AnimatorController::AddParameter(const std::string& name, AnimatorControllerParameterType type) {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  AnimatorControllerParameter p;
  p.name = name;
  p.type = type;
  p.nameHash = AnimatorStringToHash(name);
  parameters_.push_back(p);
  ++version_;
  return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::AddLayer(const std::string& name, float defaultWeight) {
  AnimatorControllerLayer l;
  l.name = name;
  l.defaultWeight = defaultWeight;
  layers_.push_back(std::move(l));
  ++version_;
  return static_cast<int>(layers_.size()) - 1;
}

int AnimatorController::AddState(int layer, const std::string& name, AnimationClipPtr motion, float speed) {
  if (layer < 0 || layer >= layerCount()) return -1;
  auto& l = layers_[static_cast<size_t>(layer)];
  AnimatorState s;
  s.name = name;
  // State "Run" on layer "Base" gets the path "Base.Run"; both forms are hashed so that FindState
  // accepts either.
  s.fullPath = l.name + "." + name;
  s.nameHash = AnimatorStringToHash(name);
  s.fullPathHash = AnimatorStringToHash(s.fullPath);
  s.tagHash = AnimatorStringToHash("");
  s.motion = std::move(motion);
  s.speed = speed;
  l.states.push_back(std::move(s));
  ++version_;
  return static_cast<int>(l.states.size()) - 1;
}

// The indices are not checked. The version rises on the call, not on later writes through the
// reference, and a later AddState on this layer may move the states and leave the reference
// dangling.
AnimatorState& AnimatorController::state(int layer, int index) {
  ++version_;  // the caller may change the motion
  return layers_[static_cast<size_t>(layer)].states[static_cast<size_t>(index)];
}

void AnimatorController::SetDefaultState(int layer, int index) {
  layers_[static_cast<size_t>(layer)].defaultState = index;
  ++version_;
}

// Fill in the returned transition before adding another from the same state, since growing the
// vector can invalidate the reference.
AnimatorStateTransition& AnimatorController::AddTransition(int layer, int fromState, int toState) {
  auto& st = layers_[static_cast<size_t>(layer)].states[static_cast<size_t>(fromState)];
  st.transitions.emplace_back();
  st.transitions.back().destinationState = toState;
  ++version_;
  return st.transitions.back();
}

AnimatorStateTransition& AnimatorController::AddAnyStateTransition(int layer, int toState) {
  auto& l = layers_[static_cast<size_t>(layer)];
  l.anyStateTransitions.emplace_back();
  l.anyStateTransitions.back().destinationState = toState;
  ++version_;
  return l.anyStateTransitions.back();
}

int AnimatorController::FindState(int layer, int hash) const {
  if (layer < 0 || layer >= layerCount()) return -1;
  const auto& states = layers_[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].fullPathHash == hash || states[i].nameHash == hash) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<AnimatorOverrideController> AnimatorOverrideController::Create(
    std::shared_ptr<RuntimeAnimatorController> base) {
  auto o = std::make_shared<AnimatorOverrideController>();
  o->setRuntimeAnimatorController(std::move(base));
  return o;
}

void AnimatorOverrideController::setRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> base) {
  base_ = std::move(base);
  if (base_) name_ = base_->name() + " (Override)";
  // Entries were accepted against the clips of the former base, so they are dropped with it.
  overrides_.clear();
  ++ownVersion_;
}

// Own edits count in the upper half and the base's in the lower: own 2 over a plain controller at
// 5 gives 2 * 2^32 + 5, so a change on either side shows.
uint64_t AnimatorOverrideController::version() const { return (ownVersion_ << 32) ^ (base_ ? base_->version() : 0); }

AnimationClipPtr AnimatorOverrideController::Resolve(const AnimationClipPtr& original) const {
  if (!original) return nullptr;
  for (const auto& [name, clip] : overrides_)
    if (name == original->name() && clip) return clip;
  // The base gets the original clip, so with stacked overrides the outermost match wins and inner
  // ones are still looked up by the original name.
  return base_ ? base_->Resolve(original) : original;
}

AnimationClipPtr AnimatorOverrideController::GetOverride(const std::string& originalClipName) const {
  for (const auto& [name, clip] : overrides_)
    if (name == originalClipName) return clip;
  return nullptr;
}

bool AnimatorOverrideController::SetOverride(const std::string& originalClipName, AnimationClipPtr clip) {
  const AnimatorController* sm = stateMachine();
  bool known = false;
  if (sm)
    for (int l = 0; l < sm->layerCount() && !known; ++l)
      for (const auto& st : sm->layer(l).states)
        if (st.motion && st.motion->name() == originalClipName) known = true;
  if (!known) {
    Debug::LogWarning("AnimatorOverrideController: no clip named '" + originalClipName + "' to override");
    return false;
  }
  auto it =
      std::find_if(overrides_.begin(), overrides_.end(), [&](const auto& e) { return e.first == originalClipName; });
  // A null clip removes the override; if there was none, the call still succeeds and raises the
  // version.
  if (!clip) {
    if (it != overrides_.end()) overrides_.erase(it);
  } else if (it != overrides_.end()) {
    it->second = std::move(clip);
  } else {
    overrides_.emplace_back(originalClipName, std::move(clip));
  }
  ++ownVersion_;
  return true;
}

// Counts the distinct original clips, replaced or not: three clips with one override give 3.
int AnimatorOverrideController::overridesCount() const {
  std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> all;
  GetOverrides(all);
  return static_cast<int>(all.size());
}

void AnimatorOverrideController::GetOverrides(std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>& out) const {
  out.clear();
  const AnimatorController* sm = stateMachine();
  if (!sm) return;
  for (int l = 0; l < sm->layerCount(); ++l)
    for (const auto& st : sm->layer(l).states) {
      if (!st.motion) continue;
      // Pairs are distinct by clip but looked up by name, so two clips sharing a name both show
      // the same replacement.
      bool seen = std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == st.motion; });
      if (!seen) out.emplace_back(st.motion, GetOverride(st.motion->name()));
    }
}

// Merges into the existing overrides: originals not in the list keep theirs, and a null
// replacement clears one.
void AnimatorOverrideController::ApplyOverrides(
    const std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>& overrides) {
  for (const auto& [original, clip] : overrides)
    if (original) SetOverride(original->name(), clip);
}

}  // namespace engine
