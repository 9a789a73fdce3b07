/*
 * Turns encoded PNG or JPEG bytes into RGBA8 pixels or a GPU texture. Both decoding paths pass
 * through CheckImage first, so the pixel decoders only see bytes whose signature, length and
 * header size were accepted. DecodeWhole builds the picture in memory, while DecodeImageToTexture
 * streams the rows of a large PNG into a texture when the thread has a worker context and
 * otherwise uploads what DecodeWhole made. The overloads that take a document check the index,
 * fetch the encoded bytes and name the image for errors.
 */
#include "engine/vrm/GltfImage.h"

#include <cstring>

#include <fmt/format.h>

#include "engine/render/ImageCodec.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"
#include "engine/vrm/GltfDocument.h"
#include "stb_image.h"

namespace engine::vrm {

namespace {

// A picture of at most this many decoded bytes is decoded whole even where it could stream into its texture: the
// strips and their hand-over cost more than the little memory they save.
constexpr uint64_t kStreamAbove = uint64_t{1} << 20;

// The checks every decode makes before a pixel is decoded; true for PNG bytes. `decoded`: the bytes of its pixels.
bool CheckImage(std::span<const uint8_t> bytes, std::string_view what, const ImageLimits& limits,
                uint64_t* decoded = nullptr) {
  static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
  static const uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
  // The length is tested before memcmp, so an input of two bytes is refused as neither format
  // instead of being read past its end.
  const bool png = bytes.size() >= 4 && std::memcmp(bytes.data(), kPng, 4) == 0;
  const bool jpeg = bytes.size() >= 3 && std::memcmp(bytes.data(), kJpeg, 3) == 0;
  if (!png && !jpeg)
    throw VrmFormatException(fmt::format("{}: not a PNG or JPEG image ({} bytes)", what, bytes.size()));
  // stb takes the length as an int; without this test the cast below could turn a large size
  // negative.
  if (bytes.size() > static_cast<size_t>(INT32_MAX))
    throw VrmFormatException(fmt::format("{}: image data too large", what));
  if (!ImageCodec::ChunksFitInput(bytes))
    throw VrmFormatException(fmt::format("{}: a PNG chunk claims more bytes than the image holds", what));
  int w = 0, h = 0, comp = 0;
  const int len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp))
    throw VrmFormatException(fmt::format("{}: cannot read the image header ({})", what, stbi_failure_reason()));
  // The limit is per side, not on the area: at the default 8192 the largest picture takes 8192 *
  // 8192 * 4 = 268,435,456 bytes.
  if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide)
    throw VrmFormatException(
        fmt::format("{}: size {}x{} exceeds the limit of {}x{}", what, w, h, limits.maxSide, limits.maxSide));
  // Widened before multiplying, because a caller may raise maxSide: 32768x32768 gives
  // 4,294,967,296 bytes, which no 32-bit type holds.
  if (decoded) *decoded = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
  return png;
}

}  // namespace

// Reports failure as 0 instead of throwing. It applies neither maxSide nor the signature test, so
// a nonzero size does not promise that the decode accepts the image. A 1024x512 header gives
// 2,097,152.
uint64_t DecodedSizeOf(std::span<const uint8_t> bytes) {
  int w = 0, h = 0, comp = 0;
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) ||
      !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp) || w <= 0 || h <= 0)
    return 0;
  return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
}

namespace {

// The whole picture of checked bytes.
DecodedImage DecodeWhole(std::span<const uint8_t> bytes, std::string_view what, const ImageLimits& limits, bool png) {
  if (png) {
    PngPixels fast;
    std::string why;
    const PngStatus status = PngDecoder::Decode(bytes, limits.maxSide, 4, fast, &why);
    // Only Invalid is final. A status that is neither Invalid nor Ok falls through to stb, which
    // also decodes the JPEGs.
    if (status == PngStatus::Invalid)
      throw VrmFormatException(fmt::format("{}: cannot decode the image ({})", what, why));
    if (status == PngStatus::Ok) {
      DecodedImage out;
      out.width = fast.width;
      out.height = fast.height;
      // Taken without a flip, so PngDecoder has to deliver the bottom row first, the order the stb
      // path below produces by hand.
      out.rgba = std::move(fast.pixels);
      return out;
    }
  }
  int w = 0, h = 0, comp = 0;
  const int len = static_cast<int>(bytes.size());
  // The last argument forces four channels whatever the file holds, so the sizes below use 4 and
  // not comp.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), len, &w, &h, &comp, 4);
  if (!pixels) throw VrmFormatException(fmt::format("{}: cannot decode the image ({})", what, stbi_failure_reason()));
  DecodedImage out;
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  const size_t row = static_cast<size_t>(w) * 4;
  // stb puts the top row first, so the rows are copied in reverse: with h = 3, source row 0 lands
  // in row 2 and source row 2 in row 0.
  for (int y = 0; y < h; ++y)
    std::memcpy(out.rgba.data() + static_cast<size_t>(h - 1 - y) * row, pixels + static_cast<size_t>(y) * row, row);
  stbi_image_free(pixels);
  return out;
}

std::span<const uint8_t> ImageBytesOf(const GltfDocument& doc, int image) {
  if (image < 0 || static_cast<size_t>(image) >= doc.model().images.size())
    throw VrmFormatException(fmt::format("image {} does not exist", image));
  return doc.ImageBytes(image);
}

}  // namespace

DecodedImage DecodeImageBytes(std::span<const uint8_t> bytes, std::string_view what, const ImageLimits& limits) {
  return DecodeWhole(bytes, what, limits, CheckImage(bytes, what, limits));
}

DecodedImage DecodeImageToTexture(std::span<const uint8_t> bytes, std::string_view what, const ImageLimits& limits,
                                  bool mipmaps) {
  uint64_t decoded = 0;
  // The size decides the path below: 512x512 is 1,048,576 bytes, exactly kStreamAbove, and is
  // decoded whole, while 513x512 is 1,050,624 and may stream. The worker context is asked for
  // last, so small pictures and JPEGs skip that call here.
  const bool png = CheckImage(bytes, what, limits, &decoded);
  // Without a worker context the texture is the main thread's to make: decode the whole picture for it.
  if (png && decoded > kStreamAbove && RenderDevice::MakeWorkerContextCurrent()) {
    std::unique_ptr<Texture2D::RowUpload> upload;
    std::string why;
    // The size callback creates the upload and returns false if it got none; the row callback
    // relies on that and uses upload untested.
    const PngStatus status = PngDecoder::DecodeRows(
        bytes, limits.maxSide,
        [&](int w, int h) {
          upload = Texture2D::BeginRowUpload(w, h, mipmaps);
          return upload != nullptr;
        },
        [&](const uint8_t* rows, int, int count) { upload->AddRows(rows, count); }, &why);
    if (status == PngStatus::Invalid)
      throw VrmFormatException(fmt::format("{}: cannot decode the image ({})", what, why));
    // On any other status the partial upload is dropped at the end of this block and the picture
    // is decoded again from the start.
    if (status == PngStatus::Ok) {
      DecodedImage out;
      out.texture = upload->Finish();
      if (!out.texture->valid()) throw VrmFormatException(fmt::format("{}: cannot make its texture", what));
      out.width = out.texture->width();
      out.height = out.texture->height();
      return out;
    }
  }
  DecodedImage img = DecodeWhole(bytes, what, limits, png);
  // Must come before the next statement, which moves the pixels this reads.
  if (mipmaps) img.mips = Texture2D::BuildMipChain(img.rgba, img.width, img.height, TextureFormat::RGBA32);
  auto tex = Texture2D::CreateOnWorkerContext(img.width, img.height, TextureFormat::RGBA32, std::move(img.rgba),
                                              std::move(img.mips));
  if (!tex) return img;  // no worker context: the buffers are untouched, for the main thread
  if (!tex->valid())
    throw VrmFormatException(fmt::format("{}: cannot make a {}x{} texture", what, img.width, img.height));
  img.texture = std::move(tex);
  // A moved-from vector has no guaranteed content, so both are emptied explicitly: a set texture
  // means no pixels.
  img.rgba = {};
  img.mips = {};
  return img;
}

DecodedImage DecodeImage(const GltfDocument& doc, int image, const ImageLimits& limits) {
  return DecodeImageBytes(ImageBytesOf(doc, image), fmt::format("image {}", image), limits);
}

DecodedImage DecodeImageToTexture(const GltfDocument& doc, int image, const ImageLimits& limits, bool mipmaps) {
  return DecodeImageToTexture(ImageBytesOf(doc, image), fmt::format("image {}", image), limits, mipmaps);
}

DecodedImage DecodeTexture(const GltfDocument& doc, int texture, const ImageLimits& limits) {
  if (texture < 0 || static_cast<size_t>(texture) >= doc.model().textures.size())
    throw VrmFormatException(fmt::format("texture {} does not exist", texture));
  // A negative source means the texture names no image; one past the end of the image list is
  // refused later by ImageBytesOf.
  const int source = doc.model().textures[static_cast<size_t>(texture)].source;
  if (source < 0) throw VrmFormatException(fmt::format("texture {} has no image", texture));
  return DecodeImage(doc, source, limits);
}

}  // namespace engine::vrm
