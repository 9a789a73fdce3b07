/*
 * Wraps camera pixels kept alive by a shared owner and converts them into buffers supplied by the
 * caller. The constructor checks that the pixels cover the stated size, and the later steps build
 * on that. Convert first calls GetConvertedDataSize, which rejects a disposed image, a bad
 * rectangle or size and an unsupported format, and only then passes the layouts to ConvertPixels.
 * Moving from an image or disposing it drops the owner, after which valid() is false.
 */
#include "engine/ar/XRCpuImage.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/ar/CpuImageConversion.h"

namespace engine {
namespace {

using ar_detail::PixelLayout;

// Depth and unknown formats give false and leave `out` as it was; depth is handled separately by
// the callers.
bool SourceLayout(XRCpuImage::Format f, PixelLayout& out) {
  switch (f) {
    case XRCpuImage::Format::RGBA32: out = PixelLayout::RGBA32; return true;
    case XRCpuImage::Format::BGRA32: out = PixelLayout::BGRA32; return true;
    case XRCpuImage::Format::RGB24: out = PixelLayout::RGB24; return true;
    case XRCpuImage::Format::OneComponent8: out = PixelLayout::R8; return true;
    default: return false;
  }
}

// RFloat is missing on purpose here: it is accepted only for depth images, which FormatSupported
// tests first.
bool DestLayout(TextureFormat f, PixelLayout& out) {
  switch (f) {
    case TextureFormat::RGBA32: out = PixelLayout::RGBA32; return true;
    case TextureFormat::RGB24: out = PixelLayout::RGB24; return true;
    case TextureFormat::R8: out = PixelLayout::R8; return true;
    default: return false;
  }
}

// The default covers RGBA32, BGRA32 and the 4-byte depth float.
int SourceBytes(XRCpuImage::Format f) {
  switch (f) {
    case XRCpuImage::Format::OneComponent8: return 1;
    case XRCpuImage::Format::RGB24: return 3;
    case XRCpuImage::Format::Unknown: return 0;
    default: return 4;
  }
}

}  // namespace

XRCpuImage::ConversionParams::ConversionParams(const XRCpuImage& image, TextureFormat format, Transformation t)
    : inputRect{0, 0, image.width(), image.height()},
      outputDimensions{image.width(), image.height()},
      outputFormat(format),
      transformation(t) {}

XRCpuImage::XRCpuImage(std::shared_ptr<const void> owner, std::span<const uint8_t> data, int width, int height,
                       int rowStride, Format format, double timestamp)
    : owner_(std::move(owner)),
      data_(data),
      width_(width),
      height_(height),
      rowStride_(rowStride),
      format_(format),
      timestamp_(timestamp) {
  // The last row needs only its pixels, not the full stride. An RGB24 image of 100 x 2 with a
  // stride of 320 needs 320 + 300 = 620 bytes.
  if (width <= 0 || height <= 0 || rowStride < width * SourceBytes(format) ||
      data.size() < static_cast<size_t>(rowStride) * static_cast<size_t>(height - 1) +
                        static_cast<size_t>(width) * SourceBytes(format)) {
    throw std::invalid_argument("XRCpuImage: the pixel data does not fit the size");
  }
}

XRCpuImage::XRCpuImage(XRCpuImage&& o) noexcept
    : owner_(std::move(o.owner_)),
      data_(o.data_),
      width_(o.width_),
      height_(o.height_),
      rowStride_(o.rowStride_),
      format_(o.format_),
      timestamp_(o.timestamp_) {
  // The span and the numbers are copied by a move, not cleared. Without this the source would
  // still describe pixels it no longer holds on to.
  o.Dispose();
}

XRCpuImage& XRCpuImage::operator=(XRCpuImage&& o) noexcept {
  // Without this test a self-move would end in Dispose and empty the image.
  if (this != &o) {
    owner_ = std::move(o.owner_);
    data_ = o.data_;
    width_ = o.width_;
    height_ = o.height_;
    rowStride_ = o.rowStride_;
    format_ = o.format_;
    timestamp_ = o.timestamp_;
    o.Dispose();
  }
  return *this;
}

// Can be called repeatedly. Only this image's share of the owner is dropped, so the pixels live on
// while someone else holds one. The timestamp stays readable.
void XRCpuImage::Dispose() {
  owner_.reset();
  data_ = {};
  width_ = height_ = rowStride_ = 0;
  format_ = Format::Unknown;
}

// The plane is a view that does not hold the owner: its data may be used only while the image, or
// another holder, keeps the pixels alive.
XRCpuImage::Plane XRCpuImage::GetPlane(int index) const {
  if (!valid() || index != 0) throw std::out_of_range("XRCpuImage: no plane " + std::to_string(index));
  return {data_, rowStride_, SourceBytes(format_)};
}

bool XRCpuImage::FormatSupported(const XRCpuImage& image, TextureFormat format) {
  PixelLayout s = PixelLayout::RGBA32, d = PixelLayout::RGBA32;
  // Decided before the layout lookup, which does not know depth. Depth converts only to RFloat,
  // and colour never does.
  if (image.format() == Format::DepthFloat32) return format == TextureFormat::RFloat;
  return SourceLayout(image.format(), s) && DestLayout(format, d);
}

size_t XRCpuImage::GetConvertedDataSize(const ConversionParams& p) const {
  if (!valid()) throw std::logic_error("XRCpuImage: the image was disposed");
  const RectInt& r = p.inputRect;
  // Subtracting on the right avoids the overflow that r.x + r.width could cause. In an image 640
  // wide, a rectangle 600 wide may start at 40 at most.
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x > width_ - r.width || r.y > height_ - r.height)
    throw std::invalid_argument("XRCpuImage: the input rectangle is not inside the image");
  // Conversion can shrink or keep the size, never enlarge it; each axis is checked by itself.
  if (p.outputDimensions.x <= 0 || p.outputDimensions.y <= 0 || p.outputDimensions.x > r.width ||
      p.outputDimensions.y > r.height)
    throw std::invalid_argument("XRCpuImage: the output size must be positive and at most the input rectangle's");
  if (!FormatSupported(*this, p.outputFormat)) throw std::invalid_argument("XRCpuImage: unsupported output format");
  PixelLayout d = PixelLayout::RGBA32;
  DestLayout(p.outputFormat, d);
  // Rows are packed without padding, so 320 x 240 in RGB24 takes 230400 bytes. RFloat has no
  // PixelLayout and gets its 4 bytes here.
  return static_cast<size_t>(p.outputDimensions.x) * static_cast<size_t>(p.outputDimensions.y) *
         static_cast<size_t>(p.outputFormat == TextureFormat::RFloat ? 4 : ar_detail::BytesPerPixel(d));
}

void XRCpuImage::Convert(const ConversionParams& p, std::span<uint8_t> dst) const {
  // Parameters and buffer are checked before the first write, so a call that throws leaves the
  // destination untouched.
  size_t need = GetConvertedDataSize(p);
  if (dst.size() < need) throw std::invalid_argument("XRCpuImage: the destination buffer is too small");
  const bool mirrorRows = HasFlag(p.transformation, Transformation::MirrorX);
  const bool mirrorColumns = HasFlag(p.transformation, Transformation::MirrorY);
  ar_detail::ConversionRect in{p.inputRect.x, p.inputRect.y, p.inputRect.width, p.inputRect.height};
  // This works because the converter picks whole pixels and does not blend: the four bytes of each
  // float are copied unchanged and in order, even when shrinking or mirroring.
  if (format_ == Format::DepthFloat32) {
    // Depth keeps its floats: 4-byte pixels move as RGBA words do.
    ar_detail::ConvertPixels(data_.data(), rowStride_, PixelLayout::RGBA32, in, dst.data(), p.outputDimensions.x,
                             p.outputDimensions.y, PixelLayout::RGBA32, mirrorRows, mirrorColumns);
    return;
  }
  PixelLayout s = PixelLayout::RGBA32, d = PixelLayout::RGBA32;
  // The results can be ignored, since GetConvertedDataSize has already thrown for a format that
  // either lookup would refuse.
  SourceLayout(format_, s);
  DestLayout(p.outputFormat, d);
  ar_detail::ConvertPixels(data_.data(), rowStride_, s, in, dst.data(), p.outputDimensions.x, p.outputDimensions.y, d,
                           mirrorRows, mirrorColumns);
}

}  // namespace engine
