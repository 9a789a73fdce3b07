#pragma once

#include <exception>
#include <utility>

#include "engine/tasks/Task.h"

namespace engine {

// The producer side of a task. The first TrySet* wins; later calls return false. Any thread may
// complete it; awaiters resume on that thread. Copies share one task, which any number may await.
template <class T>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : core_(new detail::SourceCore<T>()) {}
  TaskCompletionSource(const TaskCompletionSource& o) noexcept : core_(o.core_) { core_->AddRef(); }
  TaskCompletionSource& operator=(const TaskCompletionSource& o) noexcept {
    o.core_->AddRef();
    core_->Release();
    core_ = o.core_;
    return *this;
  }
  ~TaskCompletionSource() { core_->Release(); }

  engine::Task<T> Task() const {
    core_->AddRef();
    return engine::Task<T>(core_);
  }
  SharedTask<T> Shared() const { return Task().Preserve(); }

  template <class... U>
  bool TrySetResult(U&&... value) {
    return core_->TrySetResult(std::forward<U>(value)...);
  }
  // An OperationCanceledException completes the task as canceled.
  bool TrySetException(std::exception_ptr e) { return core_->TrySetException(std::move(e)); }
  template <class E>
  bool TrySetException(const E& e) {
    return core_->TrySetException(std::make_exception_ptr(e));
  }
  bool TrySetCanceled() { return core_->TrySetCanceled(); }

  TaskStatus Status() const noexcept { return core_->Status(); }

 private:
  detail::SourceCore<T>* core_;
};

inline Task<void> CompletedTask() {
  TaskCompletionSource<void> s;
  s.TrySetResult();
  return s.Task();
}

template <class T>
Task<std::decay_t<T>> FromResult(T&& value) {
  TaskCompletionSource<std::decay_t<T>> s;
  s.TrySetResult(std::forward<T>(value));
  return s.Task();
}

template <class T = void>
Task<T> FromException(std::exception_ptr e) {
  TaskCompletionSource<T> s;
  s.TrySetException(std::move(e));
  return s.Task();
}

template <class T = void>
Task<T> FromCanceled() {
  TaskCompletionSource<T> s;
  s.TrySetCanceled();
  return s.Task();
}

}  // namespace engine
