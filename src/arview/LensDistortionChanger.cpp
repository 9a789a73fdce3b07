/*
 * Forwards each new coefficient straight to both eye materials and keeps no copy, so the materials
 * hold the current setting.
 */
#include "src/arview/LensDistortionChanger.h"

namespace quillora {

namespace {
void SetOnBoth(const std::shared_ptr<engine::Material>& left, const std::shared_ptr<engine::Material>& right,
               const char* property, float value) {
  // Either eye may lack a material; the other still gets the value.
  if (left) left->SetFloat(property, value);
  if (right) right->SetFloat(property, value);
}
}  // namespace

void LensDistortionChanger::onValueChangedK1(float value) {
  SetOnBoth(hmdMaterialLeft, hmdMaterialRight, "_k1", value);
}
void LensDistortionChanger::onValueChangedK2(float value) {
  SetOnBoth(hmdMaterialLeft, hmdMaterialRight, "_k2", value);
}

}  // namespace quillora
