#pragma once

#include <functional>

namespace engine {

// Points of the player loop where the engine's other modules plug in (tasks, AR, animation, IK, UI, rendering).
// The loop itself runs the component hooks (Start, Update, LateUpdate) and the deferred destroys.
enum class LoopHook {
  ARUpdate,    // after time and input: camera frame, trackables, changed events
  TaskUpdate,  // after Update: continuations of next frame, delays, wait-until, main-thread queue
  Animation,   // animators, legacy animations
  LookAtIK,    // after LateUpdate: every look-at solver
  FullBodyIK,  // then every full-body solver
  Layout,      // UI layout passes
  Render,      // cameras by depth, the UI
  EndOfFrame,  // end-of-frame waits
  Count
};

using LoopHookId = int;

// Hooks of one point run by ascending order, ties in the order added. Main thread only.
LoopHookId AddLoopHook(LoopHook point, int order, std::function<void()> fn);
void RemoveLoopHook(LoopHookId id);
void RunLoopHooks(LoopHook point);

}  // namespace engine
