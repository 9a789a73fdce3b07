/*
 * Stores, removes and runs cancellation callbacks on one mutex-guarded state. Register keeps a
 * callback for later or, once cancelled, runs it on the calling thread. Cancel takes the whole
 * list and runs it unlocked, while Dispose reads the running flag and runner id to decide whether
 * to wait.
 */
#include "engine/tasks/CancellationToken.h"

#include <exception>

namespace engine {

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
  if (!state_ || !callback) return {};
  {
    std::lock_guard lock(state_->mutex);
    // Cancel sets the flag under this same mutex, so a callback is either in the list it swaps out
    // or run below.
    if (!state_->canceled.load(std::memory_order_acquire)) {
      uint64_t id = state_->nextId++;
      state_->callbacks.emplace_back(id, std::move(callback));
      return CancellationRegistration(state_, id);
    }
  }
  callback();
  return {};
}

bool CancellationRegistration::Dispose() {
  auto s = state_.lock();
  state_.reset();
  if (!s) return false;
  std::unique_lock lock(s->mutex);
  for (auto it = s->callbacks.begin(); it != s->callbacks.end(); ++it) {
    if (it->first == id_) {
      s->callbacks.erase(it);
      return true;
    }
  }
  // Already taken by Cancel(): wait for it unless we are inside it.
  if (s->running && s->runner != std::this_thread::get_id()) {
    // Lasts until the whole batch has run, not just this callback.
    s->idle.wait(lock, [&] { return !s->running; });
  }
  return false;
}

void CancellationTokenSource::Cancel() {
  auto& s = *state_;
  std::vector<std::pair<uint64_t, std::function<void()>>> run;
  {
    std::lock_guard lock(s.mutex);
    if (s.canceled.exchange(true, std::memory_order_acq_rel)) return;
    run.swap(s.callbacks);
    s.running = true;
    s.runner = std::this_thread::get_id();
  }
  std::exception_ptr first;
  for (auto& [id, fn] : run) {
    try {
      fn();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  {
    std::lock_guard lock(s.mutex);
    s.running = false;
  }
  s.idle.notify_all();
  if (first) std::rethrow_exception(first);
}

}  // namespace engine
