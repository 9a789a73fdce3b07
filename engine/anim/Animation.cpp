/*
 * Plays named clips on a game object's hierarchy and blends those that run together. Play and Stop
 * change just the states' clocks, weights and enabled flags; the pose is written later, when Step
 * advances the clocks and calls Sample. A state is bound to the transforms under this object when
 * it first contributes to a pose, and again after its clip changes. Awake registers the component
 * with the animation system.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"

namespace engine {

// Each state is rebuilt because it is held by unique_ptr. The binding is left out on purpose: it
// points at the source's transforms, and the copy must bind to its own on its first Sample.
Animation::Animation(const Animation& o)
    : Behaviour(o), playAutomatically(o.playAutomatically), wrapMode(o.wrapMode), clip_(o.clip_) {
  for (const auto& s : o.states_) {
    auto c = std::make_unique<AnimationState>();
    c->name_ = s->name_;
    c->clip_ = s->clip_;
    c->time = s->time;
    c->speed = s->speed;
    c->weight = s->weight;
    c->enabled = s->enabled;
    c->wrapMode = s->wrapMode;
    states_.push_back(std::move(c));
  }
}

// Usually runs after OnDestroy has unregistered already, so UnregisterAnimation has to accept a
// component it no longer holds.
Animation::~Animation() { detail::UnregisterAnimation(this); }

void Animation::Awake() { detail::RegisterAnimation(this); }
void Animation::OnDestroy() { detail::UnregisterAnimation(this); }

void Animation::Start() {
  if (playAutomatically && clip_) Play();
}

// Null clears the default clip and keeps the states. A state that already has the clip's name is
// left as it is.
void Animation::setClip(AnimationClipPtr c) {
  clip_ = std::move(c);
  if (clip_ && !GetState(clip_->name())) AddClip(clip_, clip_->name());
}

void Animation::AddClip(AnimationClipPtr clip, const std::string& newName) {
  if (!clip) return;
  if (AnimationState* s = GetState(newName)) {
    s->clip_ = std::move(clip);
    // Forces a new binding even if the new clip happens to sit at the old one's address, which the
    // pointer check in Sample could not tell apart.
    s->bound_ = false;
    return;
  }
  auto s = std::make_unique<AnimationState>();
  s->name_ = newName;
  s->clip_ = std::move(clip);
  states_.push_back(std::move(s));
}

// Destroys the state, so pointers got from GetState for it dangle. The default clip stays set, but
// Play() returns false once its state is gone.
void Animation::RemoveClip(std::string_view name) {
  std::erase_if(states_, [&](const auto& s) { return s->name_ == name; });
}

AnimationState* Animation::GetState(std::string_view name) const {
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

bool Animation::Play() { return clip_ ? Play(clip_->name()) : false; }

bool Animation::Play(std::string_view name) {
  AnimationState* target = GetState(name);
  if (!target) return false;
  for (auto& s : states_) {
    if (s.get() == target) continue;
    s->enabled = false;
    s->time = 0;
  }
  // A state already playing carries on: Play at 0.4 s leaves it at 0.4 s, while a stopped one
  // starts from 0.
  if (!target->enabled) target->time = 0;
  target->enabled = true;
  target->weight = 1;
  return true;
}

void Animation::Stop() {
  for (auto& s : states_) {
    s->enabled = false;
    s->time = 0;
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = GetState(name)) {
    s->enabled = false;
    s->time = 0;
  }
}

bool Animation::IsPlaying(std::string_view name) const {
  AnimationState* s = GetState(name);
  return s && s->enabled;
}

bool Animation::isPlaying() const {
  for (const auto& s : states_)
    if (s->enabled) return true;
  return false;
}

// The state's mode wins, then the component's, then the clip's, then the clip's loop flag. The
// result of that last step is Loop or Once, so callers don't meet Default.
WrapMode Animation::ModeOf(const AnimationState& s) const {
  WrapMode m = s.wrapMode != WrapMode::Default ? s.wrapMode : wrapMode;
  if (m == WrapMode::Default && s.clip_) m = s.clip_->wrapMode;
  if (m == WrapMode::Default) m = s.clip_ && s.clip_->isLooping() ? WrapMode::Loop : WrapMode::Once;
  return m;
}

void Animation::Sample() {
  if (!gameObject()) return;
  Transform* root = transform();
  float cumulative = 0;
  for (auto& sp : states_) {
    AnimationState& s = *sp;
    // Skipping weights of zero or less also keeps the division below from dividing by zero.
    if (!s.enabled || s.weight <= 0 || !s.clip_) continue;
    if (!s.bound_ || s.binding_.clip != s.clip_.get()) {
      s.binding_.Bind(*s.clip_, root);
      s.bound_ = true;
    }
    cumulative += s.weight;
    // Weights 1, 1, 2 give f = 1, 0.5, 0.5. Values 0, 10, 20 then blend to 0, 5, 12.5, which is (0
    // + 10 + 40) / 4.
    float f = s.weight / cumulative;  // sequential blend = weighted average of the states so far
    WrapMode mode = ModeOf(s);
    // Once is sampled as Clamp, so a clock past the end holds the last pose for this frame.
    float t = s.clip_->WrapTime(s.time, mode == WrapMode::Once ? WrapMode::Clamp : mode);
    const auto& tracks = s.clip_->transformTracks();
    for (size_t k = 0; k < tracks.size(); ++k) {
      Transform* tr = s.binding_.transforms[k].get();
      if (!tr) continue;
      Vector3 p = tr->localPosition(), sc = tr->localScale();
      Quaternion q = tr->localRotation();
      s.clip_->SampleTrack(tracks[k], t, p, q, sc);
      if (tracks[k].hasPosition) tr->setLocalPosition(Vector3::LerpUnclamped(tr->localPosition(), p, f));
      if (tracks[k].hasQuaternion || tracks[k].hasEuler)
        tr->setLocalRotation(Quaternion::Lerp(tr->localRotation(), q, f));
      if (tracks[k].hasScale) tr->setLocalScale(Vector3::LerpUnclamped(tr->localScale(), sc, f));
    }
    const auto& shapes = s.clip_->blendShapeTracks();
    for (size_t k = 0; k < shapes.size(); ++k) {
      const BlendShapeAccess& a = s.binding_.shapes[k];
      if (a.valid()) a.Set(Mathf::LerpUnclamped(a.Get(), s.clip_->SampleShape(shapes[k], t), f));
    }
  }
}

void Animation::Step(float deltaTime) {
  bool any = false;
  for (auto& sp : states_) {
    AnimationState& s = *sp;
    if (!s.enabled) continue;
    any = true;
    s.time += deltaTime * s.speed;
  }
  // With nothing enabled the transforms are left alone, so other code can pose them.
  if (!any) return;
  Sample();
  // A Once state stops (and rewinds) after its end pose was applied.
  for (auto& sp : states_) {
    AnimationState& s = *sp;
    // A time below 0 is the end for a state played backwards. With length 1, a clock going from
    // 0.98 to 1.01 shows the end pose, then stops at 0.
    if (s.enabled && ModeOf(s) == WrapMode::Once && (s.time >= s.length() || s.time < 0)) {
      s.enabled = false;
      s.time = 0;
    }
  }
}

}  // namespace engine
