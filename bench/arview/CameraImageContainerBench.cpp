/*
 * Times how long the container takes to deliver one RGB24 camera image, next to a plain copy of as
 * many bytes. A simulated AR device supplies the frames, with its picture source replaced by one
 * that does no drawing. Advancing the device happens with the clock paused, so the timed part is
 * the GetCameraImage call alone.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "src/arview/ARCameraImageContainer.h"

using namespace quillora;

namespace {

constexpr int kW = 1920, kH = 1440;

// A fixed sensor picture: filled once, so a frame costs the container's work only.
struct StillSource : engine::sim::ICameraImageSource {
  bool Render(const engine::sim::WorldScene&, const engine::sim::SimCamera&,
              engine::sim::CameraImageFrame& out) override {
    // Fills only when the frame handed in has another size; a frame that already has it keeps its
    // bytes and costs two comparisons.
    if (out.width != kW || out.height != kH) {
      out.width = kW;
      out.height = kH;
      out.rgba.resize(size_t(kW) * kH * 4);
      for (size_t i = 0; i < out.rgba.size(); ++i) out.rgba[i] = uint8_t(i * 31 + 7);
    }
    return true;
  }
};

void BM_MemcpyRgb24Frame(benchmark::State& state) {
  // Three bytes a pixel, 8,294,400 in all: the size of the container's output, not of the RGBA
  // source.
  std::vector<uint8_t> src(size_t(kW) * kH * 3, 7), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyRgb24Frame)->Unit(benchmark::kMillisecond);

// One frame's GetCameraImage(RGB24): acquire, convert with rows reversed into the texture, upload to the GPU.
void BM_ContainerFrame(benchmark::State& state) {
  engine::PlayerLoop::Reset();
  // imageSize repeats kW and kH by hand; keep them equal, or the device and StillSource disagree
  // about the picture's size.
  auto device = std::make_shared<engine::sim::ARSimulator>(engine::sim::ParseWorld(
      R"({"surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 0]}],
          "device": {"camera": {"imageSize": [1920, 1440]}},
          "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]}]}})"));
  device->SetCameraImageSource(std::make_unique<StillSource>());
  device->SetDrivesScreen(false);
  engine::ARPlatform::Start(device);
  engine::GameObject* go = engine::GameObject::Create("AR camera");
  go->AddComponent<engine::ARSession>();
  go->AddComponent<engine::ARCameraManager>();
  auto* container = go->AddComponent<ARCameraImageContainer>();
  engine::PlayerLoop::Step();
  for (auto _ : state) {
    // Each iteration moves the device on by one frame, outside the measured time, so the call
    // below is made once per frame as in the app.
    state.PauseTiming();
    engine::PlayerLoop::Step();
    device->AcquireFrame();  // the sensor picture exists before the container asks
    state.ResumeTiming();
    benchmark::DoNotOptimize(container->GetCameraImage(engine::TextureFormat::RGB24));
  }
  engine::PlayerLoop::Reset();
}
BENCHMARK(BM_ContainerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
