/*
 * Merges the primitives of a glTF mesh into shared vertex arrays, with one index list, topology
 * and material per primitive. PrepareMesh unpacks and converts the mesh, scans which attributes
 * occur at all, then appends primitive by primitive. Where one lacks an attribute that another
 * has, defaults are filled in, so every array in use stays parallel to the positions.
 * PrepareMeshOnWorker wraps this as a coroutine for the thread pool.
 */
#include "engine/vrm/import/MeshStep.h"

#include <fmt/format.h>

#include "engine/tasks/Awaitables.h"
#include "engine/vrm/VrmFormatException.h"
#include "engine/vrm/import/TextureStep.h"

namespace engine::vrm::import {

namespace {

// Triangle strips and fans become lists so every triangle sub-mesh is a plain list (and its winding can be turned).
void ToTriangleList(PrimitiveData& p) {
  if (p.mode != TINYGLTF_MODE_TRIANGLE_STRIP && p.mode != TINYGLTF_MODE_TRIANGLE_FAN) return;
  std::vector<uint32_t> out;
  // Every odd strip triangle swaps its first two corners, since a strip alternates direction:
  // indices 0 1 2 3 become (0,1,2) and (2,1,3). Fewer than three indices give an empty list.
  for (size_t i = 2; i < p.indices.size(); ++i) {
    if (p.mode == TINYGLTF_MODE_TRIANGLE_FAN)
      out.insert(out.end(), {p.indices[0], p.indices[i - 1], p.indices[i]});
    else if (i % 2 == 0)
      out.insert(out.end(), {p.indices[i - 2], p.indices[i - 1], p.indices[i]});
    else
      out.insert(out.end(), {p.indices[i - 1], p.indices[i - 2], p.indices[i]});
  }
  p.indices = std::move(out);
  p.mode = TINYGLTF_MODE_TRIANGLES;
}

MeshTopology TopologyOf(int mode) {
  switch (mode) {
    case TINYGLTF_MODE_POINTS: return MeshTopology::Points;
    case TINYGLTF_MODE_LINE:
    case TINYGLTF_MODE_LINE_LOOP: return MeshTopology::Lines;
    case TINYGLTF_MODE_LINE_STRIP: return MeshTopology::LineStrip;
    default: return MeshTopology::Triangles;
  }
}

}  // namespace

PreparedMesh PrepareMesh(const GltfDocument& doc, int index) {
  MeshData md = UnpackMesh(doc, index);
  for (auto& p : md.primitives) ToTriangleList(p);
  ToEngineSpace(md);
  PreparedMesh pm;
  // An unnamed mesh is called after its index, such as "mesh3".
  pm.name = md.name.empty() ? fmt::format("mesh{}", index) : md.name;
  size_t total = 0;
  bool anyNormals = false, anyTangents = false, anyUv1 = false, anyColors = false, anySkin = false;
  for (const auto& p : md.primitives) {
    total += p.positions.size();
    anyNormals |= !p.normals.empty();
    anyTangents |= !p.tangents.empty();
    anyUv1 |= !p.uv1.empty();
    anyColors |= !p.colors.empty();
    anySkin |= !p.joints.empty() && !p.weights.empty();
  }
  // Indices are stored as int further down, so a larger vertex count would overflow them.
  if (total > static_cast<size_t>(INT32_MAX))
    throw VrmFormatException(fmt::format("mesh {}: too many vertices", index));
  pm.positions.reserve(total);
  pm.uv0.reserve(total);
  if (anyNormals) pm.normals.reserve(total);
  if (anyTangents) pm.tangents.reserve(total);
  if (anyUv1) pm.uv1.reserve(total);
  if (anyColors) pm.colors.reserve(total);
  if (anySkin) pm.weights.reserve(total);
  const size_t targetCount = md.targetNames.size();
  pm.shapes.resize(targetCount);
  for (size_t t = 0; t < targetCount; ++t) pm.shapes[t].name = md.targetNames[t];
  // These flags cover the whole mesh: once any target has normals, every shape gets a full dn
  // array, and likewise dt for tangents.
  bool shapeNormals = false, shapeTangents = false;
  for (const auto& p : md.primitives)
    for (const auto& t : p.targets) shapeNormals |= !t.normals.empty(), shapeTangents |= !t.tangents.empty();
  for (auto& shape : pm.shapes) {
    shape.dv.reserve(total);
    if (shapeNormals) shape.dn.reserve(total);
    if (shapeTangents) shape.dt.reserve(total);
  }

  for (const auto& p : md.primitives) {
    // base must be taken before this primitive's positions are appended, as it is the number of
    // vertices already merged.
    const size_t base = pm.positions.size(), n = p.positions.size();
    for (const auto& v : p.positions) pm.positions.push_back(V3(v));
    // An attribute whose count differs from the primitive's vertex count is treated as absent: n
    // default values replace it, so later primitives still begin at the right element.
    auto fill = [n](auto& out, const auto& in, auto convert, auto zero) {
      if (in.size() == n)
        for (const auto& v : in) out.push_back(convert(v));
      else
        out.insert(out.end(), n, zero);
    };
    // glTF's v runs down the picture; textures here start at the bottom row.
    fill(
        pm.uv0, p.uv0, [](const glm::vec2& v) { return Vector2(v.x, 1.0f - v.y); }, Vector2());
    if (anyUv1)
      fill(
          pm.uv1, p.uv1, [](const glm::vec2& v) { return Vector2(v.x, 1.0f - v.y); }, Vector2());
    if (anyNormals) fill(pm.normals, p.normals, V3, Vector3());
    if (anyTangents)
      fill(
          pm.tangents, p.tangents, [](const glm::vec4& v) { return Vector4(v.x, v.y, v.z, v.w); }, Vector4(1, 0, 0, 1));
    if (anyColors)
      fill(
          pm.colors, p.colors, [](const glm::vec4& v) { return Color(v.x, v.y, v.z, v.w); }, Color(1, 1, 1, 1));
    if (anySkin) {
      // Joints and weights are used only when both match the vertex count; otherwise each vertex
      // gets a default BoneWeight.
      const bool has = p.joints.size() == n && p.weights.size() == n;
      for (size_t i = 0; i < n; ++i) {
        BoneWeight w;
        if (has) {
          w.boneIndex0 = p.joints[i].x, w.boneIndex1 = p.joints[i].y, w.boneIndex2 = p.joints[i].z,
          w.boneIndex3 = p.joints[i].w;
          w.weight0 = p.weights[i].x, w.weight1 = p.weights[i].y, w.weight2 = p.weights[i].z,
          w.weight3 = p.weights[i].w;
        }
        pm.weights.push_back(w);
      }
    }
    for (size_t t = 0; t < targetCount; ++t) {
      auto& s = pm.shapes[t];
      // A primitive may have fewer targets than the mesh has names. The null makes add write n
      // zero offsets, so the shape leaves those vertices where they are.
      const MorphTargetData* m = t < p.targets.size() ? &p.targets[t] : nullptr;
      auto add = [n](std::vector<Vector3>& out, const std::vector<glm::vec3>* in) {
        if (in && in->size() == n)
          for (const auto& v : *in) out.push_back(V3(v));
        else
          out.insert(out.end(), n, Vector3());
      };
      add(s.dv, m ? &m->positions : nullptr);
      if (shapeNormals) add(s.dn, m ? &m->normals : nullptr);
      if (shapeTangents) add(s.dt, m ? &m->tangents : nullptr);
    }
    std::vector<int> idx(p.indices.size());
    // Indices count from the primitive's own first vertex and are shifted into the merged arrays:
    // after a primitive of 100 vertices, index 5 becomes 105.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(base + p.indices[i]);
    // indices, topology and materials grow together, so one position in all three describes the
    // same sub-mesh.
    pm.indices.push_back(std::move(idx));
    pm.topology.push_back(TopologyOf(p.mode));
    pm.materials.push_back(p.material);
  }
  pm.hasNormals = anyNormals;
  return pm;
}

// The pointer is taken by value so that the coroutine's frame owns a share of the document while
// it is suspended; a reference could dangle.
Task<PreparedMesh> PrepareMeshOnWorker(std::shared_ptr<const VrmData> data, int mesh) {
  co_await SwitchToThreadPool();
  // The unpacked MeshData is local to PrepareMesh and already destroyed when it returns, so its
  // memory can be given back next.
  PreparedMesh prepared = PrepareMesh(data->document(), mesh);
  // About what its vertex arrays and morph targets took while they were read.
  ReturnFreedMemory(prepared.positions.size() * (64 + 24 * prepared.shapes.size()));
  co_return prepared;
}

}  // namespace engine::vrm::import
