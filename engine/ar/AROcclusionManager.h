#pragma once

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARTypes.h"
#include "engine/ar/XRCpuImage.h"
#include "engine/core/Event.h"

namespace engine {

struct XROcclusionSubsystemDescriptor {
  Supported environmentDepthImageSupported = Supported::Unknown;
  Supported environmentDepthConfidenceImageSupported = Supported::Unknown;
  Supported environmentDepthTemporalSmoothingSupported = Supported::Unknown;
  Supported humanSegmentationStencilImageSupported = Supported::Unknown;
  Supported humanSegmentationDepthImageSupported = Supported::Unknown;
};

struct AROcclusionFrameEventArgs {
  int64_t timestampNs = 0;
};

// Environment depth and people occlusion. Requests take effect from the next frame; a kind the device lacks
// stays Disabled and its descriptor value is Unsupported.
class AROcclusionManager : public ARManager {
 public:
  Event<const AROcclusionFrameEventArgs&> frameReceived;

  // Null when AR does not run here.
  const XROcclusionSubsystemDescriptor* descriptor() const;

  EnvironmentDepthMode requestedEnvironmentDepthMode = EnvironmentDepthMode::Disabled;
  bool environmentDepthTemporalSmoothingRequested = false;
  HumanSegmentationStencilMode requestedHumanStencilMode = HumanSegmentationStencilMode::Disabled;
  HumanSegmentationDepthMode requestedHumanDepthMode = HumanSegmentationDepthMode::Disabled;
  OcclusionPreferenceMode requestedOcclusionPreferenceMode = OcclusionPreferenceMode::PreferEnvironmentOcclusion;

  EnvironmentDepthMode currentEnvironmentDepthMode() const;
  bool environmentDepthTemporalSmoothingEnabled() const;
  HumanSegmentationStencilMode currentHumanStencilMode() const;
  HumanSegmentationDepthMode currentHumanDepthMode() const;
  OcclusionPreferenceMode currentOcclusionPreferenceMode() const;

  // Depth in metres (DepthFloat32) of this frame while environment depth runs.
  bool TryAcquireEnvironmentDepthCpuImage(XRCpuImage& image);

  void OnDisable() override;
  void OnARUpdate(sim::ARSimulator& device) override;
  int arOrder() const override { return 30; }

 private:
  mutable XROcclusionSubsystemDescriptor descriptor_;
};

}  // namespace engine
