/*
 * Times the stages that bring a camera picture to the simulated pose model, with a plain memory
 * copy as the yardstick. One benchmark scales a camera-sized texture to the graph's input; another
 * renders a simulated room, shrinks its picture by hand and estimates the pose from it. Inputs are
 * prepared outside the timed loops, so only the copy, the conversion or the estimate is measured.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/PlayerLoop.h"
#include "engine/ar/sim/SimulatedPoseLandmarker.h"
#include "engine/pose/TextureTransfer.h"

namespace {

using namespace engine;

// The phone's camera size, a person 2.5 m ahead.
const char* kWorld = R"({
  "surfaces": [{"name": "floor", "size": [6, 8], "position": [0, 0, 2], "colour": "#806040"}],
  "person": {"height": 1.7, "position": [0, 0, 2.5], "rotation": [0, 180, 0], "pose": {"LeftArm": [0, 0, -90]}},
  "device": {"orientation": [{"time": 0, "orientation": "LandscapeLeft"}], "camera": {"imageSize": [1280, 960]}},
  "camera": {"waypoints": [{"time": 0, "position": [0, 1.0, 0], "rotation": [0, 0, 0]}]}
})";

// Baseline: copying the 640×480 RGBA picture the graph gets.
void BM_CopyGraphPicture(benchmark::State& state) {
  std::vector<uint8_t> src(640 * 480 * 4, 7), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    // Makes the compiler treat the copied bytes as read, so the memcpy can't be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyGraphPicture)->Unit(benchmark::kMicrosecond);

// The tracker's per-frame scaling of the camera texture (1280×960 RGB) into the graph's 640×480 RGBA input.
void BM_ConvertCameraImage(benchmark::State& state) {
  auto src = Texture2D::Create(1280, 960, TextureFormat::RGB24);
  auto raw = src->GetRawTextureData();
  // Varied bytes, 7, 38, 69 and so on, written straight into the texture's own data.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 31 + 7);
  auto dst = Texture2D::Create(640, 480, TextureFormat::RGBA32);
  for (auto _ : state) benchmark::DoNotOptimize(pose::ConvertTexture(*src, *dst));
}
BENCHMARK(BM_ConvertCameraImage)->Unit(benchmark::kMicrosecond);

// One frame of the simulated pose model: matching the picture and placing the 33 landmarks.
void BM_SimulatedPoseEstimate(benchmark::State& state) {
  PlayerLoop::Reset();
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(kWorld));
  ARPlatform::Start(device);
  // One frame has to run before there is a camera picture to acquire.
  PlayerLoop::Step(1);
  auto cam = device->AcquireFrame();
  std::vector<uint8_t> px(640 * 480 * 4);
  // Takes every second pixel and reverses the rows: y = 0 reads source row 959 and y = 479 reads
  // row 1, while x = 639 reads column 1278.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      std::memcpy(&px[static_cast<size_t>((y * 640 + x) * 4)],
                  &cam->rgba[static_cast<size_t>(((959 - y * 2) * 1280 + x * 2) * 4)], 4);
  // 2560 is the row length in bytes, 640 × 4. The pixels are moved in, so px must not be used
  // afterwards.
  const pose::ImageFrame frame(pose::ImageFormat::SRGBA, 640, 480, 2560, std::move(px));
  for (auto _ : state) {
    auto landmarks = pose::EstimateSimulatedPose(*device, frame);
    if (!landmarks) state.SkipWithError("no person found");
    benchmark::DoNotOptimize(landmarks);
  }
  ARPlatform::Stop();
  PlayerLoop::Reset();
}
BENCHMARK(BM_SimulatedPoseEstimate)->Unit(benchmark::kMicrosecond);

}  // namespace
