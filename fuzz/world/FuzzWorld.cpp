#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ar/sim/World.h"
#include "engine/ar/sim/WorldScene.h"

// Any bytes: either a world or a WorldError, never a crash; an accepted world must also build its scene.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    engine::sim::World w = engine::sim::ParseWorld(std::string_view(reinterpret_cast<const char*>(data), size));
    engine::sim::WorldScene scene(std::move(w));
    (void)engine::sim::SampleCameraPath(scene.world().cameraPath, 1.5f);
  } catch (const engine::sim::WorldError&) {}
  return 0;
}
