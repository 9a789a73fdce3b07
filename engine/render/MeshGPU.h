#pragma once

// Renderer internals: the GL side of a Mesh.
#include <cstddef>
#include <vector>

#include "engine/render/GLInternal.h"

namespace engine::detail {

struct MeshGPU {
  GLuint vao = 0;
  GLuint buffers[8] = {};  // by attribute location
  GLuint ebo = 0;
  struct Range {
    GLenum mode;
    GLsizei count;
    size_t byteOffset;
  };
  std::vector<Range> subMeshes;
  bool hasBones = false;
  // Blend-shape deltas: one texel per vertex, positions then normals for every frame.
  GLuint shapeTex = 0;
  int shapeTexWidth = 0;
  std::vector<std::vector<int>> frameOffsets;  // [shape][frame] → first texel
  ~MeshGPU();
};

}  // namespace engine::detail
