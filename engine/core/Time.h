#pragma once

namespace engine {

// Frame clock, main thread only. The player loop advances it once per frame; tests step it with a fixed delta.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  static double realtimeSinceStartup();
  static int frameCount();
  static float fixedTime();
  static float fixedDeltaTime();
  static float timeScale();
  static void setTimeScale(float scale);

  // Player loop: starts a new frame that took `unscaledDelta` seconds of real time.
  static void AdvanceFrame(float unscaledDelta);
  // Back to the state before the first frame (tests).
  static void Reset();
};

}  // namespace engine
