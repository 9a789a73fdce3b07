#pragma once

#include <memory>

#include "engine/ar/ARTrackedImage.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// The app's view of one image the platform tracks. Made by the router for each added image; held by shared
// pointer so handlers can keep it past its finish (its name and transform then read as none).
class ManagedTrackedImage : public IManagedTrackedImage, public std::enable_shared_from_this<ManagedTrackedImage> {
 public:
  ManagedTrackedImage(engine::ARTrackedImage* trackedImage, float createdTimestamp);

  engine::Event<ManagedTrackedImagePtr, const engine::XRReferenceImage&> OnStartTrackingAction;
  engine::Event<ManagedTrackedImagePtr> OnFinishTrackingAction;

  std::optional<std::string> imageName() const override;
  engine::Transform* imageTransform() const override;
  bool isValid() const override;
  engine::Vector2 imageSize() const override;
  float lastUpdatedTime() const override { return _lastUpdatedTimestamp; }
  float createTimestamp() const { return _createdTimestamp; }
  engine::ARTrackedImage* trackedImage() const { return trackedImage_.get(); }

  void InitializeTracking() override;
  void OnUpdate(float timestamp) override;
  void OnFinishTracking() override;

 private:
  engine::Ref<engine::ARTrackedImage> trackedImage_;
  float _createdTimestamp;
  float _lastUpdatedTimestamp;
};

}  // namespace quillora
