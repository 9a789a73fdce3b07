/*
 * Builds altered copies of grey pictures and encoder options for the reader and writer tests. The
 * raster helpers leave their input untouched and index pixels as y * width + x with no padding
 * between rows, so they can be chained on what Render returns. The option helpers fill in the
 * named settings and keep the defaults for the rest.
 */
#pragma once

#include <cstdint>
#include <vector>

#include <optional>

#include "engine/qr/QrTypes.h"
#include "engine/qr/QrWriter.h"

// Raster helpers for the QR tests: mirrored, turned and colour copies of a grey picture (row 0 the top).
namespace qrtest {

// Starting from a copy keeps the size and the row order flag. A row a b c d becomes d c b a, and
// mirroring twice gives the input back.
inline engine::qr::QrGreyImage MirrorX(const engine::qr::QrGreyImage& in) {
  engine::qr::QrGreyImage out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      out.pixels[static_cast<size_t>(y * in.width + x)] =
          in.pixels[static_cast<size_t>(y * in.width + (in.width - 1 - x))];
  return out;
}

// Quarter turn clockwise: pixel (x, y) goes to (h - 1 - y, x).
inline engine::qr::QrGreyImage TurnClockwise(const engine::qr::QrGreyImage& in) {
  // Width and height change places. In a picture 3 wide and 2 high, pixel (2, 0) goes to (1, 2),
  // which is index 2 * 2 + 1 = 5 of the new one.
  engine::qr::QrGreyImage out;
  out.width = in.height;
  out.height = in.width;
  out.pixels.assign(in.pixels.size(), 0);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      out.pixels[static_cast<size_t>(x * out.width + (in.height - 1 - y))] =
          in.pixels[static_cast<size_t>(y * in.width + x)];
  return out;
}

// A larger light canvas with the picture pasted at (ox, oy).
inline engine::qr::QrGreyImage Pad(const engine::qr::QrGreyImage& in, int w, int h, int ox, int oy,
                                   uint8_t background = 200) {
  // Nothing is clipped: the caller must pass a canvas with w at least ox + in.width and h at least
  // oy + in.height, and offsets that are not negative.
  engine::qr::QrGreyImage out;
  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<size_t>(w * h), background);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      out.pixels[static_cast<size_t>((y + oy) * w + x + ox)] = in.pixels[static_cast<size_t>(y * in.width + x)];
  return out;
}

// The fourth channel is a constant opaque 255, not the grey value: grey 7 gives 7 7 7 255 with
// four channels.
inline std::vector<uint8_t> ToColour(const engine::qr::QrGreyImage& in, int channels) {
  std::vector<uint8_t> out;
  out.reserve(in.pixels.size() * static_cast<size_t>(channels));
  for (uint8_t g : in.pixels)
    for (int c = 0; c < channels; ++c) out.push_back(c == 3 ? 255 : g);
  return out;
}

}  // namespace qrtest

namespace qrtest {

// An empty level leaves the level to the encoder, as a version of 0 or a mask outside 0 to 7 does
// for those.
inline engine::qr::QrEncodeOptions Options(int version, std::optional<engine::qr::ErrorCorrectionLevel> level,
                                           int mask) {
  engine::qr::QrEncodeOptions o;
  o.version = version;
  o.level = level;
  o.mask = mask;
  return o;
}
inline engine::qr::QrEncodeOptions Eci(uint32_t eci) {
  engine::qr::QrEncodeOptions o;
  o.eci = eci;
  return o;
}
inline engine::qr::QrEncodeOptions Mode(engine::qr::SegmentMode mode) {
  engine::qr::QrEncodeOptions o;
  o.mode = mode;
  return o;
}

}  // namespace qrtest
