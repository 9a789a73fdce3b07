#include "engine/ar/AROcclusionManager.h"

#include <cmath>

#include "engine/ar/sim/ARSimulator.h"

namespace engine {
namespace {
Supported Of(bool b) { return b ? Supported::Supported : Supported::Unsupported; }
}  // namespace

const XROcclusionSubsystemDescriptor* AROcclusionManager::descriptor() const {
  sim::ARSimulator* d = ARPlatform::device();
  if (!d) return nullptr;
  const sim::WorldFeatures& f = d->world().device.features;
  descriptor_.environmentDepthImageSupported = Of(f.environmentDepth);
  descriptor_.environmentDepthConfidenceImageSupported = Of(f.environmentDepth);
  descriptor_.environmentDepthTemporalSmoothingSupported = Of(f.environmentDepth);
  descriptor_.humanSegmentationStencilImageSupported = Of(f.peopleOcclusion);
  descriptor_.humanSegmentationDepthImageSupported = Of(f.peopleOcclusion);
  return &descriptor_;
}

EnvironmentDepthMode AROcclusionManager::currentEnvironmentDepthMode() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d ? static_cast<EnvironmentDepthMode>(d->occlusionCurrent().environmentDepth) : EnvironmentDepthMode::Disabled;
}
bool AROcclusionManager::environmentDepthTemporalSmoothingEnabled() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d && d->occlusionCurrent().temporalSmoothing;
}
HumanSegmentationStencilMode AROcclusionManager::currentHumanStencilMode() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d ? static_cast<HumanSegmentationStencilMode>(d->occlusionCurrent().humanStencil) : HumanSegmentationStencilMode::Disabled;
}
HumanSegmentationDepthMode AROcclusionManager::currentHumanDepthMode() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d ? static_cast<HumanSegmentationDepthMode>(d->occlusionCurrent().humanDepth) : HumanSegmentationDepthMode::Disabled;
}
OcclusionPreferenceMode AROcclusionManager::currentOcclusionPreferenceMode() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d ? static_cast<OcclusionPreferenceMode>(d->occlusionCurrent().preference) : OcclusionPreferenceMode::NoOcclusion;
}

bool AROcclusionManager::TryAcquireEnvironmentDepthCpuImage(XRCpuImage& image) {
  image.Dispose();
  sim::ARSimulator* d = ARPlatform::device();
  if (!d || !isActiveAndEnabled() || currentEnvironmentDepthMode() == EnvironmentDepthMode::Disabled) return false;
  auto frame = d->AcquireFrame();
  if (!frame || frame->depth.empty()) return false;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(frame->depth.data()), frame->depth.size() * sizeof(float));
  image = XRCpuImage(frame, bytes, frame->width, frame->height, frame->width * 4, XRCpuImage::Format::DepthFloat32, d->timestamp());
  return true;
}

void AROcclusionManager::OnDisable() {
  ARManager::OnDisable();
  if (sim::ARSimulator* d = ARPlatform::device()) d->RequestOcclusion({});
}

void AROcclusionManager::OnARUpdate(sim::ARSimulator& device) {
  sim::SimOcclusionModes m;
  m.environmentDepth = static_cast<int>(requestedEnvironmentDepthMode);
  m.temporalSmoothing = environmentDepthTemporalSmoothingRequested;
  m.humanStencil = static_cast<int>(requestedHumanStencilMode);
  m.humanDepth = static_cast<int>(requestedHumanDepthMode);
  m.preference = static_cast<int>(requestedOcclusionPreferenceMode);
  device.RequestOcclusion(m);
  if (device.running() && (device.occlusionCurrent().environmentDepth != 0 || device.occlusionCurrent().humanStencil != 0))
    frameReceived.Invoke({static_cast<int64_t>(std::llround(device.timestamp() * 1e9))});
}

}  // namespace engine
