/*
 * Times the conversion of a 1920x1440 camera picture against a plain copy of the same bytes, and
 * separately a whole simulated frame drawn in software. Source and destination buffers are made
 * before the timed loops, so the first two figures hold only the copy or the conversion.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/ar/XRCpuImage.h"
#include "engine/ar/sim/ARSimulator.h"

namespace {

constexpr int kW = 1920, kH = 1440;

// Makes 1920 * 1440 * 4 = 11,059,200 bytes of a fixed pattern, wrapped to a byte: 7, 38, 69 and so
// on. Every run therefore works on the same data.
std::shared_ptr<std::vector<uint8_t>> Frame() {
  auto px = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
  for (size_t i = 0; i < px->size(); ++i) (*px)[i] = uint8_t(i * 31 + 7);
  return px;
}

// The reference: copying the frame's bytes once.
void BM_MemcpyFrame(benchmark::State& state) {
  auto px = Frame();
  std::vector<uint8_t> dst(px->size());
  for (auto _ : state) {
    std::memcpy(dst.data(), px->data(), px->size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px->size()));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

// What the camera-image container does each frame: RGBA to RGB24, rows reversed.
void BM_ConvertRgb24MirrorX(benchmark::State& state) {
  auto px = Frame();
  engine::XRCpuImage image(px, *px, kW, kH, kW * 4, engine::XRCpuImage::Format::RGBA32, 0.0);
  engine::XRCpuImage::ConversionParams p(image, engine::TextureFormat::RGB24,
                                         engine::XRCpuImage::Transformation::MirrorX);
  std::vector<uint8_t> dst(image.GetConvertedDataSize(p));
  for (auto _ : state) {
    image.Convert(p, dst);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // Counts the RGBA bytes read, not the smaller RGB output, so the throughput compares directly
  // with the memcpy reference.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px->size()));
}
BENCHMARK(BM_ConvertRgb24MirrorX)->Unit(benchmark::kMillisecond);

// Informational: one simulated frame with the software picture source at 320x240 and 1280x960.
void BM_SoftwareFrame(benchmark::State& state) {
  // The argument is the image width and the height follows as three quarters of it: 1280 gives
  // 960. The camera has a single waypoint, so each iteration has the same view to draw.
  std::string json = R"({"surfaces": [{"name": "floor", "size": [4, 5], "position": [0, 0, 1]},
     {"name": "wall", "size": [4, 2.5], "position": [0, 1.25, 3.5], "rotation": [-90, 0, 0]}],
     "device": {"camera": {"imageSize": [)" +
                     std::to_string(state.range(0)) + "," + std::to_string(state.range(0) * 3 / 4) +
                     R"(]}}, "camera": {"waypoints": [{"time": 0, "position": [0, 1.4, 0], "rotation": [30, 0, 0]}]}})";
  engine::sim::ARSimulator sim(engine::sim::ParseWorld(json));
  sim.SetDrivesScreen(false);
  for (auto _ : state) {
    sim.Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(sim.AcquireFrame());
  }
}
BENCHMARK(BM_SoftwareFrame)->Arg(320)->Arg(1280)->Unit(benchmark::kMillisecond);

}  // namespace
