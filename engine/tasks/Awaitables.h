#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/core/LoopHooks.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/tasks/ThreadPool.h"

// Awaitables on the frame loop. Every one takes an optional token: a token that has fired before the
// await, or by the time the wait's point comes round, ends the await with OperationCanceledException.
namespace engine {

namespace detail {

struct FramesAwaiter : FrameWaiter {
  FramesAwaiter(int frames, bool endOfFrame, CancellationToken t) : n(frames), eof(endOfFrame) { token = std::move(t); }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    if (eof) {
      ScheduleEndOfFrame(this, n);
    } else {
      ScheduleFrames(this, n);
    }
  }
  int n;
  bool eof;
};

struct DelayAwaiter : FrameWaiter {
  DelayAwaiter(double s, bool u, CancellationToken t) : seconds(s), unscaled(u) { token = std::move(t); }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    ScheduleDelay(this, seconds, unscaled);
  }
  double seconds;
  bool unscaled;
};

template <class F, bool Until>
struct PredicateAwaiter : FrameWaiter {
  PredicateAwaiter(F p, CancellationToken t) : pred(std::move(p)) {
    token = std::move(t);
    check = &Check;
  }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    SchedulePredicate(this);
  }
  static bool Check(FrameWaiter* w) {
    bool value = static_cast<bool>(static_cast<PredicateAwaiter*>(w)->pred());
    return Until ? value : !value;
  }
  F pred;
};

struct MainThreadAwaiter : FrameWaiter {
  explicit MainThreadAwaiter(CancellationToken t) { token = std::move(t); }
  bool await_ready() noexcept { return FrameWaiter::await_ready() || IsMainThread(); }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    ScheduleMainThread(this);
  }
};

struct ThreadPoolAwaiter : FrameWaiter {
  explicit ThreadPoolAwaiter(CancellationToken t) { token = std::move(t); }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    PostToThreadPool(this);
  }
};

}  // namespace detail

// The TaskUpdate point of the next frame.
inline detail::FramesAwaiter NextFrame(CancellationToken token = {}) { return {1, false, std::move(token)}; }
// The next frame's TaskUpdate or EndOfFrame point (`point` is one of the two).
inline detail::FramesAwaiter NextFrame(LoopHook point, CancellationToken token = {}) {
  if (point != LoopHook::TaskUpdate && point != LoopHook::EndOfFrame) {
    throw std::invalid_argument("NextFrame: only TaskUpdate and EndOfFrame are task points");
  }
  return {1, point == LoopHook::EndOfFrame, std::move(token)};
}
// The next run of TaskUpdate: later in this frame when it has not run yet, else the next frame's.
inline detail::FramesAwaiter Yield(CancellationToken token = {}) { return {0, false, std::move(token)}; }
// The TaskUpdate of the frame `frames` after this one (0 behaves as Yield).
inline detail::FramesAwaiter DelayFrame(int frames, CancellationToken token = {}) {
  return {frames, false, std::move(token)};
}
// This frame's EndOfFrame point (the next frame's when it has already run).
inline detail::FramesAwaiter WaitForEndOfFrame(CancellationToken token = {}) { return {0, true, std::move(token)}; }

// Resumes at the first TaskUpdate when `seconds` have passed on the scaled clock (Time::time()), or on the
// unscaled one (Time::unscaledTime()) with ignoreTimeScale. A delay of zero or less acts as Yield.
inline detail::DelayAwaiter Delay(double seconds, bool ignoreTimeScale = false, CancellationToken token = {}) {
  return {seconds, ignoreTimeScale, std::move(token)};
}
inline detail::DelayAwaiter Delay(double seconds, CancellationToken token) {
  return {seconds, false, std::move(token)};
}
template <class Rep, class Period>
detail::DelayAwaiter Delay(std::chrono::duration<Rep, Period> d, bool ignoreTimeScale = false,
                           CancellationToken token = {}) {
  return {std::chrono::duration<double>(d).count(), ignoreTimeScale, std::move(token)};
}

// Checked at each TaskUpdate point (first at the next one); a throwing predicate fails the await.
template <class F>
detail::PredicateAwaiter<std::decay_t<F>, true> WaitUntil(F&& pred, CancellationToken token = {}) {
  return {std::forward<F>(pred), std::move(token)};
}
template <class F>
detail::PredicateAwaiter<std::decay_t<F>, false> WaitWhile(F&& pred, CancellationToken token = {}) {
  return {std::forward<F>(pred), std::move(token)};
}

// Continues on a worker thread (always a switch, also from a worker).
inline detail::ThreadPoolAwaiter SwitchToThreadPool(CancellationToken token = {}) {
  return detail::ThreadPoolAwaiter(std::move(token));
}
// Continues on the main thread: at the next TaskUpdate when called elsewhere, at once on the main thread.
inline detail::MainThreadAwaiter SwitchToMainThread(CancellationToken token = {}) {
  return detail::MainThreadAwaiter(std::move(token));
}

// Runs `fn` on a worker; the returned task completes on the main thread unless told otherwise.
template <class F>
Task<std::invoke_result_t<F&>> RunOnThreadPool(F fn, bool returnToMainThread = true, CancellationToken token = {}) {
  using R = std::invoke_result_t<F&>;
  co_await SwitchToThreadPool(token);
  std::exception_ptr error;
  if constexpr (std::is_void_v<R>) {
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    if (returnToMainThread) co_await SwitchToMainThread();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<R> result;
    try {
      result.emplace(fn());
    } catch (...) {
      error = std::current_exception();
    }
    if (returnToMainThread) co_await SwitchToMainThread();
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
  }
}

}  // namespace engine
