#pragma once

#include <map>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace quillora {

class VRMBlendShapeAnimator;

// Blinks the eyes through the expression proxy: open, closing, closed, opening, with a noisy open time. The
// blink adds onto the Blink value that the animation left this frame, so an animated blink is never opened.
class AutoBlink : public engine::Behaviour {
 public:
  enum class EyeState { OPENED = 0, CLOSING = 1, CLOSED = 2, OPENING = 3 };
  struct EyeStateTime {
    EyeState state = EyeState::OPENED;
    float elapsedTime = 0;
    float continueTime = 0;
  };

  float blinkInterval = 10;
  float blinkIntervalNoise = 3;
  EyeStateTime eyeStateTime;
  std::map<EyeState, float> continueTimeDic;
  engine::Ref<engine::vrm::VRMBlendShapeProxy> blendShape;

  // Sets the timings and starts open; false when the object has no expression proxy.
  bool Initalize(float blinkInterval, float blinkIntervalNoise, float blinkingTime, float closedTime);
  // One blink step (per frame, from the action order).
  void Blink();
  // Someone after the blink rewrote Blink (the mixer); that value is ours, not a new base.
  void NoteBlinkRewritten(float value);

 private:
  float NominalDuration(EyeState s) const;
  void Advance();
  float ReadBase();

  engine::Ref<VRMBlendShapeAnimator> copier_;
  bool copierLooked_ = false;
  bool wrote_ = false;  // lastOutput_ holds what the face left in Blink
  float lastOutput_ = 0;
  float base_ = 0;
};

}  // namespace quillora
