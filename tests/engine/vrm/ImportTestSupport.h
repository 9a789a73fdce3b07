/*
 * Carries an asynchronous import to its end on the test's own thread by stepping frames, and gives
 * the tests a fixture that ensures a render context before each test and resets the player loop
 * after it.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/render/RenderDevice.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/vrm/VRMImporterContext.h"

namespace vrmtest {

// Steps frames until the task ends, waiting for worker results between frames (never on a clock).
template <class T>
bool RunUntilDone(engine::Task<T>& task, int maxFrames = 2000) {
  // The frame count is what bounds a hung task: after maxFrames the loop gives up and the function
  // returns false.
  for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
    engine::PlayerLoop::Step();
  }
  return task.IsCompleted();
}

inline std::shared_ptr<engine::vrm::RuntimeGltfInstance> ImportFile(const std::string& path) {
  auto ctx = engine::vrm::VRMImporterContext::FromFile(path);
  auto task = ctx->LoadAsync();
  EXPECT_TRUE(RunUntilDone(task));
  return task.GetResult();
}

class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine::RenderDevice::EnsureContext()) << "no headless GLES context"; }
  void TearDown() override { engine::PlayerLoop::Reset(); }
};

}  // namespace vrmtest
