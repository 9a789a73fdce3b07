#pragma once

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/tasks/OperationCanceledException.h"

namespace engine {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

template <class T = void>
class Task;
template <class T = void>
class SharedTask;
template <class T = void>
class TaskCompletionSource;

namespace detail {

// True when the main thread of a frame-stepped run has just let the workers finish their work (see
// ThreadPool::SetSettleBeforeMainThreadWaits): a task's state may have changed, so look again.
bool SettleWorkersBeforeMainThreadWait() noexcept;

// One party waiting for a task. Nodes live in the waiter (an awaiter in a coroutine frame, or a
// callback node), so registering costs no allocation.
struct Waiter {
  Waiter* next = nullptr;
  void (*onComplete)(Waiter*) noexcept = nullptr;
};

// The task library's report of a failure nobody observed: an error line through Debug::LogException.
void ReportUnobserved(const std::exception_ptr& e) noexcept;
bool IsCancellation(const std::exception_ptr& e) noexcept;
void CountLiveTask(int delta) noexcept;

// State shared by a task's handles, its coroutine and its completion source. Reference counted; the
// outcome is written once (first claim wins) and published with release order, so waiters on any
// thread see it.
class TaskCoreBase {
 public:
  TaskCoreBase(const TaskCoreBase&) = delete;
  TaskCoreBase& operator=(const TaskCoreBase&) = delete;

  void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      if (status_.load(std::memory_order_acquire) == TaskStatus::Faulted &&
          !observed_.load(std::memory_order_relaxed)) {
        ReportUnobserved(error_);
      }
      DestroySelf();
    }
  }

  TaskStatus Status() const noexcept { return status_.load(std::memory_order_acquire); }
  bool IsCompleted() const noexcept { return Status() != TaskStatus::Pending; }

  // Registers `w` to be called once the task completes; false (and `w` not registered) when it already has.
  bool AddWaiter(Waiter* w) noexcept {
    void* head = waiters_.load(std::memory_order_acquire);
    do {
      if (head == CompletedMark()) return false;
      w->next = static_cast<Waiter*>(head);
    } while (!waiters_.compare_exchange_weak(head, w, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
  }

  bool TryClaim() noexcept { return !claimed_.exchange(true, std::memory_order_acq_rel); }

  // After a successful claim and the outcome stored: publishes the status and runs the waiters in the
  // order they registered, on this thread.
  void Publish(TaskStatus s) noexcept {
    status_.store(s, std::memory_order_release);
    Waiter* head = static_cast<Waiter*>(waiters_.exchange(CompletedMark(), std::memory_order_acq_rel));
    Waiter* ordered = nullptr;
    while (head) {
      Waiter* next = head->next;
      head->next = ordered;
      ordered = head;
      head = next;
    }
    while (ordered) {
      Waiter* w = ordered;
      ordered = ordered->next;  // read first: running the waiter may free its node
      w->onComplete(w);
    }
  }

  bool IsShared() const noexcept { return shared_.load(std::memory_order_acquire); }
  void MakeShared() noexcept { shared_.store(true, std::memory_order_release); }
  // A plain task hands its result to one consumer; a second await is a usage error, never a second move.
  void Consume() {
    if (!IsShared() && consumed_.exchange(true, std::memory_order_acq_rel)) {
      throw std::logic_error("Task awaited more than once; use Preserve() for a task with several awaiters");
    }
  }
  bool IsConsumed() const noexcept { return consumed_.load(std::memory_order_acquire); }
  void MarkObserved() noexcept { observed_.store(true, std::memory_order_relaxed); }
  const std::exception_ptr& Error() const noexcept { return error_; }

  // The failed outcomes are the same for every result type.
  bool TrySetException(std::exception_ptr e) {
    if (!TryClaim()) return false;
    error_ = e ? std::move(e) : std::make_exception_ptr(std::logic_error("null exception"));
    Publish(IsCancellation(error_) ? TaskStatus::Canceled : TaskStatus::Faulted);
    return true;
  }
  bool TrySetCanceled() {
    if (!TryClaim()) return false;
    error_ = std::make_exception_ptr(OperationCanceledException());
    Publish(TaskStatus::Canceled);
    return true;
  }

  void RethrowIfFailed() {
    TaskStatus s = Status();
    if (s == TaskStatus::Faulted || s == TaskStatus::Canceled) {
      MarkObserved();
      std::rethrow_exception(error_);
    }
  }

 protected:
  explicit TaskCoreBase(int refs) noexcept : refs_(refs) { CountLiveTask(1); }
  virtual ~TaskCoreBase() { CountLiveTask(-1); }
  virtual void DestroySelf() noexcept = 0;

  std::exception_ptr error_;

 private:
  static void* CompletedMark() noexcept { return &completedMark_; }
  static inline char completedMark_ = 0;

  std::atomic<int> refs_;
  std::atomic<void*> waiters_{nullptr};
  std::atomic<TaskStatus> status_{TaskStatus::Pending};
  std::atomic<bool> claimed_{false};
  std::atomic<bool> shared_{false};
  std::atomic<bool> consumed_{false};
  std::atomic<bool> observed_{false};
};

template <class T>
class TaskCore : public TaskCoreBase {
 public:
  template <class U>
  bool TrySetResult(U&& v) {
    if (!TryClaim()) return false;
    value_.emplace(std::forward<U>(v));
    Publish(TaskStatus::Succeeded);
    return true;
  }
  // Result of a completed task: moved out for the one consumer of a plain task, copied for shared ones.
  T GetResult() {
    RethrowIfFailed();
    if (IsShared()) {
      if constexpr (std::is_copy_constructible_v<T>) {
        return *value_;
      } else {
        throw std::logic_error("a shared task's result must be copyable");
      }
    }
    return std::move(*value_);
  }

 protected:
  using TaskCoreBase::TaskCoreBase;
  std::optional<T> value_;
};

template <>
class TaskCore<void> : public TaskCoreBase {
 public:
  bool TrySetResult() {
    if (!TryClaim()) return false;
    Publish(TaskStatus::Succeeded);
    return true;
  }
  void GetResult() { RethrowIfFailed(); }

 protected:
  using TaskCoreBase::TaskCoreBase;
};

// The core of a completion source: freed with its last handle.
template <class T>
class SourceCore final : public TaskCore<T> {
 public:
  SourceCore() : TaskCore<T>(1) { this->MakeShared(); }

 private:
  void DestroySelf() noexcept override { delete this; }
};

template <class T>
class TaskPromiseBase : public TaskCore<T> {
 public:
  // One reference for the returned Task, one for the running body.
  TaskPromiseBase() : TaskCore<T>(2) {}

  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      h.promise().Finish();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() noexcept {
    this->error_ = std::current_exception();
    outcome_ = IsCancellation(this->error_) ? TaskStatus::Canceled : TaskStatus::Faulted;
  }

  void Finish() noexcept {
    this->TryClaim();
    this->Publish(outcome_);
    this->Release();  // may destroy the frame: nothing after this
  }

 private:
  TaskStatus outcome_ = TaskStatus::Succeeded;
};

template <class T>
class TaskPromise final : public TaskPromiseBase<T> {
 public:
  Task<T> get_return_object() noexcept;
  template <class U = T>
  void return_value(U&& v) {
    this->value_.emplace(std::forward<U>(v));
  }

 private:
  void DestroySelf() noexcept override { std::coroutine_handle<TaskPromise>::from_promise(*this).destroy(); }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
 public:
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}

 private:
  void DestroySelf() noexcept override { std::coroutine_handle<TaskPromise>::from_promise(*this).destroy(); }
};

template <class T>
struct TaskAwaiter : Waiter {
  explicit TaskAwaiter(TaskCore<T>* c) noexcept : core(c) { onComplete = &Resume; }
  bool await_ready() {
    if (!core) throw std::logic_error("awaiting an empty task");
    core->Consume();
    return core->IsCompleted() || (SettleWorkersBeforeMainThreadWait() && core->IsCompleted());
  }
  bool await_suspend(std::coroutine_handle<> h) noexcept {
    handle = h;
    return core->AddWaiter(this);
  }
  T await_resume() { return core->GetResult(); }
  static void Resume(Waiter* w) noexcept { static_cast<TaskAwaiter*>(w)->handle.resume(); }

  TaskCore<T>* core;
  std::coroutine_handle<> handle;
};

// Waits for completion without taking the result or rethrowing (combinators look at the status after).
struct CompletionAwaiter : Waiter {
  explicit CompletionAwaiter(TaskCoreBase* c) noexcept : core(c) { onComplete = &Resume; }
  bool await_ready() const noexcept {
    return core->IsCompleted() || (SettleWorkersBeforeMainThreadWait() && core->IsCompleted());
  }
  bool await_suspend(std::coroutine_handle<> h) noexcept {
    handle = h;
    return core->AddWaiter(this);
  }
  void await_resume() const noexcept {}
  static void Resume(Waiter* w) noexcept { static_cast<CompletionAwaiter*>(w)->handle.resume(); }

  TaskCoreBase* core;
  std::coroutine_handle<> handle;
};

template <class F>
struct CallbackWaiter final : Waiter {
  explicit CallbackWaiter(F f) : fn(std::move(f)) { onComplete = &Run; }
  static void Run(Waiter* w) noexcept {
    auto* self = static_cast<CallbackWaiter*>(w);
    self->fn();
    delete self;
  }
  F fn;
};

// Calls `fn` (which must not throw) once `core` completes: at once when it already has.
template <class F>
void WhenCompleted(TaskCoreBase* core, F fn) {
  auto* w = new CallbackWaiter<F>(std::move(fn));
  if (!core->AddWaiter(w)) CallbackWaiter<F>::Run(w);
}

bool WaitCore(TaskCoreBase* core, std::chrono::milliseconds timeout);

// Takes ownership of one reference; logs a fault once the task ends (cancellation is no error).
void ForgetCore(TaskCoreBase* core);

template <class T>
class TaskHandle {
 public:
  bool Valid() const noexcept { return core_ != nullptr; }
  TaskStatus Status() const { return Core().Status(); }
  bool IsCompleted() const { return Core().IsCompleted(); }
  bool IsCompletedSuccessfully() const { return Status() == TaskStatus::Succeeded; }
  bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
  bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
  // The failure of a faulted or canceled task (counts as observed); null otherwise.
  std::exception_ptr Exception() const {
    auto& c = Core();
    TaskStatus s = c.Status();
    if (s != TaskStatus::Faulted && s != TaskStatus::Canceled) return nullptr;
    c.MarkObserved();
    return c.Error();
  }

  // Blocks this thread until the task ends or the timeout passes; true when it ended. Never call it on
  // the main thread for a task that needs frames to go on.
  bool Wait(std::chrono::milliseconds timeout) const { return WaitCore(&Core(), timeout); }

  TaskAwaiter<T> operator co_await() const noexcept { return TaskAwaiter<T>(core_); }

  TaskCore<T>* RawCore() const noexcept { return core_; }

 protected:
  TaskHandle() = default;
  explicit TaskHandle(TaskCore<T>* c) noexcept : core_(c) {}
  TaskCore<T>& Core() const {
    if (!core_) throw std::logic_error("empty task");
    return *core_;
  }
  void Drop() noexcept {
    if (core_) std::exchange(core_, nullptr)->Release();
  }
  TaskCore<T>* core_ = nullptr;
};

template <class R>
struct UnwrapTask {
  using type = R;
  static constexpr bool isTask = false;
};
template <class U>
struct UnwrapTask<Task<U>> {
  using type = U;
  static constexpr bool isTask = true;
};

template <class T, class F>
struct ContinuationOf {
  using Raw = std::invoke_result_t<F&, T&&>;
};
template <class F>
struct ContinuationOf<void, F> {
  using Raw = std::invoke_result_t<F&>;
};
template <class T, class F>
using ContinuationValue = typename UnwrapTask<typename ContinuationOf<T, F>::Raw>::type;

template <class T, class F>
Task<ContinuationValue<T, F>> ContinueWithImpl(Task<T> task, F fn);

}  // namespace detail

// A coroutine that starts at once and runs synchronously until its first suspension. A plain task has
// one consumer (await, GetResult, ContinueWith or Forget); Preserve() turns it into a SharedTask that
// any number may await. Status and completion are thread-safe; awaiters resume on the thread that
// completes the task.
template <class T>
class [[nodiscard]] Task : public detail::TaskHandle<T> {
 public:
  using promise_type = detail::TaskPromise<T>;

  Task() = default;
  Task(Task&& o) noexcept : detail::TaskHandle<T>(std::exchange(o.core_, nullptr)) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      this->Drop();
      this->core_ = std::exchange(o.core_, nullptr);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { this->Drop(); }

  // Result of a completed task, or its failure rethrown; a logic_error while it is pending.
  T GetResult() {
    auto& c = this->Core();
    if (!c.IsCompleted()) throw std::logic_error("the task has not completed");
    c.Consume();
    return c.GetResult();
  }

  // Moves this task into a handle that many may await (this one is left empty).
  SharedTask<T> Preserve();

  // Runs `fn` with the result once the task succeeds; a failure or cancellation passes through.
  // `fn` may return a Task, which is awaited in turn.
  template <class F>
  Task<detail::ContinuationValue<T, F>> ContinueWith(F fn) && {
    return detail::ContinueWithImpl<T, F>(std::move(*this), std::move(fn));
  }

  // Fire and forget: a fault is logged at error level when the task ends.
  void Forget() && {
    if (!this->core_) return;
    detail::ForgetCore(std::exchange(this->core_, nullptr));
  }

 private:
  friend class detail::TaskPromise<T>;
  friend class TaskCompletionSource<T>;
  friend class SharedTask<T>;
  explicit Task(detail::TaskCore<T>* c) noexcept : detail::TaskHandle<T>(c) {}
};

// A task any number may await; each awaiter gets a copy of the result. Copyable.
template <class T>
class SharedTask : public detail::TaskHandle<T> {
 public:
  SharedTask() = default;
  SharedTask(const SharedTask& o) noexcept : detail::TaskHandle<T>(o.core_) {
    if (this->core_) this->core_->AddRef();
  }
  SharedTask(SharedTask&& o) noexcept : detail::TaskHandle<T>(std::exchange(o.core_, nullptr)) {}
  SharedTask& operator=(SharedTask o) noexcept {
    std::swap(this->core_, o.core_);
    return *this;
  }
  ~SharedTask() { this->Drop(); }

  auto GetResult() const {
    auto& c = this->Core();
    if (!c.IsCompleted()) throw std::logic_error("the task has not completed");
    return c.GetResult();
  }

  // Another handle on the same task, for APIs that take a Task (it stays shared).
  Task<T> AsTask() const {
    this->Core().AddRef();
    return Task<T>(this->core_);
  }

 private:
  friend class Task<T>;
  explicit SharedTask(detail::TaskCore<T>* c) noexcept : detail::TaskHandle<T>(c) {}
};

template <class T>
SharedTask<T> Task<T>::Preserve() {
  auto& c = this->Core();
  if (c.IsConsumed() && !c.IsShared()) throw std::logic_error("cannot preserve a task that was already consumed");
  c.MakeShared();
  return SharedTask<T>(std::exchange(this->core_, nullptr));
}

template <class T>
void Forget(Task<T>&& task) {
  std::move(task).Forget();
}
template <class T>
void Forget(const SharedTask<T>& task) {
  if (task.Valid()) task.AsTask().Forget();
}

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(this);
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept { return Task<void>(this); }

template <class T, class F>
Task<ContinuationValue<T, F>> ContinueWithImpl(Task<T> task, F fn) {
  using Raw = typename ContinuationOf<T, F>::Raw;
  if constexpr (std::is_void_v<T>) {
    co_await task;
    if constexpr (UnwrapTask<Raw>::isTask) {
      co_return co_await fn();
    } else if constexpr (std::is_void_v<Raw>) {
      fn();
      co_return;
    } else {
      co_return fn();
    }
  } else {
    T value = co_await task;
    if constexpr (UnwrapTask<Raw>::isTask) {
      co_return co_await fn(std::move(value));
    } else if constexpr (std::is_void_v<Raw>) {
      fn(std::move(value));
      co_return;
    } else {
      co_return fn(std::move(value));
    }
  }
}

}  // namespace detail

// Number of task states alive (coroutine frames and completion sources); tests use it to find leaks.
size_t LiveTaskCount() noexcept;

}  // namespace engine
