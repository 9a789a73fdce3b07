/*
 * Reads a transform's rotation as normalized Euler angles and writes angles back as a quaternion.
 */
#include "src/menu/UIRotationChanger.h"

#include <cmath>

#include "engine/math/Quaternion.h"

namespace quillora {

namespace {
// fmod keeps the sign, so -90 needs the added turn to become 270. For a tiny negative angle that
// sum can round to 360 itself, which the last line maps to 0.
float Normalize360(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;
}
}  // namespace

engine::Vector3 UIRotationChanger::GetLayoutElementParams(engine::Transform* t) {
  engine::Vector3 e = t->eulerAngles();
  return {Normalize360(e.x), Normalize360(e.y), Normalize360(e.z)};
}

void UIRotationChanger::SetLayoutElementParams(engine::Transform* t, const engine::Vector3& e) {
  t->setRotation(engine::Quaternion::Euler(e));
}

}  // namespace quillora
