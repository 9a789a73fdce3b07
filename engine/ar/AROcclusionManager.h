#pragma once

#include <memory>
#include <vector>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARTypes.h"
#include "engine/ar/XRCpuImage.h"
#include "engine/core/Event.h"
#include "engine/render/Texture2D.h"

namespace engine {

struct XROcclusionSubsystemDescriptor {
  Supported environmentDepthImageSupported = Supported::Unknown;
  Supported environmentDepthConfidenceImageSupported = Supported::Unknown;
  Supported environmentDepthTemporalSmoothingSupported = Supported::Unknown;
  Supported humanSegmentationStencilImageSupported = Supported::Unknown;
  Supported humanSegmentationDepthImageSupported = Supported::Unknown;
};

// The frame's occlusion textures and, beside each, the shader property it binds to ("_EnvironmentDepth",
// "_HumanStencil", "_HumanDepth" as Shader::PropertyToID ids).
struct AROcclusionFrameEventArgs {
  int64_t timestampNs = 0;
  std::vector<std::shared_ptr<Texture2D>> textures;
  std::vector<int> propertyNameIds;
};

// Size of the occlusion images: 256 pixels wide, the camera image's aspect (256 × 192 for 4:3), in the sensor's
// orientation.
constexpr int kOcclusionImageWidth = 256;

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

  // This frame's images, null while their mode is off or unsupported. Rows bottom first, as textures keep them.
  // Environment depth: RFloat, metres along the optical axis, 0 where nothing is. Human stencil: R8, 255 where the
  // person is, 0 elsewhere. Human depth: RFloat, the person's depth where the stencil is set, 0 elsewhere.
  std::shared_ptr<Texture2D> environmentDepthTexture() const { return environmentDepth_; }
  std::shared_ptr<Texture2D> humanStencilTexture() const { return humanStencil_; }
  std::shared_ptr<Texture2D> humanDepthTexture() const { return humanDepth_; }
  // The same people images on the CPU, row 0 the top as the camera image has it (OneComponent8 / DepthFloat32);
  // an image keeps its frame's pixels while held.
  bool TryAcquireHumanStencilCpuImage(XRCpuImage& image);
  bool TryAcquireHumanDepthCpuImage(XRCpuImage& image);

  void OnDisable() override;
  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return 30; }

 private:
  void MakeImages(ARDevice& device, AROcclusionFrameEventArgs& args);

  mutable XROcclusionSubsystemDescriptor descriptor_;
  std::shared_ptr<Texture2D> environmentDepth_, humanStencil_, humanDepth_;
  // Reused from frame to frame while the size holds, even across a frame with the mode off.
  std::shared_ptr<Texture2D> lastEnvironmentDepth_, lastHumanStencil_, lastHumanDepth_;
  std::shared_ptr<std::vector<uint8_t>> stencilCpu_, humanDepthCpu_;
  Vector2Int imageSize_;
  double imageTimestamp_ = 0.0;
};

}  // namespace engine
