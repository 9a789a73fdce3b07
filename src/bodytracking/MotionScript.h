#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Toggle.h"

namespace quillora {

// Scripted runs in a world with a person: landmark capture on for a while, so a capture shows the proxy
// following the person. Enabled only for such runs.
class MotionScript : public engine::Behaviour {
 public:
  engine::Ref<engine::Toggle> landmarksToggle;
  engine::Ref<engine::Toggle> disableToggle;
  engine::Ref<engine::GameObject> panel;
  float from = 1.0f;
  float until = 8.0f;

  void Update() override;

 private:
  // As a person would: open the panel, switch the mode (the toggles' group only acts while it is open), close it.
  void Switch(engine::Toggle* toggle);

  bool switchedOn_ = false;
  bool switchedOff_ = false;
};

}  // namespace quillora
