#pragma once

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>

#include "engine/tasks/CancellationToken.h"

namespace engine {

// True on the main thread: the thread that runs the player loop's hooks (before the first frame, the
// thread that first used the task scheduler).
bool IsMainThread() noexcept;

// Queues `fn` from any thread; it runs on the main thread at the next TaskUpdate point. A throw is logged.
void PostToMainThread(std::function<void()> fn);

// The frame-loop side of the task library. It plugs into LoopHook::TaskUpdate and LoopHook::EndOfFrame
// on first use. Within one TaskUpdate, continuations run in this order: work posted to the main thread,
// Yield/NextFrame, DelayFrame, scaled delays, unscaled delays (each by due time), then WaitUntil/
// WaitWhile. A wait registered while a point runs is first considered at the next run of that point.
// Cancellation of a frame wait is seen at its own point: the wait then ends with
// OperationCanceledException.
class TaskScheduler {
 public:
  // Makes sure the hooks are registered and the main thread is known (the caller, if nothing ran yet).
  static void Initialize();
  // Tests: ends every pending frame wait and main-thread switch as canceled (their coroutines unwind
  // and free their frames), drops posted functions, and makes the caller the main thread.
  // PlayerLoop::Reset does the same.
  static void ResetForTests();
  // Frame waits and main-thread items not yet resumed (main thread).
  static size_t PendingCount();
  // Tests: blocks until something is queued for the main thread or the timeout passes; true if queued.
  static bool WaitForMainThreadWork(std::chrono::milliseconds timeout);

  // The hooks' bodies (the loop calls them through LoopHooks).
  static void RunTaskUpdate();
  static void RunEndOfFrame();
};

namespace detail {

// A suspended coroutine waiting for a point of the frame loop. It lives in the coroutine frame (the
// awaiter), so scheduling it allocates nothing beyond amortised queue growth.
struct FrameWaiter {
  std::coroutine_handle<> handle;
  CancellationToken token;
  bool (*check)(FrameWaiter*) = nullptr;  // predicate waits: true when done (may throw)
  std::exception_ptr error;               // a predicate's throw, rethrown by the awaiter
  bool canceled = false;
  int minFrame = 0;

  bool await_ready() noexcept {
    if (token.IsCancellationRequested()) {
      canceled = true;
      return true;
    }
    return false;
  }
  void await_resume() const {
    if (canceled) throw OperationCanceledException();
    if (error) std::rethrow_exception(error);
  }
};

// Each may be called from any thread: off the main thread the wait is registered at the next TaskUpdate.
void ScheduleFrames(FrameWaiter* w, int framesAhead);      // TaskUpdate of frameCount + n
void ScheduleEndOfFrame(FrameWaiter* w, int framesAhead);  // EndOfFrame of frameCount + n
void ScheduleDelay(FrameWaiter* w, double seconds, bool unscaled);
void SchedulePredicate(FrameWaiter* w);
void ScheduleMainThread(FrameWaiter* w);  // next TaskUpdate, thread-safe

}  // namespace detail

}  // namespace engine
