#pragma once

#include "engine/core/Component.h"

namespace engine {

// A component that can be enabled and disabled. Disabling calls OnDisable and stops its Update and LateUpdate;
// enabling calls OnEnable (Start runs before its first Update, once).
class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool value);
  // Enabled, and its GameObject is active in the hierarchy.
  bool isActiveAndEnabled() const;

 protected:
  Behaviour() = default;
  Behaviour(const Behaviour&) = default;
};

// The name scripts derive from.
using MonoBehaviour = Behaviour;

}  // namespace engine
