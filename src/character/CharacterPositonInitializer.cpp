#include "src/character/CharacterPositonInitializer.h"

#include "engine/math/Quaternion.h"
#include "src/common/ZanthMerlis/Vector3Extension.h"

namespace quillora {

using engine::Vector3;
using ZanthMerlis::util::Vector3Extension;

void CharacterPositonInitializer::UpdatePos(engine::Transform* targetModelTrs,
                                            const engine::Transform* referenceTransform, engine::Vector2 imageSize,
                                            engine::Vector3 offsets) {
  if (!targetModelTrs || !referenceTransform) return;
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
