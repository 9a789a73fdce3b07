/*
 * Turns a transform towards a point, using only the horizontal offset.
 */
#include "src/common/ZanthMerlis/EngineObjectExtensions.h"

#include <cmath>

#include "engine/math/Quaternion.h"

namespace ZanthMerlis {

void EngineObjectExtensions::LookAtOnlyHorizontal(engine::Transform* transform, const engine::Vector3& viewPoint) {
  const engine::Vector3 position = transform->position();
  const float dx = viewPoint.x - position.x;
  const float dz = viewPoint.z - position.z;
  if (dx == 0.0f && dz == 0.0f) return;
  // Yaw is measured from +z towards +x: dx 1, dz 0 gives 90 degrees.
  transform->setRotation(engine::Quaternion::AngleAxis(std::atan2(dx, dz) * 57.29578f, engine::Vector3::up));
}

}  // namespace ZanthMerlis
