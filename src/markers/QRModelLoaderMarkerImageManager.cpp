#include "src/markers/QRModelLoaderMarkerImageManager.h"

#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace quillora {

void QRModelLoaderMarkerImageManager::OnStartTracking(ManagedTrackedImagePtr managedTrackedImage,
                                                      const engine::XRReferenceImage& referenceImage) {
  // A failed download fails this task, and the task library logs it with the request's error.
  LoadModel(std::move(managedTrackedImage), referenceImage.name()).Forget();
}

engine::Task<void> QRModelLoaderMarkerImageManager::LoadModel(ManagedTrackedImagePtr managedTrackedImage,
                                                              std::optional<std::string> trackingId) {
  if (!trackingId || !managedTrackedImage) co_return;
  QRModelLoader* loader = qrModelLoader.get();
  if (!loader) co_return;
  waitingPlacements_[managedTrackedImage] = *trackingId;
  engine::Ref<engine::Transform> modelTransform;
  try {
    modelTransform = co_await loader->GetModelTransform(*trackingId);
  } catch (...) {
    waitingPlacements_.erase(managedTrackedImage);
    throw;
  }
  // The image may have finished while the model was on its way: its finish step released the id, and the
  // loader destroys the model, so nothing is placed or registered.
  auto waiting = waitingPlacements_.find(managedTrackedImage);
  if (waiting == waitingPlacements_.end()) co_return;
  waitingPlacements_.erase(waiting);
  engine::Transform* root = modelTransform.get();
  if (!root) co_return;
  engine::Transform* imageTransform = managedTrackedImage->imageTransform();
  if (!imageTransform || !managedTrackedImage->isValid()) {
    // No longer on screen and never finished through us: hand the model back for destruction.
    if (QRModelLoader* l = qrModelLoader.get()) l->OnQRCodeRemoved(*trackingId);
    co_return;
  }
  // Local pose kept: the model stands at the image's origin in the image's frame, at its own size.
  root->SetParent(imageTransform, false);
  imageModelDic[managedTrackedImage] = *trackingId;
  if (IPlacedModelListener* listener = placedModelListener.get()) listener->OnModelPlaced(root->gameObject());
  if (QRModelLoader* l = qrModelLoader.get())
    if (auto info = l->trackingQRCodes.find(*trackingId); info != l->trackingQRCodes.end() && info->second)
      engine::Debug::Log("Model shown on " + *trackingId + ": " + info->second->ModelURI());
}

void QRModelLoaderMarkerImageManager::OnFinishTracking(ManagedTrackedImagePtr managedTrackedImage) {
  auto waiting = waitingPlacements_.find(managedTrackedImage);
  if (waiting != waitingPlacements_.end()) {
    // The model has not arrived: release the id so the loader destroys it when it does.
    const std::string id = waiting->second;
    waitingPlacements_.erase(waiting);
    if (QRModelLoader* loader = qrModelLoader.get()) loader->OnQRCodeRemoved(id);
    return;
  }
  auto placed = imageModelDic.find(managedTrackedImage);
  if (placed == imageModelDic.end()) return;
  const std::string id = placed->second;
  imageModelDic.erase(placed);
  // The loader destroys the placed model with its meshes, materials and textures; only the model is taken
  // from under the image, whatever else hangs there.
  if (QRModelLoader* loader = qrModelLoader.get()) loader->OnQRCodeRemoved(id);
}

}  // namespace quillora
