#pragma once

#include "engine/core/Behaviour.h"

namespace quillora {

// A test setting that nothing reads.
class testClass : public engine::Behaviour {
 public:
  float highcolorPower() const { return highcolorPower_; }

 private:
  float highcolorPower_ = 1;
};

}  // namespace quillora
