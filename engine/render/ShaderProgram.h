#pragma once

// Renderer internals: a linked GL program and what the renderer needs to feed it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/GLInternal.h"

namespace engine::detail {

// Fixed attribute locations shared by every program.
enum VertexAttrib : GLuint {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribTangent = 2,
  kAttribUV0 = 3,
  kAttribColor = 4,
  kAttribBoneIndices = 5,
  kAttribBoneWeights = 6,
  kAttribUV1 = 7,
};

// Most blend-shape frames a single draw applies at once.
constexpr int kMaxActiveShapes = 64;

struct UniformSlot {
  int propertyId;  // Shader::PropertyToID of the uniform's name
  GLint location;
  GLenum type;
  GLint size;       // array length
  int textureUnit;  // samplers only, else -1
  float defaultValue[4];
  int defaultTexture;  // 0 white, 1 black, 2 gray, 3 bump
};

struct ShaderProgram {
  GLuint program = 0;
  std::vector<UniformSlot> materialUniforms;  // everything not fed by the renderer itself
  // Renderer-fed uniforms (-1 when the program does not use them).
  GLint objectToWorld = -1, worldToObject = -1, matrixV = -1, matrixP = -1, matrixVP = -1;
  GLint cameraPos = -1, lightDir = -1, lightColor = -1, ambient = -1, invertY = -1, time = -1;
  GLint boneTex = -1, boneUnit = -1;
  GLint shapeTex = -1, shapeUnit = -1, shapeCount = -1, shapeOffsets = -1, shapeWeights = -1, shapeTexWidth = -1,
        shapeVertexCount = -1;
  // What was last applied to this program's uniforms (skipped when unchanged).
  uint64_t cameraStamp = 0;
  uint64_t materialSerial = 0;
  uint64_t materialVersion = 0;
  ~ShaderProgram();
};

// Compiles and links; on failure logs "<what>: <GL message>" and returns 0.
GLuint CompileProgram(const std::string& name, const std::string& vertex, const std::string& fragment);

}  // namespace engine::detail
