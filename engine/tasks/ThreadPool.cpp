#include "engine/tasks/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/tasks/TaskScheduler.h"

namespace engine {
namespace {

thread_local bool isWorker = false;
std::atomic<bool> settleBeforeMainWaits{false};

struct Job {
  detail::FrameWaiter* w = nullptr;
  std::function<void()> fn;
};

class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  Pool() {
    // The scheduler learns the main thread before any worker could ask for it.
    TaskScheduler::Initialize();
    // One core stays for the main thread; a model load runs its parse, image decodes and mesh unpacking side by
    // side, and with fewer workers than those jobs the last image waits for a whole decode.
    unsigned hw = std::thread::hardware_concurrency();
    int n = static_cast<int>(std::clamp(hw > 1 ? hw - 1 : 1u, 2u, 8u));
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
  }

  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void Push(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

  bool WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return jobs_.empty() && busy_ == 0; });
  }

  int Count() const { return static_cast<int>(threads_.size()); }

 private:
  void Work() {
    isWorker = true;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and the queue is done
        job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
      }
      if (job.w) {
        if (job.w->token.IsCancellationRequested()) job.w->canceled = true;
        job.w->handle.resume();
      } else {
        try {
          job.fn();
        } catch (...) {
          Debug::LogException(std::current_exception());
        }
      }
      job = Job{};  // drop captures before counting the job as done
      {
        std::lock_guard lock(mutex_);
        --busy_;
      }
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  int busy_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

namespace detail {
void PostToThreadPool(FrameWaiter* w) { Pool::Get().Push(Job{w, {}}); }

bool SettleWorkersBeforeMainThreadWait() noexcept {
  if (!settleBeforeMainWaits.load(std::memory_order_relaxed) || isWorker || !IsMainThread()) return false;
  return Pool::Get().WaitIdle(std::chrono::seconds(30));
}
}  // namespace detail

void ThreadPool::Post(std::function<void()> fn) {
  if (fn) Pool::Get().Push(Job{nullptr, std::move(fn)});
}
bool ThreadPool::IsWorkerThread() noexcept { return isWorker; }
int ThreadPool::WorkerCount() { return Pool::Get().Count(); }
bool ThreadPool::WaitIdle(std::chrono::milliseconds timeout) { return Pool::Get().WaitIdle(timeout); }
void ThreadPool::SetSettleBeforeMainThreadWaits(bool settle) { settleBeforeMainWaits.store(settle); }

}  // namespace engine
