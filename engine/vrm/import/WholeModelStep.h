#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/vrm/GltfImage.h"
#include "engine/vrm/VRMImporterContext.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/ImageDecodeQueue.h"
#include "engine/vrm/import/PreparedModel.h"

namespace engine::vrm::import {

// Whether a model of this file and these decoded pictures is prepared in one step (ImporterSettings::oneStepBytes).
inline bool IsSmallModel(uint64_t fileBytes, uint64_t decodedImageBytes, const ImporterSettings& settings) {
  return fileBytes + decodedImageBytes <= settings.oneStepBytes;
}

// The same for a parsed model, its buffers taken as its file. False when its pictures are over the budget, so that the
// import refuses it as it refuses a large one.
bool IsSmallModel(const VrmData& data, const ImporterSettings& settings);

struct PreparedWholeModel {
  Prepared prepared;
  std::vector<DecodedImage> images;  // one per prepared.images, each in its texture where the thread could upload it
};

// Everything of a model the workers would prepare, on the calling thread: meshes, skins and nodes, and the used
// pictures, which a helper decodes meanwhile (`images`, when the caller started it; otherwise one is started here).
// Throws VrmFormatException.
PreparedWholeModel PrepareWholeModel(const std::shared_ptr<const VrmData>& data, const ImporterSettings& settings,
                                     std::shared_ptr<ImageDecodeQueue> images = nullptr);

}  // namespace engine::vrm::import
