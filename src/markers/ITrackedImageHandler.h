#pragma once

#include "engine/ar/XRReferenceImageLibrary.h"
#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// What the tracked-image router hands a started or finished image to: the character-marker handler, and the
// handler that sets downloaded models on codes and markers.
class ITrackedImageHandler {
 public:
  virtual ~ITrackedImageHandler() = default;
  // The image started tracking; `referenceImage` is the platform's record of it (name, texture, physical size).
  virtual void OnStartTracking(ManagedTrackedImagePtr managedTrackedImage,
                               const engine::XRReferenceImage& referenceImage) = 0;
  // Only for an image whose start was handed over.
  virtual void OnFinishTracking(ManagedTrackedImagePtr managedTrackedImage) = 0;
};

}  // namespace quillora
