#pragma once

#include "engine/core/Behaviour.h"

namespace quillora {

// Placeholder of the importer's inspector; its first-enable and per-frame calls do nothing.
class VRMImproterInspector : public engine::Behaviour {
 public:
  void Start() override {}
};

}  // namespace quillora
