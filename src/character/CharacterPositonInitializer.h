#pragma once

#include "engine/core/Transform.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace quillora {

// Placement maths of the character anchor relative to a reference (the character marker or the plane pointer).
class CharacterPositonInitializer {
 public:
  // A reference whose normal (local up) is closer to horizontal than this counts as standing on a wall.
  static constexpr float kVerticalNormalY = 0.5f;

  // Moves `targetModelTrs` from the reference, toward the reference's back flattened to the horizontal (its
  // down, flattened, when the back is vertical), by offsets.z plus half imageSize.y, and offsets.y lower; turns
  // it to face the reference's forward flattened to the horizontal, unless that is vertical. offsets.x and
  // imageSize.x play no part. A reference on a wall instead puts the target offsets.z in front of the wall (on
  // its normal's side), half imageSize.y below its centre (seated at its bottom edge), facing out of the wall.
  static void UpdatePos(engine::Transform* targetModelTrs, const engine::Transform* referenceTransform,
                        engine::Vector2 imageSize, engine::Vector3 offsets);
};

}  // namespace quillora
