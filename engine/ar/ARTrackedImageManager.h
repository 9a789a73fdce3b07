#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARTrackedImage.h"
#include "engine/ar/XRReferenceImageLibrary.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;

struct ARTrackedImagesChangedEventArgs {
  std::vector<ARTrackedImage*> added;
  std::vector<ARTrackedImage*> updated;
  std::vector<ARTrackedImage*> removed;  // their objects are destroyed at the end of the frame
};

// Tracks the prints that match its reference library. While tracking runs, an asset library is replaced by a
// mutable run-time library made from it, which then takes images at run time. trackedImagesChanged reports once per
// frame in which anything was added, updated or removed.
class ARTrackedImageManager : public ARManager {
 public:
  Event<const ARTrackedImagesChangedEventArgs&> trackedImagesChanged;
  Ref<GameObject> trackedImagePrefab;
  int requestedMaxNumberOfMovingImages = 4;

  const std::shared_ptr<IReferenceImageLibrary>& referenceLibrary() const { return library_; }
  void setReferenceLibrary(std::shared_ptr<IReferenceImageLibrary> library);
  // A mutable library holding the images of `source` (none: empty).
  std::shared_ptr<MutableRuntimeReferenceImageLibrary> CreateRuntimeLibrary(
      const IReferenceImageLibrary* source = nullptr) const;

  std::vector<ARTrackedImage*> trackables() const;
  ARTrackedImage* GetTrackedImage(TrackableId id) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return 20; }

 private:
  void PromoteLibrary();
  std::shared_ptr<IReferenceImageLibrary> library_;
  const IReferenceImageLibrary* sentLibrary_ = nullptr;
  uint64_t sentVersion_ = ~0ull;
  std::map<uint64_t, Ref<ARTrackedImage>> images_;
};

}  // namespace engine
