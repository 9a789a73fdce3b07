/*
 * Times the simulator rendering one camera frame of a furnished room through
 * RenderedCameraImageSource, with and without depth. Both benchmarks are thin calls to Frame and
 * differ only in its flag, so the gap between their times is the cost of depth. The simulator is
 * driven directly, Update and then AcquireFrame, with no player loop or session around it.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/render/RenderDevice.h"

namespace {

// The default room's geometry (without its picture file) and a person, seen from the path's start.
const char* kRoom = R"({
  "surfaces": [
    {"name": "floor", "size": [4.0, 5.0], "position": [0, 0, 1.0], "colour": "#8a7355"},
    {"name": "wall-north", "size": [4.0, 2.5], "position": [0, 1.25, 3.5], "rotation": [-90, 0, 0], "colour": "#d8d4c8"},
    {"name": "wall-south", "size": [4.0, 2.5], "position": [0, 1.25, -1.5], "rotation": [90, 0, 0], "colour": "#d2cfc4"},
    {"name": "wall-east", "size": [2.5, 5.0], "position": [2.0, 1.25, 1.0], "rotation": [0, 0, 90], "colour": "#cfd6d0"},
    {"name": "wall-west", "size": [2.5, 5.0], "position": [-2.0, 1.25, 1.0], "rotation": [0, 0, -90], "colour": "#cdd0d8"},
    {"name": "table", "size": [1.2, 0.8], "position": [0.6, 0.72, 1.9], "colour": "#5b4636"}],
  "prints": [{"name": "model-code", "kind": "qr", "surface": "table", "width": 0.12,
              "text": "http://127.0.0.1:8765/models/sample-prop.glb"}],
  "person": {"position": [-0.5, 0, 2.5], "rotation": [0, 180, 0]},
  "device": {"camera": {"imageSize": [1280, 960], "horizontalFov": 64}},
  "camera": {"waypoints": [{"time": 0, "position": [0.4, 1.3, 1.0], "lookAt": [0.6, 0.72, 1.9]}]}
})";

// Builds its own simulator on each call; everything it makes is a local, so the early returns need
// no clean-up.
void Frame(benchmark::State& state, bool depth) {
  if (!engine::RenderDevice::EnsureContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  engine::sim::ARSimulator sim(engine::sim::ParseWorld(kRoom));
  sim.SetDrivesScreen(false);
  auto source = std::make_unique<engine::sim::RenderedCameraImageSource>();
  // Has to be set before the move below, which hands the source to the simulator and leaves this
  // pointer null.
  source->SetRenderDepth(depth);
  sim.SetCameraImageSource(std::move(source));
  for (auto _ : state) {
    sim.Update(1.0f / 60.0f);
    auto frame = sim.AcquireFrame();
    // A null frame ends the run as an error, since its time would not be that of a rendered
    // picture.
    if (!frame) {
      state.SkipWithError("no frame");
      return;
    }
    benchmark::DoNotOptimize(frame->rgba.data());
  }
  // One item per iteration, so items per second reads as frames per second.
  state.SetItemsProcessed(state.iterations());
}

// Render plus read-back of one 1280 x 960 camera frame, colour and linear depth.
void BM_RenderedFrameColourAndDepth(benchmark::State& state) { Frame(state, true); }
void BM_RenderedFrameColourOnly(benchmark::State& state) { Frame(state, false); }
BENCHMARK(BM_RenderedFrameColourAndDepth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedFrameColourOnly)->Unit(benchmark::kMillisecond);

}  // namespace
