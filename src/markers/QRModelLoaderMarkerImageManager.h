#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "src/common/IPlacedModelListener.h"
#include "src/markers/ITrackedImageHandler.h"
#include "src/markers/QRModelLoader.h"

namespace quillora {

// The router's handler for codes and image markers: stands each one's model on its tracked image and makes the
// character look at it; takes it away when the image goes.
class QRModelLoaderMarkerImageManager : public engine::Behaviour, public ITrackedImageHandler {
 public:
  engine::Ref<QRModelLoader> qrModelLoader;
  // Told of each model stood on its image (the character looks at it).
  engine::Ref<IPlacedModelListener> placedModelListener;
  std::map<ManagedTrackedImagePtr, std::string> imageModelDic;

  void OnStartTracking(ManagedTrackedImagePtr managedTrackedImage,
                       const engine::XRReferenceImage& referenceImage) override;
  void OnFinishTracking(ManagedTrackedImagePtr managedTrackedImage) override;

  engine::Task<void> LoadModel(ManagedTrackedImagePtr managedTrackedImage, std::optional<std::string> trackingId);

 private:
  // Placements still waiting for their model, with the id they wait for; an image that finishes meanwhile is
  // taken out, and its placement then places nothing.
  std::map<ManagedTrackedImagePtr, std::string> waitingPlacements_;
};

}  // namespace quillora
