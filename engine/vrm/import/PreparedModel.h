#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"
#include "engine/vrm/GltfUnpack.h"

namespace engine::vrm::import {

// Engine-ready arrays of one glTF mesh (its primitives as sub-meshes over one vertex list), made on a worker so
// the main thread only moves them into a Mesh.
struct PreparedShape {
  std::string name;
  std::vector<Vector3> dv, dn, dt;
};
struct PreparedMesh {
  std::string name;
  std::vector<Vector3> positions, normals;
  std::vector<Vector4> tangents;
  std::vector<Vector2> uv0, uv1;
  std::vector<Color> colors;
  std::vector<BoneWeight> weights;
  std::vector<std::vector<int>> indices;
  std::vector<MeshTopology> topology;
  std::vector<int> materials;
  std::vector<PreparedShape> shapes;
  bool hasNormals = false;
};
struct PreparedNode {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
};
struct Prepared {
  std::vector<PreparedMesh> meshes;
  std::vector<SkinData> skins;
  std::vector<PreparedNode> nodes;
  std::vector<int> images;  // image indices the materials use, in the order of their textures
};

inline Vector3 V3(const glm::vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace engine::vrm::import
