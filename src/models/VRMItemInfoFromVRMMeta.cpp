/*
 * Holds a local file's meta and hands out its thumbnail as a task that needs no waiting.
 */
#include "src/models/VRMItemInfoFromVRMMeta.h"

namespace quillora {

VRMItemInfoFromVRMMeta::VRMItemInfoFromVRMMeta(engine::vrm::VRMMetaWithThumbnail meta, bool preInstalled)
    : vrmMeta(std::move(meta)), isPreInstalled(preInstalled) {}

void VRMItemInfoFromVRMMeta::UpdateMeta(engine::vrm::VRMMetaWithThumbnail meta, std::optional<bool> preInstalled) {
  vrmMeta = std::move(meta);
  // VRMImporter's re-read passes no flag, so the value from construction stays.
  if (preInstalled) isPreInstalled = *preInstalled;
}

engine::Task<std::shared_ptr<engine::Texture2D>> VRMItemInfoFromVRMMeta::GetThumbnailTask() {
  co_return vrmMeta.thumbnail;
}

}  // namespace quillora
