#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Task.h"
#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VRMImporterContext.h"
#include "src/markers/IModelLoadingInfo.h"
#include "src/markers/QRCodeTracker.h"

namespace quillora {

// An imported model: the instance in the scene and the import context that owns its parsed data.
struct QRCodeModel {
  std::unique_ptr<engine::vrm::VRMImporterContext> context;
  std::shared_ptr<engine::vrm::RuntimeGltfInstance> instance;

  // Destroys the objects and drops the assets; idempotent.
  void Destroy();
};

using QRCodeModelPtr = std::shared_ptr<QRCodeModel>;

// Downloads and imports the model a QR code or image marker names, as soon as the tracker announces it, so it
// is usually ready by the time the platform recognises the picture. Main thread only.
class QRModelLoader : public engine::Behaviour {
 public:
  // Fetches a model's bytes; fails with the request's error. The default is a size-capped engine/net GET.
  using ModelDownloader = std::function<engine::Task<std::vector<uint8_t>>(std::string url)>;
  // Bytes to a hidden model in the scene; fails when they are no model. The default is the glTF importer, which
  // takes plain glTF models and VRM models alike.
  using ModelImporter = std::function<engine::Task<QRCodeModelPtr>(std::shared_ptr<const std::vector<uint8_t>> bytes)>;

  engine::Ref<QRCodeTracker> qrCodeTraker;
  // Keyed by the info object itself: two codes naming one URL get two downloads.
  std::map<ModelLoadingInfoPtr, engine::SharedTask<QRCodeModelPtr>> gltfModelLoaders;
  std::unordered_map<std::string, ModelLoadingInfoPtr> trackingQRCodes;

  // A model larger than this is refused rather than held in memory.
  size_t maxModelBytes = size_t{64} << 20;
  // The platform's limit for one request.
  double downloadTimeoutSeconds = 60;
  ModelDownloader modelDownloader;
  ModelImporter modelImporter;

  void OnQRCodeDetected(ModelLoadingInfoPtr modelLoadInfo, std::string id);
  // The id's model shown, as its root transform; null when there is none.
  engine::Task<engine::Ref<engine::Transform>> GetModelTransform(std::string id);
  void OnQRCodeRemoved(const std::string& id);

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<QRCodeModelPtr> LoadModel(std::string url, bool showAfterLoaded);
  engine::Task<std::vector<uint8_t>> Download(const std::string& url);

  engine::EventToken detectedToken_ = 0;
  engine::Ref<QRCodeTracker> subscribedTracker_;
};

}  // namespace quillora
