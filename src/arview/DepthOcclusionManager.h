#pragma once

#include "engine/ar/AROcclusionManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace quillora {

// Chooses between environment-depth occlusion, people occlusion and none by the modes it requests on the AR
// platform's occlusion manager; the platform keeps the modes, this component keeps no state.
class DepthOcclusionManager : public engine::Behaviour {
 public:
  engine::Ref<engine::AROcclusionManager> arOcclusionManager;  // scene reference

  // Both people images (stencil and depth) are supported. False while AR does not run.
  bool IsHumanOcclusionAvailable() const;
  // The environment depth confidence image is supported. False while AR does not run.
  bool IsEnvironmentOcclusionAvailable() const;

  void EnableEnvironmentOcclusion();
  void EnableHumanOcclusion();
  void DisableOcclusion();
};

}  // namespace quillora
