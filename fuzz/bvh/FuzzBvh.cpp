/*
 * Parses arbitrary bytes as BVH motion and samples each joint of an accepted one at an ordinary
 * and a huge time.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/anim/BvhImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    engine::BvhMotion m = engine::ParseBvh(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int j = 0; j < static_cast<int>(m.joints.size()); ++j) {
      m.Sample(j, 0.37f, true);
      m.Sample(j, 1e9f, false);
    }
  } catch (const engine::BvhError&) {}
  return 0;
}
