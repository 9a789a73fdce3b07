#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// A decoded 8-bit image with rows bottom first (row 0 = the picture's bottom row), as textures hold them.
struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;
};

// PNG and JPEG through stb. Pure CPU and thread-safe: importers decode on worker threads.
class ImageCodec {
 public:
  // Empty on bytes that are no image, or on images past `maxDimension` pixels a side.
  static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes, int maxDimension = 16384);
  // False for a PNG whose chunks claim more bytes than the data holds. stb grows its buffer by a chunk's declared
  // length before reading it, so such a file would make it allocate gigabytes; every decode checks this first.
  static bool ChunksFitInput(std::span<const uint8_t> bytes);
  // PNG of bottom-first rows; empty on bad sizes.
  static std::vector<uint8_t> EncodePNG(const uint8_t* pixels, int width, int height, int channels);
};

}  // namespace engine
