#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A fast path for the PNGs models and markers carry (8 bits a sample, not interlaced): one whole-buffer inflate with
// libdeflate and the row filters undone in place, written bottom row first. stb's streaming inflate takes about four
// times as long, and a model's textures are most of its load time. Other PNGs are left to the general decoder.
struct PngPixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;  // rows bottom first
};

enum class PngStatus {
  Ok,
  NotHandled,  // no PNG, or one of a kind this path leaves alone (16-bit, sub-byte, interlaced, colour-key alpha)
  Invalid,     // not a PNG this or any decoder should show; `error` says why
};

class PngDecoder {
 public:
  // Rows as they come out of the file: `count` RGBA rows, held bottom row first (as the engine keeps textures), that
  // continue the picture downward from the rows before them; `top` is the picture row (from the top) of the highest.
  using RowsSink = std::function<void(const uint8_t* rows, int top, int count)>;
  // The same images as Decode, streamed: `header` learns the size before any row is given (false stops the
  // decode: NotHandled), then `rows` gets the picture in blocks of a few hundred kilobytes, so no whole image is
  // held; both are called on the calling thread. A file that turns out broken after some rows were given is Invalid:
  // drop what those rows built.
  static PngStatus DecodeRows(std::span<const uint8_t> bytes, int maxSide,
                              const std::function<bool(int width, int height)>& header, const RowsSink& rows,
                              std::string* error = nullptr);
  // `channels` 0 keeps the file's own (grey 1, grey+alpha 2, RGB 3, RGBA 4; a palette gives 3, or 4 with alpha),
  // 4 expands to RGBA. Sides past `maxSide` are refused before anything is allocated.
  static PngStatus Decode(std::span<const uint8_t> bytes, int maxSide, int channels, PngPixels& out,
                          std::string* error = nullptr);
};

}  // namespace engine
