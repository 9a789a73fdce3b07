#pragma once

#include <cstdint>
#include <vector>

#include "engine/vrm/GltfImage.h"
#include "engine/vrm/VRMImporterContext.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/PreparedModel.h"

namespace engine::vrm::import {

// A model whose file and decoded pictures come to no more than this is prepared in one worker step rather than
// one per mesh and picture: its steps are so short that handing them between threads costs more than running them
// side by side saves, the more so when other programs keep the cores busy and every woken thread waits for one. What
// such a model frees stays below the trim threshold too, so its steps hand nothing back to the system.
inline constexpr uint64_t kSmallModelBytes = 8u << 20;

inline bool IsSmallModel(uint64_t fileBytes, uint64_t decodedImageBytes) {
  return fileBytes + decodedImageBytes <= kSmallModelBytes;
}

// The same for a parsed model, its buffers taken as its file. False when its pictures are over the budget, so that the
// import refuses it as it refuses a large one.
bool IsSmallModel(const VrmData& data, const ImporterSettings& settings);

struct PreparedWholeModel {
  Prepared prepared;
  std::vector<DecodedImage> images;  // one per prepared.images, each in its texture where the thread could upload it
};

// Everything of a model the workers would prepare, on the calling thread: meshes, skins and nodes, then the used
// pictures one after another. Throws VrmFormatException.
PreparedWholeModel PrepareWholeModel(const VrmData& data, const ImporterSettings& settings);

}  // namespace engine::vrm::import
