#pragma once

#include "engine/core/Behaviour.h"

namespace quillora {

// App-wide set-up of the main scene: back button, screen sleep and the version stamps at start;
// the app's own process ends when the application quits.
class SystemScript : public engine::Behaviour {
 public:
  void Start() override;
  void OnApplicationQuit() override;
};

}  // namespace quillora
