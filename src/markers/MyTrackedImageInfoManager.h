#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ar/ARTrackedImageManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/markers/ITrackedImageHandler.h"
#include "src/markers/ManagedTrackedImage.h"
#include "src/markers/QRCodeTracker.h"

namespace quillora {

enum class TrackingImageType { CharacterMarker = 0, QRCode = 1, ImageMarker = 2 };

// Turns the platform's tracked-image reports into one ManagedTrackedImage each and routes every image by its
// reference-image name: announced codes and image markers to the model handler, everything else to the
// character-marker handler. Sits on the tracked-image manager's object. Main thread only.
class MyTrackedImageInfoManager : public engine::Behaviour {
 public:
  engine::Ref<engine::ARTrackedImageManager> trackedImageManager;
  std::string characterMarkerName;
  engine::Ref<QRCodeTracker> qrCodeTracker;
  engine::Ref<ITrackedImageHandler> characterMarkerImageManager;
  engine::Ref<ITrackedImageHandler> qrModelLoaderMarkerImageManager;

  const std::unordered_map<std::string, TrackingImageType>& trackingTypes() const { return trackingTypeDic; }
  // The wrapper of a platform image added and not yet removed; null otherwise.
  std::shared_ptr<ManagedTrackedImage> GetManagedTrackedImage(engine::ARTrackedImage* image) const;
  size_t managedImageCount() const { return trackedImageDic.size(); }

  void OnQRCodePositioned(ModelLoadingInfoPtr info, std::string trackerId);
  void OnTrackedImagesChanged(const engine::ARTrackedImagesChangedEventArgs& eventArgs);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Route(ManagedTrackedImage& image, const engine::Ref<ITrackedImageHandler>& handler);

  std::unordered_map<std::string, TrackingImageType> trackingTypeDic;
  std::map<engine::ARTrackedImage*, std::shared_ptr<ManagedTrackedImage>> trackedImageDic;
  std::vector<engine::ARTrackedImage*> addedImages;
  engine::EventToken platformToken_ = 0;
  engine::EventToken trackerToken_ = 0;
  engine::Ref<engine::ARTrackedImageManager> subscribedManager_;
  engine::Ref<QRCodeTracker> subscribedTracker_;
};

}  // namespace quillora
