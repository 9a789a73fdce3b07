#include "engine/render/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <limits>

namespace engine {

std::optional<DecodedImage> ImageCodec::Decode(std::span<const uint8_t> bytes, int maxDimension) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  int w = 0, h = 0, n = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  // Look at the header first so a hostile size never reaches the allocator.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > maxDimension || h > maxDimension) return std::nullopt;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &n, 0);
  if (!pixels) return std::nullopt;
  DecodedImage img;
  img.width = w;
  img.height = h;
  img.channels = n;
  size_t row = static_cast<size_t>(w) * static_cast<size_t>(n);
  img.pixels.resize(row * static_cast<size_t>(h));
  // stb gives the top row first; textures keep the bottom row first.
  for (int y = 0; y < h; ++y) {
    std::memcpy(img.pixels.data() + row * static_cast<size_t>(y), pixels + row * static_cast<size_t>(h - 1 - y), row);
  }
  stbi_image_free(pixels);
  return img;
}

std::vector<uint8_t> ImageCodec::EncodePNG(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<uint8_t> out;
  if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return out;
  size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
  // Start at the top row and walk backwards with a negative stride.
  const uint8_t* top = pixels + row * static_cast<size_t>(height - 1);
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        auto* p = static_cast<uint8_t*>(data);
        v->insert(v->end(), p, p + size);
      },
      &out, width, height, channels, top, -static_cast<int>(row));
  return out;
}

}  // namespace engine
