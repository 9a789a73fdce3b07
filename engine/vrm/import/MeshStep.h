#pragma once

#include <memory>

#include "engine/tasks/Task.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/PreparedModel.h"

namespace engine::vrm::import {

// The engine arrays of one glTF mesh, on the calling thread.
PreparedMesh PrepareMesh(const GltfDocument& doc, int index);
// PrepareMesh on a worker.
Task<PreparedMesh> PrepareMeshOnWorker(std::shared_ptr<const VrmData> data, int mesh);

}  // namespace engine::vrm::import
