/*
 * Bridges a success callback and an error callback to a completion source that coroutines can
 * await. The constructor hands both callbacks to the given function, the first one called settles
 * the source, and Task and the status methods read it. The form without an error type reuses the
 * general one and replaces only the error callback.
 */
#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "engine/tasks/TaskCompletionSource.h"
#include "src/models/ApiErrorFormatException.h"

namespace quillora {

// Turns one callback-style SDK call into an awaitable task. First report wins.
template <class TResult, class TError = void>
class HubApiLoadHelper {
 public:
  HubApiLoadHelper() = default;
  // Calls loadFunction(onSuccess, onError) at once.
  template <class F>
  explicit HubApiLoadHelper(F loadFunction) {
    loadFunction(onSuccess(), onError());
  }

  std::function<void(TResult)> onSuccess() const {
    // The callback captures a copy of the source and not this, so it does not touch the helper if
    // it is called after the helper is gone.
    auto source = utc;
    return [source](TResult result) mutable { source.TrySetResult(std::move(result)); };
  }
  std::function<void(const TError&)> onError() const {
    auto source = utc;
    // make_exception_ptr stores a copy typed as TError, so awaiting code catches that type, not a
    // class derived from it.
    return [source](const TError& error) mutable { source.TrySetException(std::make_exception_ptr(error)); };
  }

  // May be awaited any number of times.
  engine::Task<TResult> Task() const { return utc.Task(); }
  bool IsCompletedSuccessfully() const { return utc.Status() == engine::TaskStatus::Succeeded; }
  bool IsCompleted() const { return utc.Status() != engine::TaskStatus::Pending; }
  bool IsCanceled() const { return utc.Status() == engine::TaskStatus::Canceled; }
  bool IsFaulted() const { return utc.Status() == engine::TaskStatus::Faulted; }

 protected:
  engine::TaskCompletionSource<TResult> utc;
};

// The common case: the service's error record arrives as ApiErrorFormatException.
template <class TResult>
class HubApiLoadHelper<TResult, void> : public HubApiLoadHelper<TResult, ApiErrorFormatException> {
  using Base = HubApiLoadHelper<TResult, ApiErrorFormatException>;

 public:
  template <class F>
  explicit HubApiLoadHelper(F loadFunction) : Base() {
    // Base() starts nothing, so the function runs once, here, with the onError below that wraps
    // the plain record in an exception.
    loadFunction(this->onSuccess(), onError());
  }

  std::function<void(ApiErrorFormat)> onError() const {
    auto source = this->utc;
    return [source](ApiErrorFormat error) mutable {
      source.TrySetException(std::make_exception_ptr(ApiErrorFormatException(std::move(error))));
    };
  }
};

}  // namespace quillora
