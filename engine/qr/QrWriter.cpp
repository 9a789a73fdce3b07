/*
 * Turns text into a QR module grid, and a grid into grey pixels. Encode settles the segment mode,
 * checks the text against it, builds the segments and lets qrcodegen lay out the symbol, then
 * copies the modules into a QrMatrix. Render takes such a matrix and can be called on its own with
 * any scale and margin. Nothing is kept between calls, and failures inside qrcodegen reach the
 * caller as QrEncodeError.
 */
#include "engine/qr/QrWriter.h"

#include <qrcodegen/qrcodegen.hpp>

#include <cstring>

namespace engine::qr {

namespace {

constexpr const char* kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

qrcodegen::QrCode::Ecc ToEcc(ErrorCorrectionLevel level) {
  switch (level) {
    case ErrorCorrectionLevel::L: return qrcodegen::QrCode::Ecc::LOW;
    case ErrorCorrectionLevel::M: return qrcodegen::QrCode::Ecc::MEDIUM;
    case ErrorCorrectionLevel::Q: return qrcodegen::QrCode::Ecc::QUARTILE;
    case ErrorCorrectionLevel::H: return qrcodegen::QrCode::Ecc::HIGH;
  }
  // A value outside the four enumerators ends up here, at the same level Encode uses when none is
  // given.
  return qrcodegen::QrCode::Ecc::LOW;
}

bool AllDigits(const std::string& t) {
  for (char c : t)
    if (c < '0' || c > '9') return false;
  // The loop never runs for an empty text, so without this test it would count as numeric.
  return !t.empty();
}

bool AllAlphanumeric(const std::string& t) {
  // strchr also finds the string's terminator, so a NUL inside the text would pass as a member of
  // the set without the explicit test.
  for (char c : t)
    if (c == '\0' || std::strchr(kAlphanumeric, c) == nullptr) return false;
  return !t.empty();
}

// Code points of a UTF-8 text; none when it is not well-formed.
std::optional<std::vector<uint32_t>> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes: 0xC3 >> 5 is 6, so one follows; a
    // stray continuation byte such as 0xA9 matches no pattern and gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // For a multi-byte character this fails when its last byte would lie past the end; for a
    // single byte the added 1 keeps the test from firing.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return std::nullopt;
    // The mask keeps the payload bits of the lead byte. For C3 A9: 0xC3 & 0x1F is 3, then 3 << 6 |
    // 0x29 gives 0xE9.
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c >> 6) != 2) return std::nullopt;
      cp = cp << 6 | (c & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

SegmentMode QrWriter::ChooseMode(const std::string& text) {
  if (AllDigits(text)) return SegmentMode::Numeric;
  if (AllAlphanumeric(text)) return SegmentMode::Alphanumeric;
  return SegmentMode::Byte;
}

std::vector<uint8_t> QrWriter::ByteModeBytes(const std::string& text) {
  std::optional<std::vector<uint32_t>> cps = DecodeUtf8(text);
  if (cps) {
    bool latin1 = true;
    for (uint32_t c : *cps) latin1 = latin1 && c < 0x100;
    if (latin1) return std::vector<uint8_t>(cps->begin(), cps->end());
  }
  // Reached by malformed UTF-8 as well as by characters from U+0100 up: the three bytes E2 82 AC
  // stay three bytes.
  return std::vector<uint8_t>(text.begin(), text.end());
}

QrMatrix QrWriter::Encode(const std::string& text, const QrEncodeOptions& options) {
  if (text.empty()) throw QrEncodeError("QR text is empty");
  SegmentMode mode = options.mode.value_or(ChooseMode(text));
  std::vector<qrcodegen::QrSegment> segments;
  try {
    if (options.eci) segments.push_back(qrcodegen::QrSegment::makeEci(static_cast<long>(*options.eci)));
    switch (mode) {
      case SegmentMode::Numeric:
        // A forced mode may not suit the text, so it is checked here before qrcodegen sees it.
        if (!AllDigits(text)) throw QrEncodeError("QR text is not numeric");
        segments.push_back(qrcodegen::QrSegment::makeNumeric(text.c_str()));
        break;
      case SegmentMode::Alphanumeric:
        if (!AllAlphanumeric(text)) throw QrEncodeError("QR text is not alphanumeric");
        segments.push_back(qrcodegen::QrSegment::makeAlphanumeric(text.c_str()));
        break;
      case SegmentMode::Byte:
        segments.push_back(qrcodegen::QrSegment::makeBytes(options.bytes ? *options.bytes : ByteModeBytes(text)));
        break;
      default: throw QrEncodeError("QR writer: unsupported segment mode");
    }
    bool forcedVersion = options.version >= 1 && options.version <= 40;
    int minVersion = forcedVersion ? options.version : 1, maxVersion = forcedVersion ? options.version : 40;
    int mask = options.mask >= 0 && options.mask <= 7 ? options.mask : -1;
    // The final false stops qrcodegen from raising the error correction level when there is room
    // to spare.
    qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
        segments, ToEcc(options.level.value_or(ErrorCorrectionLevel::L)), minVersion, maxVersion, mask, false);
    QrMatrix m(code.getSize());
    for (int y = 0; y < m.size; ++y)
      for (int x = 0; x < m.size; ++x) m.set(x, y, code.getModule(x, y));
    return m;
  } catch (const QrEncodeError&) {
    // QrEncodeError is itself a std::exception, so without this handler the next one would wrap
    // its message a second time.
    throw;
  } catch (const std::exception& e) {
    throw QrEncodeError(std::string("QR text cannot be encoded: ") + e.what());
  }
}

QrGreyImage QrWriter::Render(const QrMatrix& matrix, int scale, int quietZone) {
  if (scale < 1 || quietZone < 0 || matrix.size <= 0)
    throw std::invalid_argument("QrWriter::Render: bad scale or margin");
  QrGreyImage img;
  // The margin counts on both sides: 21 modules with a quiet zone of 4 at scale 3 give (21 + 8) *
  // 3 = 87 pixels.
  img.width = img.height = (matrix.size + 2 * quietZone) * scale;
  // Everything starts light, so only dark modules are painted below and the quiet zone needs no
  // step of its own.
  img.pixels.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), 255);
  for (int my = 0; my < matrix.size; ++my)
    for (int mx = 0; mx < matrix.size; ++mx) {
      if (!matrix.at(mx, my)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        size_t row = static_cast<size_t>((my + quietZone) * scale + dy) * static_cast<size_t>(img.width);
        for (int dx = 0; dx < scale; ++dx) img.pixels[row + static_cast<size_t>((mx + quietZone) * scale + dx)] = 0;
      }
    }
  return img;
}

}  // namespace engine::qr
