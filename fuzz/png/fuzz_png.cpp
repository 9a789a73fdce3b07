// Image bytes from outside (model textures, downloaded marker pictures) through the decoder and back out, and the
// PNG fast path checked against stb wherever both accept a file.
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/render/ImageCodec.h"
#include "engine/render/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  auto img = engine::ImageCodec::Decode(bytes, 2048);
  if (img && img->width * img->height <= 256 * 256) {
    auto png = engine::ImageCodec::EncodePNG(img->pixels.data(), img->width, img->height, img->channels);
    auto again = engine::ImageCodec::Decode(png, 2048);
    if (!again || again->pixels != img->pixels) __builtin_trap();
  }
  // Palette indices past the palette read stb's uninitialised table, so palette files are left out of the comparison.
  engine::PngPixels fast;
  if (size > 25 && data[25] != 3 && engine::ImageCodec::ChunksFitInput(bytes) &&
      engine::PngDecoder::Decode(bytes, 2048, 4, fast) == engine::PngStatus::Ok) {
    int w = 0, h = 0, n = 0;
    stbi_uc* ref = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (ref) {
      if (w != fast.width || h != fast.height) __builtin_trap();
      const size_t row = static_cast<size_t>(w) * 4;
      for (int y = 0; y < h; ++y)
        if (std::memcmp(ref + static_cast<size_t>(y) * row, fast.pixels.data() + static_cast<size_t>(h - 1 - y) * row,
                        row) != 0)
          __builtin_trap();
      stbi_image_free(ref);
    }
  }
  // The streamed decode gives the same picture wherever both decodes take a file, in blocks that follow one another.
  if (!fast.pixels.empty()) {
    std::vector<uint8_t> streamed;
    int next = 0;
    const auto st = engine::PngDecoder::DecodeRows(
        bytes, 2048,
        [&](int w, int h) {
          if (w != fast.width || h != fast.height) __builtin_trap();
          streamed.assign(fast.pixels.size(), 0);
          return true;
        },
        [&](const uint8_t* rows, int top, int n) {
          if (top != next || n <= 0 || top + n > fast.height) __builtin_trap();
          const size_t row = static_cast<size_t>(fast.width) * 4;
          std::memcpy(streamed.data() + static_cast<size_t>(fast.height - top - n) * row, rows,
                      static_cast<size_t>(n) * row);
          next += n;
        });
    if (st == engine::PngStatus::Ok && (next != fast.height || streamed != fast.pixels)) __builtin_trap();
  }
  return 0;
}
