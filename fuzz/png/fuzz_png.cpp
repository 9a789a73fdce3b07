// Image bytes from outside (model textures, downloaded marker pictures) through the decoder and back out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto img = engine::ImageCodec::Decode(std::span<const uint8_t>(data, size), 2048);
  if (img && img->width * img->height <= 256 * 256) {
    auto png = engine::ImageCodec::EncodePNG(img->pixels.data(), img->width, img->height, img->channels);
    auto again = engine::ImageCodec::Decode(png, 2048);
    if (!again || again->pixels != img->pixels) __builtin_trap();
  }
  return 0;
}
