#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/Texture2D.h"

namespace engine {

// A camera image on the CPU, acquired from the camera or occlusion manager. Move-only; Dispose (or destruction)
// releases it. Row 0 is the top of the picture, as the sensor delivers it.
class XRCpuImage {
 public:
  enum class Format { Unknown = 0, OneComponent8 = 1, DepthFloat32 = 2, RGBA32 = 3, BGRA32 = 4, RGB24 = 5 };

  // Bit flags: MirrorX mirrors about the X axis (reverses the rows), MirrorY about the Y axis (reverses the columns).
  enum class Transformation : uint32_t { None = 0, MirrorX = 1, MirrorY = 2 };

  struct Plane {
    std::span<const uint8_t> data;
    int rowStride = 0;
    int pixelStride = 0;
  };

  struct ConversionParams {
    RectInt inputRect;
    Vector2Int outputDimensions;
    TextureFormat outputFormat = TextureFormat::RGBA32;
    Transformation transformation = Transformation::None;
    ConversionParams() = default;
    // The whole image at its own size.
    ConversionParams(const XRCpuImage& image, TextureFormat format,
                     Transformation transformation = Transformation::None);
  };

  XRCpuImage() = default;
  // An image over pixels someone keeps alive (`owner`); `data` holds `height` rows of `rowStride` bytes.
  XRCpuImage(std::shared_ptr<const void> owner, std::span<const uint8_t> data, int width, int height, int rowStride,
             Format format, double timestamp);
  XRCpuImage(XRCpuImage&& o) noexcept;
  XRCpuImage& operator=(XRCpuImage&& o) noexcept;
  XRCpuImage(const XRCpuImage&) = delete;
  XRCpuImage& operator=(const XRCpuImage&) = delete;
  ~XRCpuImage() { Dispose(); }

  bool valid() const { return owner_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  Vector2Int dimensions() const { return {width_, height_}; }
  Format format() const { return format_; }
  double timestamp() const { return timestamp_; }
  int planeCount() const { return valid() ? 1 : 0; }
  // Throws std::out_of_range for a plane that does not exist (or a disposed image).
  Plane GetPlane(int index) const;

  static bool FormatSupported(const XRCpuImage& image, TextureFormat format);
  // Bytes Convert writes for these parameters; throws std::invalid_argument when they are unusable.
  size_t GetConvertedDataSize(const ConversionParams& params) const;
  // Writes the converted pixels into the buffer, tightly packed, rows as the transformation orders them.
  // Throws std::logic_error on a disposed image, std::invalid_argument for unusable parameters or a short buffer.
  void Convert(const ConversionParams& params, std::span<uint8_t> destination) const;
  void Convert(const ConversionParams& params, uint8_t* destination, size_t length) const {
    Convert(params, std::span<uint8_t>(destination, length));
  }
  void Dispose();

 private:
  std::shared_ptr<const void> owner_;
  std::span<const uint8_t> data_;
  int width_ = 0, height_ = 0, rowStride_ = 0;
  Format format_ = Format::Unknown;
  double timestamp_ = 0.0;
};

constexpr XRCpuImage::Transformation operator|(XRCpuImage::Transformation a, XRCpuImage::Transformation b) {
  return static_cast<XRCpuImage::Transformation>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(XRCpuImage::Transformation t, XRCpuImage::Transformation f) {
  return (static_cast<uint32_t>(t) & static_cast<uint32_t>(f)) != 0;
}

}  // namespace engine
