#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/LoopHooks.h"
#include "engine/core/Time.h"
#include "engine/tasks/Tasks.h"

// One frame as the player loop runs it: time, then the task points.
inline void StepFrame(float dt = 0.1f) {
  engine::Time::AdvanceFrame(dt);
  engine::RunLoopHooks(engine::LoopHook::TaskUpdate);
  engine::RunLoopHooks(engine::LoopHook::EndOfFrame);
}

// Frame-stepped clock, a clean scheduler per test, and a check that no task state outlives the test.
class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    engine::TaskScheduler::ResetForTests();
    baseline_ = engine::LiveTaskCount();
  }
  void TearDown() override {
    EXPECT_TRUE(engine::ThreadPool::WaitIdle(std::chrono::seconds(10)));
    engine::TaskScheduler::ResetForTests();
    EXPECT_EQ(engine::TaskScheduler::PendingCount(), 0u);
    EXPECT_EQ(engine::LiveTaskCount(), baseline_) << "a task state or coroutine frame leaked";
    engine::Time::Reset();
  }

  static void Frame(float dt = 0.1f) { StepFrame(dt); }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

 private:
  size_t baseline_ = 0;
};
