#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/tasks/OperationCanceledException.h"

namespace engine {

namespace detail {

struct CancelState {
  std::atomic<bool> canceled{false};
  std::mutex mutex;
  std::condition_variable idle;
  std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;
  uint64_t nextId = 1;
  bool running = false;
  std::thread::id runner;
};

}  // namespace detail

// Handle of one callback registered on a token. Dispose() removes the callback; when the callback is
// being run by Cancel() on another thread, Dispose() waits until it has returned, so whatever the
// callback captured may be freed afterwards.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  bool Dispose();

 private:
  friend class CancellationToken;
  CancellationRegistration(std::weak_ptr<detail::CancelState> s, uint64_t id) : state_(std::move(s)), id_(id) {}
  std::weak_ptr<detail::CancelState> state_;
  uint64_t id_ = 0;
};

// A cheap, copyable view of a cancellation source. The default token can never be cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;
  static CancellationToken None() { return {}; }

  bool IsCancellationRequested() const noexcept { return state_ && state_->canceled.load(std::memory_order_acquire); }
  bool CanBeCanceled() const noexcept { return state_ != nullptr; }
  void ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException();
  }
  // Runs `callback` when the source is cancelled, on the thread that cancels; at once when it already is.
  CancellationRegistration Register(std::function<void()> callback) const;

  friend bool operator==(const CancellationToken& a, const CancellationToken& b) { return a.state_ == b.state_; }

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::CancelState> state_;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<detail::CancelState>()) {}

  CancellationToken Token() const { return CancellationToken(state_); }
  bool IsCancellationRequested() const noexcept { return state_->canceled.load(std::memory_order_acquire); }
  // Sets the flag, then runs the registered callbacks in the order registered. Only the first call does
  // anything. Every callback runs even when one throws; the first exception is rethrown afterwards.
  void Cancel();

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace engine
