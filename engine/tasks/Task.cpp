/*
 * Classifies and logs task failures, counts live cores, and detaches from or blocks on a task.
 * ForgetCore and WaitCore hang a callback on the core through WhenCompleted, which runs it at once
 * if the task has already ended. That callback gives back the reference held for it.
 */
#include "engine/tasks/Task.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/core/Debug.h"

namespace engine {
namespace detail {
namespace {

std::atomic<long> liveTasks{0};

}  // namespace

void ReportUnobserved(const std::exception_ptr& e) noexcept {
  if (!e || IsCancellation(e)) return;
  try {
    Debug::LogException(e);
  } catch (...) {
    // The report must never take the process down.
  }
}

bool IsCancellation(const std::exception_ptr& e) noexcept {
  if (!e) return false;
  try {
    std::rethrow_exception(e);
  } catch (const OperationCanceledException&) {
    return true;
  } catch (...) {
    return false;
  }
}

void CountLiveTask(int delta) noexcept { liveTasks.fetch_add(delta, std::memory_order_relaxed); }

void ForgetCore(TaskCoreBase* core) {
  WhenCompleted(core, [core]() noexcept {
    if (core->Status() == TaskStatus::Faulted) {
      // Marked before the Release below, which would otherwise report the same fault again.
      core->MarkObserved();
      ReportUnobserved(core->Error());
    }
    core->Release();
  });
}

bool WaitCore(TaskCoreBase* core, std::chrono::milliseconds timeout) {
  if (core->IsCompleted()) return true;
  struct Signal {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared with the callback because a timed-out wait returns first, and the callback still locks
  // and notifies this later.
  auto signal = std::make_shared<Signal>();
  core->AddRef();
  WhenCompleted(core, [signal, core]() noexcept {
    {
      std::lock_guard lock(signal->mutex);
      signal->done = true;
    }
    signal->cv.notify_all();
    core->Release();
  });
  std::unique_lock lock(signal->mutex);
  return signal->cv.wait_for(lock, timeout, [&] { return signal->done; });
}

}  // namespace detail

size_t LiveTaskCount() noexcept {
  long n = detail::liveTasks.load(std::memory_order_relaxed);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace engine
