#include "src/character/CharacterPositonInitializer.h"

#include <cmath>

#include "engine/math/Quaternion.h"
#include "src/common/ZanthMerlis/Vector3Extension.h"

namespace quillora {

using engine::Vector3;
using ZanthMerlis::util::Vector3Extension;

void CharacterPositonInitializer::UpdatePos(engine::Transform* targetModelTrs,
                                            const engine::Transform* referenceTransform, engine::Vector2 imageSize,
                                            engine::Vector3 offsets) {
  if (!targetModelTrs || !referenceTransform) return;
  // A marker on a wall: its back and forward run along the wall, and its down points into it, so the rule for
  // lying markers would put her behind the wall facing it. She sits instead on the side the marker shows its
  // face (its normal, the side a camera tracking it sees), offsets.z out from the wall with her seat at the
  // marker's bottom edge, facing out into the room.
  const Vector3 normal = referenceTransform->TransformDirection(Vector3::up);
  if (std::fabs(normal.y) < kVerticalNormalY) {
    const Vector3 out = Vector3Extension::ResetY(normal, 0.0f).normalized();
    targetModelTrs->SetPositionAndRotation(
        referenceTransform->position() + out * offsets.z + Vector3::down * (imageSize.y * 0.5f),
        engine::Quaternion::LookRotation(out, Vector3::up));
    return;
  }
  Vector3 direction =
      Vector3Extension::ResetY(referenceTransform->TransformDirection(Vector3::back), 0.0f).normalized();
  if (direction == Vector3::zero)
    direction = Vector3Extension::ResetY(referenceTransform->TransformDirection(Vector3::down), 0.0f).normalized();

  targetModelTrs->setPosition(referenceTransform->position() + direction * (offsets.z + imageSize.y * 0.5f) +
                              Vector3::down * offsets.y);

  const Vector3 forward = Vector3Extension::ResetY(referenceTransform->TransformVector(Vector3::forward), 0.0f);
  if (forward != Vector3::zero) targetModelTrs->setRotation(engine::Quaternion::LookRotation(forward, Vector3::up));
}

}  // namespace quillora
