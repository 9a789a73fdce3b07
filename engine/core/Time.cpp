/*
 * Holds one process-wide clock that AdvanceFrame moves forward and the getters read. Times add up
 * as doubles and most are narrowed to float on reading, which keeps small steps from being lost in
 * long runs.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct Clock {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  double time = 0;
  double unscaledTime = 0;
  double realtime = 0;
  int frameCount = 0;
  double fixedTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
};

Clock& C() {
  static Clock clock;
  return clock;
}

}  // namespace

float Time::deltaTime() { return C().deltaTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(C().time); }
float Time::unscaledTime() { return static_cast<float>(C().unscaledTime); }
double Time::realtimeSinceStartup() { return C().realtime; }
int Time::frameCount() { return C().frameCount; }
float Time::fixedTime() { return static_cast<float>(C().fixedTime); }
float Time::fixedDeltaTime() { return C().fixedDeltaTime; }
float Time::timeScale() { return C().timeScale; }
// A scale of -2 becomes 0, and NaN or infinity becomes 1, so scaled time cannot run backwards.
void Time::setTimeScale(float scale) { C().timeScale = std::max(0.0f, std::isfinite(scale) ? scale : 1.0f); }

void Time::AdvanceFrame(float unscaledDelta) {
  Clock& c = C();
  if (!std::isfinite(unscaledDelta) || unscaledDelta < 0) unscaledDelta = 0;
  c.unscaledDeltaTime = unscaledDelta;
  c.deltaTime = unscaledDelta * c.timeScale;
  c.unscaledTime += unscaledDelta;
  // Must grow before the fixed steps are counted: at time 0.05 with steps of 0.02, fixed time
  // stops near 0.04.
  c.time += c.deltaTime;
  c.realtime += unscaledDelta;
  // Fixed time follows scaled time in whole fixed steps.
  while (c.fixedTime + c.fixedDeltaTime <= c.time) c.fixedTime += c.fixedDeltaTime;
  c.frameCount++;
}

// Also puts the time scale back to 1.
void Time::Reset() { C() = Clock{}; }

}  // namespace engine
