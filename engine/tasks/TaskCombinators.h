#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCompletionSource.h"

namespace engine {

namespace detail {

// Rethrows the first failure in argument order once every task has ended (a fault before a cancellation).
inline void RethrowFirstFailure(const std::vector<TaskCoreBase*>& cores) {
  for (auto* c : cores) c->MarkObserved();  // the combined task reports for all of them
  for (auto* c : cores) {
    if (c->Status() == TaskStatus::Faulted) std::rethrow_exception(c->Error());
  }
  for (auto* c : cores) {
    if (c->Status() == TaskStatus::Canceled) std::rethrow_exception(c->Error());
  }
}

template <class T>
using ValueOr = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
ValueOr<T> TakeValue(Task<T>& t) {
  if constexpr (std::is_void_v<T>) {
    t.GetResult();
    return {};
  } else {
    return t.GetResult();
  }
}

template <class... T>
using WhenAllValue = std::conditional_t<(std::is_void_v<T> && ...), void, std::tuple<ValueOr<T>...>>;

struct AnyState {
  TaskCompletionSource<int> source;
  std::atomic<bool> won{false};
};

inline void WatchForAny(const std::shared_ptr<AnyState>& state, TaskCoreBase* core, int index) {
  WhenCompleted(core, [state, core, index]() noexcept {
    core->MarkObserved();
    if (!state->won.exchange(true, std::memory_order_acq_rel)) {
      switch (core->Status()) {
        case TaskStatus::Succeeded: state->source.TrySetResult(index); break;
        case TaskStatus::Canceled: state->source.TrySetCanceled(); break;
        default: state->source.TrySetException(core->Error()); break;
      }
    }
    core->Release();
  });
}

}  // namespace detail

// Completes when every task has ended: with the results in order, or with the first fault (else
// cancellation) in argument order. The inputs are consumed.
template <class T>
Task<std::conditional_t<std::is_void_v<T>, void, std::vector<detail::ValueOr<T>>>> WhenAll(std::vector<Task<T>> tasks) {
  std::vector<detail::TaskCoreBase*> cores;
  for (auto& t : tasks) {
    if (!t.Valid()) throw std::invalid_argument("WhenAll: empty task");
    cores.push_back(t.RawCore());
  }
  for (auto* c : cores) co_await detail::CompletionAwaiter(c);
  detail::RethrowFirstFailure(cores);
  if constexpr (std::is_void_v<T>) {
    co_return;
  } else {
    std::vector<T> values;
    values.reserve(tasks.size());
    for (auto& t : tasks) values.push_back(t.GetResult());
    co_return values;
  }
}

template <class... T>
Task<detail::WhenAllValue<T...>> WhenAll(Task<T>... tasks) {
  std::vector<detail::TaskCoreBase*> cores{tasks.RawCore()...};
  for (auto* c : cores) {
    if (!c) throw std::invalid_argument("WhenAll: empty task");
  }
  for (auto* c : cores) co_await detail::CompletionAwaiter(c);
  detail::RethrowFirstFailure(cores);
  if constexpr ((std::is_void_v<T> && ...)) {
    (tasks.GetResult(), ...);
    co_return;
  } else {
    co_return std::tuple<detail::ValueOr<T>...>(detail::TakeValue(tasks)...);
  }
}

// Completes with the index of the first task to end; when that one faulted or was canceled, the result
// faults or is canceled the same way. Later endings of the others are ignored.
template <class T>
Task<int> WhenAny(std::vector<Task<T>> tasks) {
  if (tasks.empty()) throw std::invalid_argument("WhenAny: no tasks");
  auto state = std::make_shared<detail::AnyState>();
  Task<int> result = state->source.Task();
  for (auto& t : tasks) {
    if (!t.Valid()) throw std::invalid_argument("WhenAny: empty task");
  }
  for (size_t i = 0; i < tasks.size(); ++i) {
    auto* core = tasks[i].RawCore();
    core->AddRef();
    detail::WatchForAny(state, core, static_cast<int>(i));
  }
  return result;
}

template <class... T>
Task<int> WhenAny(Task<T>... tasks) {
  static_assert(sizeof...(T) > 0, "WhenAny needs a task");
  if (((!tasks.Valid()) || ...)) throw std::invalid_argument("WhenAny: empty task");
  auto state = std::make_shared<detail::AnyState>();
  Task<int> result = state->source.Task();
  int index = 0;
  auto watch = [&](detail::TaskCoreBase* core) {
    core->AddRef();
    detail::WatchForAny(state, core, index++);
  };
  (watch(tasks.RawCore()), ...);
  return result;
}

}  // namespace engine
