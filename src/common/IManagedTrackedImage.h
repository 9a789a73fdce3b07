#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Transform.h"
#include "engine/math/Vector2.h"

namespace quillora {

// One printed image the AR platform tracks (the character marker, a QR code or an image marker), as the rest of
// the app sees it. Only the tracked-image router and its development substitute call the three operations.
//
// Holders keep it as a std::shared_ptr: the router's wrapper is a plain object, and a scene component that
// implements the interface hands out a shared forwarder of its own, so a holder never dangles.
class IManagedTrackedImage {
 public:
  virtual ~IManagedTrackedImage() = default;

  // The recognised reference image's name; none once tracking has finished.
  virtual std::optional<std::string> imageName() const = 0;
  // The image's pose: it lies in its local X-Z plane with its normal along local +Y, and children placed under it
  // follow it. Null once tracking has finished; read it again each frame rather than keeping it.
  virtual engine::Transform* imageTransform() const = 0;
  // The image is still there.
  virtual bool isValid() const = 0;
  // Physical width and height in metres.
  virtual engine::Vector2 imageSize() const = 0;
  // Last time, in seconds of real time since start-up, the image was seen in full tracking.
  virtual float lastUpdatedTime() const = 0;

  // Tracking starts; called once per image.
  virtual void InitializeTracking() = 0;
  // One platform update, with the report's time in seconds of real time since start-up.
  virtual void OnUpdate(float timestamp) = 0;
  // Tracking ends; called at most once, and only after InitializeTracking.
  virtual void OnFinishTracking() = 0;
};

using ManagedTrackedImagePtr = std::shared_ptr<IManagedTrackedImage>;

}  // namespace quillora
