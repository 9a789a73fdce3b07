#pragma once

#include "engine/core/Transform.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace quillora {

// Placement maths of the character anchor relative to a reference (the character marker or the plane pointer).
class CharacterPositonInitializer {
 public:
  // Moves `targetModelTrs` from the reference, toward the reference's back flattened to the horizontal (its
  // down, flattened, when the back is vertical), by offsets.z plus half imageSize.y, and offsets.y lower; turns
  // it to face the reference's forward flattened to the horizontal, unless that is vertical. offsets.x and
  // imageSize.x play no part.
  static void UpdatePos(engine::Transform* targetModelTrs, const engine::Transform* referenceTransform,
                        engine::Vector2 imageSize, engine::Vector3 offsets);
};

}  // namespace quillora
