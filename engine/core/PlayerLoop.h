#pragma once

#include <functional>

namespace engine {

// The frame. One RunFrame is, in order:
//   1 Time::AdvanceFrame          2 LoopHook::ARUpdate        3 Start of components not yet started
//   4 Update                      5 LoopHook::TaskUpdate      6 LoopHook::Animation
//   7 LateUpdate, then LoopHook::LookAtIK, then LoopHook::FullBodyIK
//   8 LoopHook::Layout            9 LoopHook::Render          10 LoopHook::EndOfFrame
//   11 deferred destroys (OnDisable, OnDestroy)
// Start, Update and LateUpdate go by execution order, ties in creation order. A component that becomes live
// during a phase joins the lists after it (Start next frame; an already started one from the next phase on).
// An exception from a component hook is logged and the loop goes on.
class PlayerLoop {
 public:
  enum class Phase {
    Idle,
    Time,
    ARUpdate,
    Start,
    Update,
    TaskUpdate,
    Animation,
    LateUpdate,
    LookAtIK,
    FullBodyIK,
    Layout,
    Render,
    EndOfFrame,
    Destroy
  };

  static void RunFrame(float unscaledDeltaTime);
  // Test and script harness: `frames` frames of a fixed delta time.
  static void Step(int frames = 1, float deltaTime = 1.0f / 60.0f);
  static Phase currentPhase();

  // OnApplicationQuit of every component on an active object (once per run; Reset re-arms it).
  static void Quit();
  static bool isQuitting();

  // Independence for tests: destroys the scene (a fresh empty one becomes active), resets Time and Random, clears
  // the current container and runs every reset listener (modules drop their per-scene state there).
  static void Reset();
  static int AddResetListener(std::function<void()> fn);
  static void RemoveResetListener(int id);

  // Number of live components in the Update and LateUpdate lists (diagnostics and benchmarks).
  static size_t updateCount();
  static size_t lateUpdateCount();
};

}  // namespace engine
