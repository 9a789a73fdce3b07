#pragma once

// GL declarations for the renderer's own sources; public headers keep GL names as plain integers.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <string_view>

namespace engine::gl {

// What the renderer believes is bound; anything that binds behind its back calls Invalidate.
struct StateCache {
  GLuint program = 0;
  GLuint vao = 0;
  // (program, material) whose textures sit on the units now.
  uint64_t texturesFor = 0;
  const void* texturesProgram = nullptr;
  bool stateValid = false;
  int cull = -1;
  bool frontCW = true;
  bool depthTest = false;
  GLenum depthFunc = 0;
  bool depthMask = true;
  bool blend = false;
  GLenum src = 0, dst = 0;
  bool colorMask = true;
  void Invalidate() {
    program = 0;
    vao = 0;
    texturesFor = 0;
    texturesProgram = nullptr;
    stateValid = false;
  }
};
StateCache& Cache();

// Logs every pending GL error with the place it was noticed; true when there was none.
bool CheckErrors(std::string_view where);

}  // namespace engine::gl
