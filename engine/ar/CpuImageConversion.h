#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::ar_detail {

// Pixel layouts the CPU-image conversion reads and writes.
enum class PixelLayout { RGBA32, RGB24, R8, BGRA32 };

int BytesPerPixel(PixelLayout layout);

struct ConversionRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Converts the rectangle `in` of a source image (row 0 = top, `srcStride` bytes a row) into `dst`
// (`outWidth` x `outHeight`, tightly packed). A smaller output samples the nearest source pixel.
// mirrorRows reverses the order of the rows, mirrorColumns the order of the columns.
// The caller has checked sizes and bounds. R8 output is the luma of the colour.
void ConvertPixels(const uint8_t* src, int srcStride, PixelLayout srcLayout, ConversionRect in, uint8_t* dst,
                   int outWidth, int outHeight, PixelLayout dstLayout, bool mirrorRows, bool mirrorColumns);

}  // namespace engine::ar_detail
