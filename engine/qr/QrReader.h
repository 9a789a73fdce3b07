#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/qr/QrTypes.h"

namespace engine::qr {

// One QR symbol found and decoded in a raster. Points are in the raster's pixel coordinates (x the column, y the
// row from the first row handed over; pixel i spans [i, i + 1)).
struct QrSymbol {
  std::string text;             // UTF-8
  std::vector<uint8_t> bytes;   // the data as stored, before any character-set conversion
  std::optional<uint32_t> eci;  // the ECI designator the data stream starts with, when it has one
  int version = 0;
  ErrorCorrectionLevel level = ErrorCorrectionLevel::L;
  int mask = 0;
  std::vector<SegmentMode> modes;  // every mode indicator of the data stream, ending with the terminator
  // The raster shows the symbol's mirror image.
  bool readThroughMirrorImage = false;
  // The reader's mirrored flag: true when the symbol was read directly in the raster as handed over, false when
  // its mirror image had to be read. (A camera texture with rows bottom first shows a front-facing print
  // mirrored, so such a print reads false.)
  bool isMirrored = false;
  // Finder-pattern centres by the symbol's own layout, whatever its turn or handedness in the raster.
  Vector2 finderBottomLeft, finderTopLeft, finderTopRight;
  std::vector<Vector2> alignmentCentres;
  // The alignment pattern nearest the bottom-right corner; none for version 1.
  std::optional<Vector2> alignmentUsed;
  // Corners of the module grid as the detector reported them.
  std::array<Vector2, 4> corners{};
  // When it was decoded, in 100-nanosecond ticks of the system clock since 1970.
  int64_t timestamp = 0;

  // Bottom-left, top-left and top-right finder centres, then the alignment centre used when there is one.
  std::vector<Vector2> Points() const;
};

// Finds and decodes every QR symbol of a raster: zxing-cpp detects and decodes, the symbol inspector adds the
// encoding facts zxing does not report. Stateless; safe on any thread. No rotation or inversion retries, and one
// zxing pass: a symbol that appears mirrored in the picture (rows bottom first taken into account) is read only as
// well as zxing reads mirror images (1.4 misses those with an odd mask).
class QrReader {
 public:
  // Symbols in the detector's order. A symbol that decodes but whose module grid cannot be inspected is left
  // out. Throws std::invalid_argument when the view does not describe its bytes.
  static std::vector<QrSymbol> Read(const QrImageView& image);
};

}  // namespace engine::qr
