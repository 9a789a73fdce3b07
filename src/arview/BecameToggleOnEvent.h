#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "src/arview/UniqueEvent.h"

namespace engine {
class Toggle;
}

namespace quillora {

// Raises myEvent each time the toggle on its own object turns on; turning off raises nothing.
class BecameToggleOnEvent : public engine::Behaviour {
 public:
  UniqueEvent myEvent;

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Toggle> toggle_;
  engine::EventToken token_ = 0;
};

}  // namespace quillora
