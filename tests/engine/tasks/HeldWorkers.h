#pragma once

#include <future>

#include "engine/tasks/ThreadPool.h"

namespace taskstest {

// Keeps every worker busy until released. Work queued meanwhile (a model's decodes, a camera image's decode) waits
// behind it, so that work cannot end within the frames that start it, however the machine schedules the threads.
class HeldWorkers {
 public:
  HeldWorkers() {
    const std::shared_future<void> open = released_.get_future().share();
    for (int i = 0; i < engine::ThreadPool::WorkerCount(); ++i) engine::ThreadPool::Post([open] { open.wait(); });
  }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;
  ~HeldWorkers() { Release(); }
  void Release() {
    if (!held_) return;
    held_ = false;
    released_.set_value();
  }

 private:
  std::promise<void> released_;
  bool held_ = true;
};

}  // namespace taskstest
