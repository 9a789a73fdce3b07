#pragma once

#include <chrono>

#include "engine/core/PlayerLoop.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskScheduler.h"

namespace nettest {

// Steps frames until the task ends, waiting for worker results between frames (never on a clock).
template <class T>
bool RunUntilDone(const T& task, int maxFrames = 2000) {
  for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
    engine::PlayerLoop::Step();
  }
  return task.IsCompleted();
}

template <class F>
bool RunUntil(F done, int maxFrames = 2000) {
  for (int i = 0; i < maxFrames && !done(); ++i) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
    engine::PlayerLoop::Step();
  }
  return done();
}

}  // namespace nettest
