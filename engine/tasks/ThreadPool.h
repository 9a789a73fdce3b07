#pragma once

#include <chrono>
#include <functional>

namespace engine {

namespace detail {
struct FrameWaiter;
// Resumes the waiter on a worker thread (as canceled when its token has fired by then).
void PostToThreadPool(FrameWaiter* w);
}  // namespace detail

// A fixed set of worker threads for work that must not hold up the frame. Workers never touch the
// scene: results come back through SwitchToMainThread or PostToMainThread. At exit the workers finish
// the queued work and are joined.
class ThreadPool {
 public:
  // Runs `fn` on a worker; a throw is logged.
  static void Post(std::function<void()> fn);
  static bool IsWorkerThread() noexcept;
  static int WorkerCount();
  // Blocks until no work is queued or running, or the timeout passes; true when idle (tests, shutdown).
  static bool WaitIdle(std::chrono::milliseconds timeout);
  // Frame-stepped runs: before the main thread awaits a task that is not done yet, the workers finish their work,
  // so whether it was done (and the frame its result lands in) does not depend on how busy the machine is.
  static void SetSettleBeforeMainThreadWaits(bool settle);
};

}  // namespace engine
