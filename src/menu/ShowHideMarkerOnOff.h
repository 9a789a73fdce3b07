#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/RawImage.h"

namespace quillora {

// An icon that dims while its toggle is off.
class ShowHideMarkerOnOff : public engine::Behaviour {
 public:
  float alphaInEnable = 1.0f;
  float alphaInDisable = 0.3f;
  engine::Ref<engine::RawImage> rawImage;

  void OnToggle(bool state);
  void Start() override;
};

}  // namespace quillora
