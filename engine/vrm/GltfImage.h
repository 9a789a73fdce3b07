#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace engine {
class Texture2D;
}

namespace engine::vrm {

class GltfDocument;

struct ImageLimits {
  int maxSide = 8192;
};

// RGBA8 pixels, row 0 = the picture's bottom row (the engine's texture order).
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::vector<std::vector<uint8_t>> mips;  // levels 1.. of the mip chain when the importer built it (else empty)
  std::shared_ptr<Texture2D> texture;  // already on the GPU when a worker could upload it (the pixels are gone then)
};

// Decodes PNG or JPEG bytes. The size is checked from the header before any pixel is decoded.
// what names the image in errors ("image 3"). Throws VrmFormatException. Thread-safe.
DecodedImage DecodeImageBytes(std::span<const uint8_t> bytes, std::string_view what, const ImageLimits& limits = {});

// For a worker thread: the image as a texture, decoded straight into it through the worker's GL context (for a PNG of
// more than 512x512 a strip of rows at a time, its mip chain averaged on the way when `mipmaps`, so the picture is
// never whole on the CPU). Where the thread has no worker context, or for images the streaming decoder leaves alone, as
// DecodeImageBytes with the mip chain built (`texture` then set only if the worker could upload it). Throws
// VrmFormatException.
DecodedImage DecodeImageToTexture(std::span<const uint8_t> bytes, std::string_view what, const ImageLimits& limits,
                                  bool mipmaps);

// The bytes of RGBA pixels the image decodes to (its first level), read from its header alone; 0 when the header
// cannot be read (the decode then refuses the image).
uint64_t DecodedSizeOf(std::span<const uint8_t> bytes);

// Decodes image index of the document; for a worker thread.
DecodedImage DecodeImage(const GltfDocument& doc, int image, const ImageLimits& limits = {});
// The same as DecodeImageToTexture above, for image index of the document.
DecodedImage DecodeImageToTexture(const GltfDocument& doc, int image, const ImageLimits& limits, bool mipmaps);
// The image of a texture, or an error when the texture has none.
DecodedImage DecodeTexture(const GltfDocument& doc, int texture, const ImageLimits& limits = {});

}  // namespace engine::vrm
