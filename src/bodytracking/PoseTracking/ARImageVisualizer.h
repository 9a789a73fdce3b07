#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace quillora {

class ARCameraImageContainer;

// Debug: logs the size of the camera texture every frame there is one.
class ARImageVisualizer : public engine::Behaviour {
 public:
  engine::Ref<ARCameraImageContainer> arCameraImageContainer;

  void Update() override;
};

}  // namespace quillora
