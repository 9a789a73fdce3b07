#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

namespace quillora {

// Puts the lens-distortion coefficients on both eye materials.
class LensDistortionChanger : public engine::Behaviour {
 public:
  std::shared_ptr<engine::Material> hmdMaterialLeft;
  std::shared_ptr<engine::Material> hmdMaterialRight;

  void onValueChangedK1(float value);
  void onValueChangedK2(float value);
};

}  // namespace quillora
