#include "src/markers/QRModelLoader.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"

namespace quillora {

void QRCodeModel::Destroy() {
  if (instance) instance->Dispose();
  if (context) context->Dispose();
}

void QRModelLoader::Start() {
  if (QRCodeTracker* tracker = qrCodeTraker.get()) {
    detectedToken_ = tracker->OnQRCodeDetected.Add(this, &QRModelLoader::OnQRCodeDetected);
    subscribedTracker_ = tracker;
    // The tracker's passes begin only once somebody listens for the codes they find.
    tracker->setEnabled(true);
  }
}

void QRModelLoader::OnDestroy() {
  if (QRCodeTracker* tracker = subscribedTracker_.get()) tracker->OnQRCodeDetected.Remove(detectedToken_);
  subscribedTracker_ = nullptr;
}

void QRModelLoader::OnQRCodeDetected(ModelLoadingInfoPtr modelLoadInfo, std::string id) {
  if (!modelLoadInfo) return;
  trackingQRCodes[id] = modelLoadInfo;
  gltfModelLoaders[modelLoadInfo] = LoadModel(modelLoadInfo->ModelURI(), false).Preserve();
}

engine::Task<std::vector<uint8_t>> QRModelLoader::Download(const std::string& url) {
  if (modelDownloader) return modelDownloader(url);
  return engine::net::HttpClient::GetBytesAsync(url, {}, {}, maxModelBytes, downloadTimeoutSeconds);
}

engine::Task<QRCodeModelPtr> QRModelLoader::LoadModel(std::string url, bool showAfterLoaded) {
  if (!url.starts_with("https://")) co_return nullptr;
  // A failed request fails the task with its error; whoever waits for the model reports it.
  std::vector<uint8_t> body;
  try {
    body = co_await Download(url);
  } catch (const engine::net::HttpException& e) {
    // The same failure, with the URL it concerns: the task library logs it once a placement waits for it.
    throw engine::net::HttpException("Model download from " + url + " failed: " + e.what(), e.kind(), e.status());
  }
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(body));

  QRCodeModelPtr model;
  try {
    if (modelImporter) {
      model = co_await modelImporter(bytes);
    } else {
      // Parse on the worker pool, import on the main thread; a failed import releases what it made. A code names
      // any GLB, a prop as well as an avatar, so the VRM extension is optional here.
      auto load = engine::vrm::VRMImporterContext::ParseAndLoadAsync(bytes, std::string(), {},
                                                                     engine::vrm::VrmRequirement::Optional);
      engine::vrm::ParsedAndLoaded loaded = co_await std::move(load);
      model = std::make_shared<QRCodeModel>();
      model->context = std::move(loaded.context);
      model->instance = std::move(loaded.instance);
    }
    if (!model || !model->instance || !model->instance->Root()) {
      if (model) model->Destroy();
      co_return nullptr;
    }
    if (showAfterLoaded) model->instance->ShowMeshes();
  } catch (...) {
    // Bytes that are no model give no model.
    if (model) model->Destroy();
    co_return nullptr;
  }
  co_return model;
}

engine::Task<engine::Ref<engine::Transform>> QRModelLoader::GetModelTransform(std::string id) {
  auto info = trackingQRCodes.find(id);
  if (info == trackingQRCodes.end()) co_return nullptr;
  auto loader = gltfModelLoaders.find(info->second);
  if (loader == gltfModelLoaders.end()) co_return nullptr;
  engine::SharedTask<QRCodeModelPtr> task = loader->second;
  QRCodeModelPtr model = co_await task;
  if (!model || !model->instance) co_return nullptr;
  engine::GameObject* root = model->instance->Root();
  if (!root) co_return nullptr;
  model->instance->ShowMeshes();
  co_return engine::Ref<engine::Transform>(root->transform());
}

namespace {

engine::Task<void> DestroyWhenLoaded(engine::SharedTask<QRCodeModelPtr> task) {
  QRCodeModelPtr model;
  try {
    model = co_await task;
  } catch (...) {
    // A failed download is reported by the placement that waited for it; there is nothing to destroy.
    co_return;
  }
  if (model) model->Destroy();
}

}  // namespace

void QRModelLoader::OnQRCodeRemoved(const std::string& id) {
  auto info = trackingQRCodes.find(id);
  if (info == trackingQRCodes.end()) return;
  ModelLoadingInfoPtr key = info->second;
  auto loader = gltfModelLoaders.find(key);
  if (loader != gltfModelLoaders.end()) {
    // Destroys the model whenever it arrives, at once when it already has; a failed import leaves nothing.
    DestroyWhenLoaded(loader->second).Forget();
    gltfModelLoaders.erase(loader);
  }
  trackingQRCodes.erase(info);
}

}  // namespace quillora
