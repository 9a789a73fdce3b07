/*
 * Unpacks glTF skins and nodes into engine-space data. Both lists are filled in glTF index order,
 * so entry i of prepared.nodes or prepared.skins belongs to node or skin i, and later steps index
 * them that way.
 */
#include "engine/vrm/import/NodeStep.h"

#include <fmt/format.h>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/tasks/Awaitables.h"
#include "engine/vrm/VrmFormatException.h"

namespace engine::vrm::import {

PreparedNode PrepareNode(const GltfDocument& doc, int index) {
  NodeTransform t = UnpackNodeTransform(doc, index);
  ToEngineSpace(t);
  PreparedNode n;
  // A node given as a matrix is split only after the conversion, so its parts are already in
  // engine space. Skew and perspective are discarded, because a PreparedNode can hold only
  // position, rotation and scale.
  if (t.hasMatrix) {
    glm::vec3 scale, translation, skew;
    glm::quat rotation;
    glm::vec4 perspective;
    if (!glm::decompose(t.matrix, scale, rotation, translation, skew, perspective))
      throw VrmFormatException(fmt::format("node {}: its matrix cannot be decomposed", index));
    t.translation = translation, t.rotation = rotation, t.scale = scale;
  }
  n.position = V3(t.translation);
  n.rotation = Quaternion::Normalize(Quaternion(t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w));
  n.scale = V3(t.scale);
  return n;
}

void PrepareSkinsAndNodes(const GltfDocument& doc, Prepared& prepared) {
  prepared.skins.reserve(doc.model().skins.size());
  for (size_t i = 0; i < doc.model().skins.size(); ++i) {
    prepared.skins.push_back(UnpackSkin(doc, static_cast<int>(i)));
    ToEngineSpace(prepared.skins.back());
  }
  prepared.nodes.reserve(doc.model().nodes.size());
  for (size_t i = 0; i < doc.model().nodes.size(); ++i) prepared.nodes.push_back(PrepareNode(doc, static_cast<int>(i)));
}

// Both pointers are held by value in the coroutine frame, which keeps the source and the target
// alive while the worker writes.
Task<void> PrepareSkinsAndNodesOnWorker(std::shared_ptr<const VrmData> data, std::shared_ptr<Prepared> prepared) {
  co_await SwitchToThreadPool();
  PrepareSkinsAndNodes(data->document(), *prepared);
}

}  // namespace engine::vrm::import
