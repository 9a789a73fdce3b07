#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Behaviour.h"

namespace engine {

// One clip of a legacy Animation with its own clock and blend weight.
class AnimationState {
 public:
  const std::string& name() const { return name_; }
  const AnimationClipPtr& clip() const { return clip_; }
  float time = 0;
  float speed = 1;
  float weight = 0;
  bool enabled = false;
  // Default: the Animation's wrap mode, then the clip's.
  WrapMode wrapMode = WrapMode::Default;
  float length() const { return clip_ ? clip_->length() : 0.0f; }
  float normalizedTime() const { return length() > 0 ? time / length() : 0.0f; }
  void setNormalizedTime(float t) { time = t * length(); }

 private:
  friend class Animation;
  std::string name_;
  AnimationClipPtr clip_;
  detail::ClipBinding binding_;
  bool bound_ = false;
};

// Plays clips by name on the objects below it, without a state machine. Enabled states advance and are applied
// once a frame in the animation step; Sample() applies them now without advancing.
class Animation : public Behaviour {
 public:
  Animation() = default;
  Animation(const Animation& o);
  ~Animation() override;

  // The clip Play() uses; added as a state of its own name when set.
  const AnimationClipPtr& clip() const { return clip_; }
  void setClip(AnimationClipPtr c);
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;

  void AddClip(AnimationClipPtr clip, const std::string& newName);
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  // Null when there is no state of that name.
  AnimationState* operator[](std::string_view name) const { return GetState(name); }
  AnimationState* GetState(std::string_view name) const;
  int stateCount() const { return static_cast<int>(states_.size()); }
  AnimationState* stateAt(int i) const {
    return i >= 0 && i < stateCount() ? states_[static_cast<size_t>(i)].get() : nullptr;
  }

  // Plays the default clip (or the named one) from its start, stopping every other state. False when missing.
  bool Play();
  bool Play(std::string_view name);
  // Disables and rewinds every state (or one).
  void Stop();
  void Stop(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;
  // Applies the enabled states with weight now, blended by weight.
  void Sample();
  // The engine's per-frame step: advance, fold by wrap mode, apply.
  void Step(float deltaTime);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  WrapMode ModeOf(const AnimationState& s) const;
  std::vector<std::unique_ptr<AnimationState>> states_;
  AnimationClipPtr clip_;
};

}  // namespace engine
