/*
 * Reports which kinds of occlusion are supported and requests one kind at a time. The three
 * switching methods write the same five request fields, so the last call wins outright and nothing
 * of an earlier choice remains. They do not consult the availability queries; a caller that
 * depends on support has to ask first.
 */
#include "src/arview/DepthOcclusionManager.h"

namespace quillora {

using engine::EnvironmentDepthMode;
using engine::HumanSegmentationDepthMode;
using engine::HumanSegmentationStencilMode;
using engine::OcclusionPreferenceMode;
using engine::Supported;

bool DepthOcclusionManager::IsHumanOcclusionAvailable() const {
  const engine::XROcclusionSubsystemDescriptor* d = arOcclusionManager ? arOcclusionManager->descriptor() : nullptr;
  // Only an explicit Supported on both images counts; a null descriptor or any other support value
  // gives false.
  return d && d->humanSegmentationStencilImageSupported == Supported::Supported &&
         d->humanSegmentationDepthImageSupported == Supported::Supported;
}

bool DepthOcclusionManager::IsEnvironmentOcclusionAvailable() const {
  const engine::XROcclusionSubsystemDescriptor* d = arOcclusionManager ? arOcclusionManager->descriptor() : nullptr;
  return d && d->environmentDepthConfidenceImageSupported == Supported::Supported;
}

void DepthOcclusionManager::EnableEnvironmentOcclusion() {
  engine::AROcclusionManager* m = arOcclusionManager.get();
  if (!m) return;
  m->requestedEnvironmentDepthMode = EnvironmentDepthMode::Medium;
  m->environmentDepthTemporalSmoothingRequested = true;
  // The people modes have to be cleared here, since an earlier EnableHumanOcclusion may have left
  // them requested.
  m->requestedHumanDepthMode = HumanSegmentationDepthMode::Disabled;
  m->requestedHumanStencilMode = HumanSegmentationStencilMode::Disabled;
  m->requestedOcclusionPreferenceMode = OcclusionPreferenceMode::PreferEnvironmentOcclusion;
}

void DepthOcclusionManager::EnableHumanOcclusion() {
  engine::AROcclusionManager* m = arOcclusionManager.get();
  if (!m) return;
  // The mirror case: environment depth and its smoothing go off before the people images are
  // requested.
  m->requestedEnvironmentDepthMode = EnvironmentDepthMode::Disabled;
  m->environmentDepthTemporalSmoothingRequested = false;
  m->requestedHumanStencilMode = HumanSegmentationStencilMode::Medium;
  m->requestedHumanDepthMode = HumanSegmentationDepthMode::Best;
  m->requestedOcclusionPreferenceMode = OcclusionPreferenceMode::PreferHumanOcclusion;
}

void DepthOcclusionManager::DisableOcclusion() {
  engine::AROcclusionManager* m = arOcclusionManager.get();
  if (!m) return;
  m->requestedEnvironmentDepthMode = EnvironmentDepthMode::Disabled;
  m->environmentDepthTemporalSmoothingRequested = false;
  m->requestedHumanDepthMode = HumanSegmentationDepthMode::Disabled;
  m->requestedHumanStencilMode = HumanSegmentationStencilMode::Disabled;
  // The preference is reset too, otherwise the last preferred kind would stay requested beside
  // disabled images.
  m->requestedOcclusionPreferenceMode = OcclusionPreferenceMode::NoOcclusion;
}

}  // namespace quillora
