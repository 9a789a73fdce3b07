/*
 * Times whole engine steps of a scene where a simulated AR device films a floor, a wall and a
 * person while an AROcclusionManager asks for environment depth, human stencil and human depth.
 * The GL context comes first, then the device and its picture source, then the components that use
 * them.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/ar/AROcclusionManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/RenderDevice.h"

namespace {

const char* kWorld = R"({
  "surfaces": [{"name": "floor", "size": [8, 12], "position": [0, 0, 4], "colour": "#808080"},
               {"name": "wall", "size": [8, 4], "position": [0, 2, 8], "rotation": [-90, 0, 0], "colour": "#c0c0c0"}],
  "person": {"position": [0, 0, 3], "rotation": [0, 180, 0]},
  "device": {"camera": {"imageSize": [1280, 960], "horizontalFov": 64},
             "features": {"environmentDepth": true, "peopleOcclusion": true}},
  "camera": {"waypoints": [{"time": 0, "position": [0, 1.2, 0]}]}
})";

// One AR frame with every occlusion image made: render, the person's own pass, read-backs and the three textures.
void BM_OcclusionFrame(benchmark::State& state) {
  using namespace engine;
  if (!RenderDevice::EnsureContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  // The library may call this function several times while it settles on an iteration count, so
  // the scene is built afresh on each call.
  PlayerLoop::Reset();
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(kWorld));
  device->SetDrivesScreen(false);
  device->SetCameraImageSource(std::make_unique<sim::RenderedCameraImageSource>());
  ARPlatform::Start(device);
  GameObject* go = GameObject::Create("AR");
  go->AddComponent<ARSession>();
  auto* m = go->AddComponent<AROcclusionManager>();
  m->requestedEnvironmentDepthMode = EnvironmentDepthMode::Best;
  m->requestedHumanStencilMode = HumanSegmentationStencilMode::Best;
  m->requestedHumanDepthMode = HumanSegmentationDepthMode::Best;
  // One step outside the loop keeps the components' first frame out of the timing.
  PlayerLoop::Step(1, 1.0f / 60.0f);
  for (auto _ : state) {
    PlayerLoop::Step(1, 1.0f / 60.0f);
    // SkipWithError does not leave the loop by itself. The break, unlike a return, still reaches
    // the Reset below.
    if (!m->humanStencilTexture()) {
      state.SkipWithError("no stencil");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  PlayerLoop::Reset();
}
BENCHMARK(BM_OcclusionFrame)->Unit(benchmark::kMillisecond);

}  // namespace
