#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/qr/QrTypes.h"

namespace engine::qr {

// What a symbol's module matrix says about its encoding: read from the format and version information and the
// error-corrected data bit stream.
struct QrMatrixInfo {
  int version = 0;
  ErrorCorrectionLevel level = ErrorCorrectionLevel::L;
  int mask = 0;
  // Every mode indicator of the data bit stream in order, ending with the terminator (explicit, or implied when
  // fewer than 4 bits remain).
  std::vector<SegmentMode> modes;
  // Data codewords after error correction, blocks joined in order.
  std::vector<uint8_t> dataCodewords;
  // The first ECI designator of the data stream, and the bytes of its byte segments as stored (no character set
  // applied): what a redraw writes to match the symbol bit for bit.
  std::optional<uint32_t> eci;
  std::vector<uint8_t> byteData;
  int formatErrors = 0;        // bits of the nearest format code that differed
  int correctedCodewords = 0;  // over all blocks
};

// A symbol found in a raster, in the raster's pixel coordinates (x the column, y the row, pixel i spanning
// [i, i + 1)).
struct QrInspection {
  QrMatrixInfo info;
  // The raster shows the symbol's mirror image (the module grid maps to the raster with reversed handedness).
  bool readThroughMirrorImage = false;
  Vector2 finderBottomLeft, finderTopLeft, finderTopRight;
  // Centres of all alignment patterns, row by row of the symbol's own layout; empty for version 1.
  std::vector<Vector2> alignmentCentres;
  // The alignment pattern nearest the bottom-right corner (what a detector fits the perspective to).
  std::optional<Vector2> alignmentBottomRight;
  // The sampled modules in the symbol's own orientation.
  QrMatrix matrix;
};

// Reads a module matrix that is in its own orientation (top-left finder at (0, 0), top-right at the end of
// row 0). None when it is no readable model-2 symbol: a size that is no version, format or version
// information beyond repair, too many codeword errors, or an invalid mode indicator.
std::optional<QrMatrixInfo> InspectMatrix(const QrMatrix& matrix);

// Samples the symbol whose module grid has its outer corners near `corners` (given in order around the quad,
// starting at any corner, either direction) and reads it. `readThroughMirrorImage` and `level` are hints from a
// detector, tried first or checked against. None when nothing readable is there. Safe for any input values.
std::optional<QrInspection> InspectSymbol(const QrImageView& image, const std::array<Vector2, 4>& corners,
                                          std::optional<bool> mirrorHint = std::nullopt,
                                          std::optional<ErrorCorrectionLevel> levelHint = std::nullopt);

}  // namespace engine::qr
