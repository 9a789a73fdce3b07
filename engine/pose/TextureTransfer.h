#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace engine::pose {

// Scales and converts `source` into `destination` (its size and format stay), bilinear, picture kept upright.
// Both need their CPU copy (the engine keeps one for readable textures); the result is uploaded. Formats: RGB24,
// RGBA32, ARGB32 and R8 in, RGB24 and RGBA32 out. False when either cannot take part.
bool ConvertTexture(const Texture2D& source, Texture2D& destination);

struct ReadbackResult {
  bool hasError = true;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> data;  // the texture's raw rows, bottom row first, tightly packed
};

// Whether this device reads textures back asynchronously (the desktop does; a test can say otherwise).
bool SupportsAsyncGPUReadback();
void SetAsyncGPUReadbackSupported(bool supported);

// Reads a mip level back: the pixels as they are now, delivered at the end of this frame, as a GPU's delayed
// read-back would come. An unreadable texture or a missing level reports an error; a cancelled token cancels.
Task<ReadbackResult> RequestAsyncReadback(std::shared_ptr<Texture2D> texture, int mipIndex = 0,
                                          CancellationToken token = {});

}  // namespace engine::pose
