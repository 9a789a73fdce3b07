#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::pose {

enum class ImageFormat { SRGB = 1, SRGBA = 2 };

// Pixels handed to the graph: row 0 is the top row of the picture as the graph sees it; rows are widthStep
// bytes apart.
class ImageFrame {
 public:
  ImageFrame() = default;
  ImageFrame(ImageFormat format, int width, int height, int widthStep, std::vector<uint8_t> pixels)
      : format_(format), width_(width), height_(height), widthStep_(widthStep), pixels_(std::move(pixels)) {}

  ImageFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int widthStep() const { return widthStep_; }
  int channels() const { return format_ == ImageFormat::SRGBA ? 4 : 3; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Width, height and stride fit the pixel bytes.
  bool IsConsistent() const;
  // Channel values of pixel (x, y), y counted from the top; the caller keeps inside the frame.
  const uint8_t* PixelAt(int x, int y) const {
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(widthStep_) +
           static_cast<size_t>(x) * static_cast<size_t>(channels());
  }

 private:
  ImageFormat format_ = ImageFormat::SRGBA;
  int width_ = 0;
  int height_ = 0;
  int widthStep_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine::pose
