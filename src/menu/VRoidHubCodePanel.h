#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

// Shows the code entry while the browser sign-in waits for the user's code, and why the last one ended without
// a sign-in (cancelled, timed out) otherwise. Sits on the panel's parent so it keeps running while the panel is
// hidden.
class VRoidHubCodePanel : public engine::Behaviour {
 public:
  engine::Ref<VRoidHubManager> hub;
  engine::Ref<engine::GameObject> panel;
  // Its parent is the box around it, shown only while there is a message.
  engine::Ref<engine::Text> message;

  static constexpr float MessageSeconds = 8;

  void Update() override;

 private:
  float shownAt_ = 0;
};

}  // namespace quillora
