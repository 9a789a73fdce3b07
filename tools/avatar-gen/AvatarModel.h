#pragma once

// In-memory avatar the generator builds before writing it as VRM 0.x.
//
// Axes: glTF space (right-handed, Y up, metres). As VRM 0.x models do, the avatar looks toward -Z and its
// left side is at -X. The engine is left-handed with +Z forward; the importer converts by negating Z (positions,
// normals, tangents, morph deltas, node translations; rotations (x,y,z,w) -> (-x,-y,z,w); reversed winding),
// after which the avatar faces +Z with its left at -X.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace avatargen {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 0.0f, -1.0f};
  glm::vec2 uv{0.0f};
  std::array<uint16_t, 4> joints{0, 0, 0, 0};
  glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Primitive {
  int material = 0;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<std::vector<glm::vec3>> morphs;  // [target][vertex] position deltas; empty target = all zero
};

struct MeshPart {
  std::string name;
  std::vector<Primitive> primitives;
  std::vector<std::string> targetNames;
};

struct Bone {
  std::string node;
  int human = -1;  // HumanBodyBones value, -1 for none
  int parent = -1;
  glm::vec3 world{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // world rest rotation (identity for the built-in avatar)
};

struct Image {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row 0 = top, as PNG stores it
};

struct MaterialDef {
  std::string name;
  int image = -1;
  glm::vec4 color{1.0f};
  glm::vec4 shade{0.8f, 0.8f, 0.8f, 1.0f};
  bool doubleSided = false;
};

struct Avatar {
  std::vector<Bone> bones;
  std::vector<MeshPart> meshes;
  std::vector<MaterialDef> materials;
  std::vector<Image> images;
  int thumbnailImage = -1;
  int faceMesh = -1;
  int boneIndex(int human) const {
    for (size_t i = 0; i < bones.size(); ++i)
      if (bones[i].human == human) return static_cast<int>(i);
    return -1;
  }
};

// The expression presets the face carries, in the order of the face mesh's morph targets.
inline const std::array<const char*, 13> kExpressionNames = {
    "Neutral", "A", "I", "U", "E", "O", "Blink", "Joy", "Angry", "Sorrow", "Fun", "Blink_L", "Blink_R"};

// Full avatar; detail scales the tessellation (1 = a few thousand triangles), textureSize the main textures.
Avatar BuildTessaline(float detail, int textureSize, bool textureNoise);
// The full skeleton with one small box for the usage-term variants.
Avatar BuildSimpleBody();

}  // namespace avatargen
