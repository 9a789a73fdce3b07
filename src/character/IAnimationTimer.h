#pragma once

#include <memory>

#include "src/character/AnimationPhase.h"

namespace quillora {

// A clock that follows one clip: whether it has begun, runs or has finished, and its time in seconds.
class IAnimationTimer {
 public:
  virtual ~IAnimationTimer() = default;
  virtual AnimationPhase phase() const = 0;
  virtual float elapsedTime() const = 0;
  virtual void Tick() = 0;
  virtual void Reset() = 0;
};

using AnimationTimerPtr = std::shared_ptr<IAnimationTimer>;

}  // namespace quillora
