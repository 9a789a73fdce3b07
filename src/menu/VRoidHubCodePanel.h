#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

// Shows the code entry while the browser sign-in waits for the user's code. Sits on the panel's parent so it
// keeps running while the panel is hidden.
class VRoidHubCodePanel : public engine::Behaviour {
 public:
  engine::Ref<VRoidHubManager> hub;
  engine::Ref<engine::GameObject> panel;

  void Update() override;
};

}  // namespace quillora
