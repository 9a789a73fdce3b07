/*
 * Builds the object hierarchy from the glTF nodes, then hangs meshes and renderers on it. objects_
 * maps a node index to its object and is what NodeTransform answers from, so BuildNodes must
 * finish before joints, root bones or humanoid bones are looked up. Engine meshes are made on
 * first use from the prepared arrays, which are moved out, and are shared by the nodes that show
 * them.
 */
#include "engine/vrm/import/SceneBuilder.h"

#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/vrm/VrmFormatException.h"

namespace engine::vrm::import {

void SceneBuilder::BuildNodes() {
  // The root is named after the source file without folder and extension, so "models/a.vrm" gives
  // "a". This fallback serves data with no source name.
  const char* unnamed = data_.hasVrm() ? "VRM" : "glTF";
  std::string rootName =
      data_.sourceName().empty() ? std::string(unnamed) : std::filesystem::path(data_.sourceName()).stem().string();
  root_ = GameObject::Create(rootName);
  const size_t n = model_.nodes.size();
  // Null marks a node with no object yet; the cycle test at the end relies on it.
  objects_.assign(n, nullptr);
  std::vector<int> parent(n, -1);
  // Records each node's parent and rejects bad links before any node object is made. With at most
  // one parent per node, the walk below meets a node at most once and must end.
  for (size_t i = 0; i < n; ++i)
    for (int c : model_.nodes[i].children) {
      if (c < 0 || static_cast<size_t>(c) >= n)
        throw VrmFormatException(fmt::format("node {}: child {} does not exist", i, c));
      if (parent[static_cast<size_t>(c)] >= 0) throw VrmFormatException(fmt::format("node {} has two parents", c));
      parent[static_cast<size_t>(c)] = static_cast<int>(i);
    }
  std::unordered_map<std::string, int> used;
  std::vector<std::pair<int, Transform*>> stack;
  // Parentless nodes are pushed last to first, so the stack hands them out in ascending order.
  for (size_t i = n; i-- > 0;)
    if (parent[i] < 0) stack.emplace_back(static_cast<int>(i), root_->transform());
  while (!stack.empty()) {
    auto [node, under] = stack.back();
    stack.pop_back();
    const auto& gn = model_.nodes[static_cast<size_t>(node)];
    std::string name = gn.name.empty() ? fmt::format("node{}", node) : gn.name;
    // The count is kept under the original name: a first "Arm" keeps its name, the second becomes
    // "Arm__1" and the third "Arm__2".
    if (int& count = used[name]; count++ > 0) name = fmt::format("{}__{}", name, count - 1);  // paths stay unique
    GameObject* go = GameObject::Create(name, under);
    const PreparedNode& p = prep_.nodes[static_cast<size_t>(node)];
    go->transform()->setLocalPosition(p.position);
    go->transform()->setLocalRotation(p.rotation);
    go->transform()->setLocalScale(p.scale);
    objects_[static_cast<size_t>(node)] = go;
    // Pushing children in reverse creates them in glTF order, each after its parent, whose
    // transform it needs.
    for (auto it = gn.children.rbegin(); it != gn.children.rend(); ++it) stack.emplace_back(*it, go->transform());
  }
  // Nodes in a cycle all have a parent, so none of them was a starting point. With 0 and 1 as each
  // other's child, neither is reached and both entries are still null.
  for (size_t i = 0; i < n; ++i)
    if (!objects_[i]) throw VrmFormatException(fmt::format("node {} is part of a cycle", i));
}

// Gives null for -1 and for indices out of range, so optional glTF references can be passed in
// unchecked.
Transform* SceneBuilder::NodeTransform(int node) const {
  return node >= 0 && static_cast<size_t>(node) < objects_.size() ? objects_[static_cast<size_t>(node)]->transform()
                                                                  : nullptr;
}

// The prepared arrays are moved into the mesh, so they can be used only once. Later calls for the
// same index must be answered from meshByIndex_.
std::shared_ptr<Mesh> SceneBuilder::MeshOf(int index) {
  auto it = meshByIndex_.find(index);
  if (it != meshByIndex_.end()) return it->second;
  PreparedMesh& pm = prep_.meshes[static_cast<size_t>(index)];
  auto mesh = Mesh::Create(pm.name);
  mesh->SetVertices(std::move(pm.positions));
  if (!pm.normals.empty()) mesh->SetNormals(std::move(pm.normals));
  if (!pm.tangents.empty()) mesh->SetTangents(std::move(pm.tangents));
  mesh->SetUVs(0, std::move(pm.uv0));
  if (!pm.uv1.empty()) mesh->SetUVs(1, std::move(pm.uv1));
  if (!pm.colors.empty()) mesh->SetColors(std::move(pm.colors));
  if (!pm.weights.empty()) mesh->SetBoneWeights(std::move(pm.weights));
  // The sub-mesh count is set before the loop assigns indices to each slot. Sub-mesh s keeps the
  // position of its primitive, which is also the order of the material list.
  mesh->setSubMeshCount(static_cast<int>(pm.indices.size()));
  for (size_t s = 0; s < pm.indices.size(); ++s)
    mesh->SetIndices(std::move(pm.indices[s]), pm.topology[s], static_cast<int>(s));
  // Normals are derived from the triangles, so this has to wait until positions and indices are in
  // place.
  if (!pm.hasNormals) mesh->RecalculateNormals();
  // Each morph target becomes a blend shape with a single frame at weight 100. One that the mesh
  // refuses ends the import.
  for (auto& shape : pm.shapes)
    if (!mesh->AddBlendShapeFrame(shape.name, 100.0f, std::move(shape.dv), std::move(shape.dn), std::move(shape.dt)))
      throw VrmFormatException(fmt::format("mesh {}: morph target \"{}\" does not fit the mesh", index, shape.name));
  meshByIndex_[index] = mesh;
  meshes_.push_back(mesh);
  return mesh;
}

void SceneBuilder::BuildMeshes() {
  for (size_t i = 0; i < model_.nodes.size(); ++i) {
    const auto& gn = model_.nodes[i];
    if (gn.mesh < 0) continue;
    const PreparedMesh& pm = prep_.meshes[static_cast<size_t>(gn.mesh)];
    const bool skinned = gn.skin >= 0 && !pm.weights.empty();
    const bool morphs = !pm.shapes.empty();
    auto materials = MaterialsOf(pm);
    auto mesh = MeshOf(gn.mesh);
    GameObject* go = objects_[i];
    if (skinned || morphs) {
      std::vector<Ref<Transform>> bones;
      Transform* rootBone = go->transform();
      if (skinned) {
        const SkinData& skin = prep_.skins[static_cast<size_t>(gn.skin)];
        std::vector<Matrix4x4> bind(skin.inverseBindMatrices.size());
        // The sixteen floats are copied as they lie in memory, column after column in glm, so
        // Matrix4x4 must use the same layout.
        for (size_t j = 0; j < bind.size(); ++j)
          std::memcpy(bind[j].data(), &skin.inverseBindMatrices[j][0][0], sizeof(float) * 16);
        if (mesh->bindposes().empty()) mesh->SetBindposes(std::move(bind));
        // Joint order is kept, so bone j goes with inverse bind matrix j and with the joint
        // numbers in the vertex weights.
        for (int j : skin.joints) bones.emplace_back(NodeTransform(j));
        const int hips = vrm_.humanoid.NodeOf(HumanBodyBones::Hips);
        // The root bone is the skin's skeleton node if given, then the humanoid's hips, then the
        // first joint, and for a skin without joints the node itself.
        rootBone = NodeTransform(skin.skeleton >= 0    ? skin.skeleton
                                 : hips >= 0           ? hips
                                 : skin.joints.empty() ? static_cast<int>(i)
                                                       : skin.joints[0]);
      }
      auto* r = go->AddComponentWith<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
        // Renderers start disabled, so the model stays hidden until they are switched on.
        s.setEnabled(false);
        s.setSharedMesh(mesh);
        s.setBones(std::move(bones));
        s.setRootBone(rootBone);
        s.setSharedMaterials(materials);
      });
      // Only the first node showing a mesh is recorded; BuildVrmComponents binds that mesh's blend
      // shapes to this renderer.
      if (firstRenderer_.find(gn.mesh) == firstRenderer_.end()) firstRenderer_[gn.mesh] = r;
    } else {
      go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
      go->AddComponentWith<MeshRenderer>([&](MeshRenderer& r) {
        r.setEnabled(false);
        r.setSharedMaterials(materials);
      });
    }
  }
}

}  // namespace engine::vrm::import
