#pragma once

#include <memory>

#include "engine/tasks/Task.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/PreparedModel.h"

namespace engine::vrm::import {

// A node's local transform in engine space.
PreparedNode PrepareNode(const GltfDocument& doc, int index);

// Skins and node transforms, on the calling thread; writes only those fields of `prepared`.
void PrepareSkinsAndNodes(const GltfDocument& doc, Prepared& prepared);
// PrepareSkinsAndNodes on a worker.
Task<void> PrepareSkinsAndNodesOnWorker(std::shared_ptr<const VrmData> data, std::shared_ptr<Prepared> prepared);

}  // namespace engine::vrm::import
