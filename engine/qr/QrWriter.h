#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/qr/QrTypes.h"

namespace engine::qr {

// What the writer may choose and what it is told. Out-of-range versions and masks leave the choice to it.
struct QrEncodeOptions {
  int version = 0;                            // 1..40 forces it; otherwise the smallest that holds the data
  std::optional<ErrorCorrectionLevel> level;  // none: L; never raised to a better level on its own
  int mask = -1;                              // 0..7 forces it; otherwise the lowest penalty of the standard
  std::optional<SegmentMode> mode;            // Numeric, Alphanumeric or Byte; none: ChooseMode(text)
  std::optional<uint32_t> eci;                // an ECI designator ahead of the segment
  // Byte mode: these bytes as they are, in place of the text's ByteModeBytes (a redraw of a read symbol).
  std::optional<std::vector<uint8_t>> bytes;
};

// The data does not fit, the text is empty, or the text cannot be written in the mode asked for.
class QrEncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Draws QR symbols with qrcodegen: one segment for the whole text, forced version, level and mask.
class QrWriter {
 public:
  // The symbol's modules, no quiet zone. Throws QrEncodeError.
  static QrMatrix Encode(const std::string& text, const QrEncodeOptions& options = {});
  // Numeric when every character is a digit, alphanumeric when every one is in the standard's 45-character set,
  // otherwise byte.
  static SegmentMode ChooseMode(const std::string& text);
  // Byte-mode data of a UTF-8 text: ISO-8859-1, one byte a character, when every character is below U+0100;
  // otherwise the text's own bytes (a character that has no ISO-8859-1 byte is kept rather than replaced).
  static std::vector<uint8_t> ByteModeBytes(const std::string& text);

  // Grey pixels, 0 for dark and 255 for light, `scale` pixels a module and `quietZone` light modules around; row 0
  // is the top. Throws std::invalid_argument for a scale below 1 or a negative quiet zone.
  static QrGreyImage Render(const QrMatrix& matrix, int scale, int quietZone);
};

}  // namespace engine::qr
