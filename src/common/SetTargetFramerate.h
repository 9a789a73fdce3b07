#pragma once

#include "engine/core/Behaviour.h"

namespace quillora {

// Asks the platform for a frame rate: once at start, and again whenever targetFrameRate is set.
class SetTargetFramerate : public engine::Behaviour {
 public:
  // Scene-set.
  int m_TargetFrameRate = 60;

  int targetFrameRate() const { return m_TargetFrameRate; }
  void setTargetFrameRate(int value);
  void SetFrameRate();

  void Start() override;
};

}  // namespace quillora
