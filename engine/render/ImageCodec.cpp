#include "engine/render/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <limits>

#include "engine/render/PngDecoder.h"

namespace engine {

std::optional<DecodedImage> ImageCodec::Decode(std::span<const uint8_t> bytes, int maxDimension) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  int w = 0, h = 0, n = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  // Look at the header and the chunk lengths first so a hostile size never reaches the allocator.
  if (!ChunksFitInput(bytes)) return std::nullopt;
  PngPixels png;
  switch (PngDecoder::Decode(bytes, maxDimension, 0, png)) {
    case PngStatus::Ok: return DecodedImage{png.width, png.height, png.channels, std::move(png.pixels)};
    case PngStatus::Invalid: return std::nullopt;
    case PngStatus::NotHandled: break;
  }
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

bool ImageCodec::ChunksFitInput(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature, 8) != 0) return true;
  size_t at = 8;
  // Every chunk whose length and type are there (the decoder acts on those alone) must have its data there too.
  while (at <= bytes.size() && bytes.size() - at >= 8) {
    const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                            (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
    if (length > bytes.size() - at - 8) return false;
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);  // length, type, data and CRC
  }
  return true;  // a file cut short is stb's to refuse; nothing here overstates its size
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
