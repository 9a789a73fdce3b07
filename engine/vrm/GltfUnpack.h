#pragma once

// Typed copies of a document's accessors: plain data that the importer turns into engine meshes on the main
// thread. Everything here is CPU-only and safe on a worker thread.
//
// Axes: data is unpacked in glTF space (right-handed; a VRM 0.x avatar looks toward -Z). ToEngineSpace converts
// to the engine's left-handed space by negating Z, after which the avatar faces +Z with its left at -X.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/vrm/GltfDocument.h"

namespace engine::vrm {

struct MorphTargetData {
  std::string name;
  std::vector<glm::vec3> positions;  // deltas; empty when the target has none
  std::vector<glm::vec3> normals;
  std::vector<glm::vec3> tangents;
};

struct PrimitiveData {
  int mode = 4;  // glTF primitive mode (4 = triangles)
  int material = -1;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> tangents;
  std::vector<glm::vec2> uv0, uv1;
  std::vector<glm::vec4> colors;
  std::vector<glm::u16vec4> joints;
  std::vector<glm::vec4> weights;
  std::vector<uint32_t> indices;  // generated 0..n-1 when the primitive has none
  std::vector<MorphTargetData> targets;
};

struct MeshData {
  std::string name;
  std::vector<std::string> targetNames;  // from the mesh's extras.targetNames; "target{i}" where absent
  std::vector<PrimitiveData> primitives;
};

struct SkinData {
  std::string name;
  std::vector<int> joints;  // node indices
  int skeleton = -1;
  std::vector<glm::mat4> inverseBindMatrices;  // identity where the file has none
};

struct NodeTransform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm order (w, x, y, z)
  glm::vec3 scale{1.0f};
  bool hasMatrix = false;
  glm::mat4 matrix{1.0f};
};

// Components of every element as floats (normalised integers mapped to [0,1] or [-1,1]); sparse values applied.
std::vector<float> ReadAccessorFloats(const GltfDocument& doc, int accessor);
std::vector<uint32_t> ReadAccessorIndices(const GltfDocument& doc, int accessor);

MeshData UnpackMesh(const GltfDocument& doc, int mesh);
SkinData UnpackSkin(const GltfDocument& doc, int skin);
NodeTransform UnpackNodeTransform(const GltfDocument& doc, int node);

// glTF right-handed -> engine left-handed (negate Z); winding reversed so faces stay front-facing.
void ToEngineSpace(MeshData& mesh);
void ToEngineSpace(SkinData& skin);
void ToEngineSpace(NodeTransform& t);

}  // namespace engine::vrm
