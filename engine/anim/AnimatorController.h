#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

// Stable 32-bit hash of a state, parameter or tag name (FNV-1a); what Animator::StringToHash returns.
int AnimatorStringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
  int nameHash = 0;
};

enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0;
};

// A transition to `destinationState` (index in its layer). It fires when every condition holds and, with
// hasExitTime, once the source state's normalised time reaches exitTime (each loop for exitTime < 1). A
// transition with neither conditions nor exit time never fires. The cross-fade lasts `duration` seconds
// (hasFixedDuration) or that fraction of the source state; the destination starts at normalised `offset`.
struct AnimatorStateTransition {
  int destinationState = -1;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.75f;
  bool hasFixedDuration = true;
  float duration = 0.25f;
  float offset = 0;
  bool canTransitionToSelf = true;  // any-state transitions only

  AnimatorStateTransition& AddCondition(AnimatorConditionMode mode, float threshold, std::string parameter) {
    conditions.push_back({mode, std::move(parameter), threshold});
    return *this;
  }
};

struct AnimatorState {
  std::string name;      // short name ("Idle")
  std::string fullPath;  // "<layer>.<name>" ("Base Layer.Idle")
  int nameHash = 0, fullPathHash = 0, tagHash = 0;
  std::string tag;
  AnimationClipPtr motion;
  float speed = 1;
  std::vector<AnimatorStateTransition> transitions;
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1;  // layer 0 always counts as 1
  std::vector<AnimatorState> states;
  std::vector<AnimatorStateTransition> anyStateTransitions;
  int defaultState = 0;
};

class AnimatorController;

// What an animator plays: a controller, or an override of one that swaps clips.
class RuntimeAnimatorController {
 public:
  virtual ~RuntimeAnimatorController() = default;
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  // The state machine underneath (null when there is none).
  virtual const AnimatorController* stateMachine() const = 0;
  // The clip actually played for a state's motion.
  virtual AnimationClipPtr Resolve(const AnimationClipPtr& original) const { return original; }
  // Every clip played, after overrides (distinct, in state order).
  std::vector<AnimationClipPtr> animationClips() const;
  // Changes whenever something an animator has bound could differ (clips swapped, states added).
  virtual uint64_t version() const = 0;

 protected:
  std::string name_;
};

class AnimatorController : public RuntimeAnimatorController {
 public:
  static std::shared_ptr<AnimatorController> Create(std::string name = "AnimatorController");

  const AnimatorController* stateMachine() const override { return this; }
  uint64_t version() const override { return version_; }

  int AddParameter(const std::string& name, AnimatorControllerParameterType type);
  const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
  std::vector<AnimatorControllerParameter>& parameters() { return parameters_; }

  // Returns the layer index. The first layer is conventionally "Base Layer".
  int AddLayer(const std::string& name, float defaultWeight = 1);
  int layerCount() const { return static_cast<int>(layers_.size()); }
  const AnimatorControllerLayer& layer(int i) const { return layers_[static_cast<size_t>(i)]; }
  // Returns the state index in its layer; the first state added is the default.
  int AddState(int layer, const std::string& name, AnimationClipPtr motion = nullptr, float speed = 1);
  AnimatorState& state(int layer, int index);
  void SetDefaultState(int layer, int index);
  // References stay valid until the next transition is added to the same list.
  AnimatorStateTransition& AddTransition(int layer, int fromState, int toState);
  AnimatorStateTransition& AddAnyStateTransition(int layer, int toState);
  // State index by short-name or full-path hash; -1 when the layer has none.
  int FindState(int layer, int hash) const;
  void MarkChanged() { ++version_; }

 private:
  std::vector<AnimatorControllerParameter> parameters_;
  std::vector<AnimatorControllerLayer> layers_;
  uint64_t version_ = 1;
};

// Plays a controller's state machine with some clips replaced, matched by the original clip's name.
class AnimatorOverrideController : public RuntimeAnimatorController {
 public:
  static std::shared_ptr<AnimatorOverrideController> Create(std::shared_ptr<RuntimeAnimatorController> base);

  const std::shared_ptr<RuntimeAnimatorController>& runtimeAnimatorController() const { return base_; }
  void setRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> base);
  const AnimatorController* stateMachine() const override { return base_ ? base_->stateMachine() : nullptr; }
  AnimationClipPtr Resolve(const AnimationClipPtr& original) const override;
  uint64_t version() const override;

  // One slot, by original clip name: read gives the override (null when none), assignment sets it (null clears).
  class Slot {
   public:
    operator AnimationClipPtr() const { return owner_->GetOverride(name_); }
    Slot& operator=(AnimationClipPtr clip) {
      owner_->SetOverride(name_, std::move(clip));
      return *this;
    }
    AnimationClip* operator->() const { return owner_->GetOverride(name_).get(); }

   private:
    friend class AnimatorOverrideController;
    Slot(AnimatorOverrideController* o, std::string n) : owner_(o), name_(std::move(n)) {}
    AnimatorOverrideController* owner_;
    std::string name_;
  };
  Slot operator[](const std::string& originalClipName) { return Slot(this, originalClipName); }
  Slot operator[](const AnimationClipPtr& originalClip) { return Slot(this, originalClip ? originalClip->name() : ""); }
  AnimationClipPtr operator[](const std::string& originalClipName) const { return GetOverride(originalClipName); }

  AnimationClipPtr GetOverride(const std::string& originalClipName) const;
  // False (nothing changed) when the base has no clip of that name.
  bool SetOverride(const std::string& originalClipName, AnimationClipPtr clip);
  int overridesCount() const;
  // Every original clip of the base with its override (null when none).
  void GetOverrides(std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>& out) const;
  void ApplyOverrides(const std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>& overrides);

 private:
  std::shared_ptr<RuntimeAnimatorController> base_;
  std::vector<std::pair<std::string, AnimationClipPtr>> overrides_;
  uint64_t ownVersion_ = 1;
};

}  // namespace engine
