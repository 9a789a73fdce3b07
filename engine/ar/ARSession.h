#pragma once

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARTypes.h"

namespace engine {

// The AR session: runs the device while enabled; Reset forgets planes and tracked images.
class ARSession : public ARManager {
 public:
  static ARSessionState state();
  void Reset();
  bool matchFrameRateRequested = true;
  bool matchFrameRateEnabled() const { return matchFrameRateRequested; }
  // Frames per second the session delivers; 0 while it does not run.
  int frameRate() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return -100; }
};

}  // namespace engine
