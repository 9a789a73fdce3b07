/*
 * Runs a four-state blink timer and mixes its eyelid weight over the Blink value found on the
 * proxy. Initalize sets the state durations and must find a proxy, or Blink does nothing. Each
 * Blink call adds the frame time, moves through any finished states, reads the base value and
 * writes the mix. Remembering the last output lets ReadBase tell its own write from a new base.
 */
#include "src/character/face/AutoBlink.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "src/character/face/VRMBlendShapeAnimator.h"

namespace quillora {

using engine::vrm::BlendShapeKey;
using engine::vrm::BlendShapePreset;

bool AutoBlink::Initalize(float interval, float noise, float blinkingTime, float closedTime) {
  blinkInterval = interval;
  blinkIntervalNoise = noise;
  // The open time is what remains of the interval: 10 with 0.1 blinking and 0.05 closed leaves
  // 9.75.
  continueTimeDic[EyeState::OPENED] = interval - 2 * blinkingTime - closedTime;
  continueTimeDic[EyeState::CLOSING] = blinkingTime;
  continueTimeDic[EyeState::CLOSED] = closedTime;
  continueTimeDic[EyeState::OPENING] = blinkingTime;
  eyeStateTime = {EyeState::OPENED, 0, NominalDuration(EyeState::OPENED)};
  blendShape = GetComponent<engine::vrm::VRMBlendShapeProxy>();
  return static_cast<bool>(blendShape);
}

float AutoBlink::NominalDuration(EyeState s) const {
  auto it = continueTimeDic.find(s);
  return it == continueTimeDic.end() ? 0.0f : it->second;
}

void AutoBlink::Advance() {
  const int next = (static_cast<int>(eyeStateTime.state) + 1) % 4;
  eyeStateTime.state = static_cast<EyeState>(next);
  eyeStateTime.continueTime = NominalDuration(eyeStateTime.state);
  if (eyeStateTime.state == EyeState::OPENED) {
    float r = 0;
    // Six uniform values sum to about 3 on average, so the noise is bell-shaped around zero and
    // stays within 6 * blinkIntervalNoise either way.
    for (int i = 0; i < 6; ++i) r += engine::Random::value();
    eyeStateTime.continueTime += blinkIntervalNoise * 2 * (r - 3);
    if (eyeStateTime.continueTime < 0) eyeStateTime.continueTime = 0;
  }
}

void AutoBlink::Blink() {
  if (!blendShape) return;
  const float cycle = blinkInterval + 6 * blinkIntervalNoise;
  float e = eyeStateTime.elapsedTime + engine::Time::deltaTime();
  if (cycle > 0 && std::isfinite(cycle)) {
    // Wraps the time into one longest cycle, so a long stall does not replay many blinks; with 10
    // and 3 the cycle is 28.
    e = e - cycle * std::floor(e / cycle);
    if (e < 0) e = 0;
    if (e > cycle) e = cycle;
  }
  if (!std::isfinite(e)) e = 0;
  eyeStateTime.elapsedTime = e;

  // A cycle whose states all last 0 would never consume e; stop once a whole round has passed without progress.
  int idleSteps = 0;
  while (e >= eyeStateTime.continueTime && idleSteps < 4) {
    const float spent = eyeStateTime.continueTime;
    idleSteps = spent > 0 ? 0 : idleSteps + 1;
    Advance();
    // The surplus carries over: 0.12 spent against a 0.1 closing state enters CLOSED at 0.02.
    eyeStateTime.elapsedTime = e - spent;
    e = eyeStateTime.elapsedTime;
  }

  const float ct = eyeStateTime.continueTime;
  const float s = ct > 0 ? eyeStateTime.elapsedTime / ct : 1.0f;
  float w = 0;
  switch (eyeStateTime.state) {
    case EyeState::OPENED: w = 0; break;
    case EyeState::CLOSING: w = s; break;
    case EyeState::CLOSED: w = 1; break;
    case EyeState::OPENING: w = 1 - s; break;
  }
  if (w < 0) w = 0;
  if (w > 1) w = 1;

  const float v = ReadBase();
  // Fills only the gap left above the base: base 0.4 at half weight gives 0.7.
  lastOutput_ = v + w * (1 - v);
  wrote_ = true;
  blendShape->ImmediatelySetValue(BlendShapePreset::Blink, lastOutput_);
}

float AutoBlink::ReadBase() {
  const BlendShapeKey key = BlendShapeKey::CreateFromPreset(BlendShapePreset::Blink);
  const float current = blendShape->GetValue(key);
  if (!copierLooked_) {
    copier_ = GetComponent<VRMBlendShapeAnimator>();
    // The lookup happens once, even if it finds nothing, so an animator added later goes
    // unnoticed.
    copierLooked_ = true;
  }
  // A base written this frame is fresh. Otherwise the value still standing is our own last output (or the
  // mixer's rewrite of it), which must not become the next base, else the eyes creep shut and stay shut.
  if (copier_ && copier_->WroteThisFrame(key)) {
    base_ = current;
  } else if (!(wrote_ && current == lastOutput_)) {
    base_ = current;
  }
  return base_;
}

void AutoBlink::NoteBlinkRewritten(float value) {
  // Keeps the equality test in ReadBase matching what now stands on the proxy; before the first
  // blink there is no output to replace.
  if (wrote_) lastOutput_ = value;
}

}  // namespace quillora
