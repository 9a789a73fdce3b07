#pragma once

#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// Pins a reference object to a tracked image's pose once, at construction, and then stands for the image with
// that object's transform (so later tracking jitter does not move what hangs under it).
class StabilizedDetectedImage {
 public:
  StabilizedDetectedImage(ManagedTrackedImagePtr rawManagedTrackedImage, engine::GameObject* referenceObj);

  std::optional<std::string> imageName() const;
  bool isValid() const;
  engine::Vector2 imageSize() const;
  // The reference object's transform; null once that object is destroyed.
  engine::Transform* imageTransform() const;
  void onTrackingUpdated() {}

  const ManagedTrackedImagePtr& rawManagedTrackedImage() const { return rawManagedTrackedImage_; }
  engine::GameObject* referenceObj() const { return referenceObj_.get(); }

 private:
  ManagedTrackedImagePtr rawManagedTrackedImage_;
  engine::Ref<engine::GameObject> referenceObj_;
};

}  // namespace quillora
