/*
 * Reads a detected QR symbol again from its pixels to recover its mask, segment modes, data bytes
 * and pattern centres. InspectSymbol maps a unit square onto the four corners, scores each start
 * corner and version by the finder and timing modules, and samples the best grids. InspectMatrix
 * gets each grid as read and transposed; it unmasks the codewords, corrects every block and walks
 * the segments. The first grid to pass has its centres refined in the raster and is returned,
 * while a failed check gives an empty optional.
 */
#include "engine/qr/QrSymbolInspector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/qr/QrTables.h"
#include "engine/qr/ReedSolomon.h"

namespace engine::qr {

namespace {

int Popcount(unsigned v) { return std::popcount(v); }

// ---- Matrix reading -------------------------------------------------------------------------------------------

struct FormatRead {
  ErrorCorrectionLevel level = ErrorCorrectionLevel::L;
  int mask = 0;
  // Larger than any distance between 15-bit words, so the first code compared always replaces it.
  int errors = 99;
};

FormatRead NearestFormat(unsigned bits) {
  FormatRead best;
  // A code is two level bits above three mask bits: 13 (binary 01101) means level bits 1 and mask
  // 5. On equal distance the lower code stays.
  for (int code = 0; code < 32; ++code) {
    ErrorCorrectionLevel level = LevelFromFormatBits(code >> 3);
    int mask = code & 7;
    int d = Popcount(bits ^ static_cast<unsigned>(tables::FormatInformationBits(level, mask)));
    if (d < best.errors) best = {level, mask, d};
  }
  return best;
}

std::optional<FormatRead> ReadFormat(const QrMatrix& m) {
  const int size = m.size;
  // Two copies of the same 15 bits: a runs around the top-left finder, b is split between the
  // right end of row 8 and the bottom of column 8.
  unsigned a = 0, b = 0;
  auto bit = [&](int x, int y) { return m.at(x, y) ? 1u : 0u; };
  for (int i = 0; i <= 5; ++i) a |= bit(8, i) << i;
  // Row 6 and column 6 belong to the timing patterns, so the walk jumps from row 5 to row 7 and,
  // after bit 8, from column 7 to column 5.
  a |= bit(8, 7) << 6;
  a |= bit(8, 8) << 7;
  a |= bit(7, 8) << 8;
  for (int i = 9; i < 15; ++i) a |= bit(14 - i, 8) << i;
  for (int i = 0; i < 8; ++i) b |= bit(size - 1 - i, 8) << i;
  for (int i = 8; i < 15; ++i) b |= bit(8, size - 15 + i) << i;
  FormatRead fa = NearestFormat(a), fb = NearestFormat(b);
  FormatRead best = fa.errors <= fb.errors ? fa : fb;
  // Valid format words differ in at least 7 bits, so up to 3 wrong bits still point to a single
  // word.
  if (best.errors > 3) return std::nullopt;
  return best;
}

// The version the information blocks name, or none when neither copy is near a valid code.
std::optional<int> ReadVersionInformation(const QrMatrix& m) {
  const int size = m.size;
  unsigned a = 0, b = 0;
  for (int i = 0; i < 18; ++i) {
    // Bit i sits in a block 3 modules wide and 6 long, and the second copy is its transpose. For
    // size 45, bit 7 is at (35, 2) and (2, 35).
    int p = size - 11 + i % 3, q = i / 3;
    a |= (m.at(p, q) ? 1u : 0u) << i;
    b |= (m.at(q, p) ? 1u : 0u) << i;
  }
  int bestVersion = 0, bestErrors = 99;
  for (int v = 7; v <= 40; ++v) {
    unsigned code = static_cast<unsigned>(tables::VersionInformationBits(v));
    // The better copy counts, so damage to one block alone does not hide the version.
    int d = std::min(Popcount(a ^ code), Popcount(b ^ code));
    if (d < bestErrors) bestErrors = d, bestVersion = v;
  }
  // Valid version words differ in at least 8 bits, so 3 errors cannot make two versions equally
  // near.
  if (bestErrors > 3) return std::nullopt;
  return bestVersion;
}

// Reads bits with the highest bit of each byte first. A request that does not fit returns false
// and leaves both position and output alone. The reader keeps a reference, so the bytes must
// outlive it.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t available() const { return bytes_.size() * 8 - pos_; }
  bool Read(int n, unsigned& out) {
    if (n < 0 || static_cast<size_t>(n) > available()) return false;
    out = 0;
    // From bytes 0x40 0x58, reading 4 bits gives 4, and reading 8 more gives 5 across the byte
    // boundary.
    for (int i = 0; i < n; ++i, ++pos_) out = out << 1 | ((bytes_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
    return true;
  }
  bool Skip(size_t n) {
    if (n > available()) return false;
    pos_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

int CountBits(SegmentMode mode, int version) {
  // The width of the count field changes at versions 10 and 27; a byte segment has an 8-bit count
  // in version 9 and a 16-bit one in version 10.
  int band = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  switch (mode) {
    case SegmentMode::Numeric: return std::array{10, 12, 14}[static_cast<size_t>(band)];
    case SegmentMode::Alphanumeric: return std::array{9, 11, 13}[static_cast<size_t>(band)];
    case SegmentMode::Byte: return std::array{8, 16, 16}[static_cast<size_t>(band)];
    default: return std::array{8, 10, 12}[static_cast<size_t>(band)];  // Kanji, Hanzi
  }
}

// Mode indicators of the data stream, with the first ECI designator and the bytes of the byte segments; none for an
// invalid indicator or a segment running past the data.
std::optional<std::vector<SegmentMode>> ParseModes(const std::vector<uint8_t>& data, int version,
                                                   std::optional<uint32_t>& eci, std::vector<uint8_t>& byteData) {
  std::vector<SegmentMode> modes;
  BitReader r(data);
  for (;;) {
    // Data may fill the symbol so far that no full terminator fits. One is recorded all the same,
    // so every returned list ends with it.
    if (r.available() < 4) {
      modes.push_back(SegmentMode::Terminator);
      return modes;
    }
    unsigned indicator = 0, v = 0;
    r.Read(4, indicator);
    SegmentMode mode;
    switch (indicator) {
      case 0x0: modes.push_back(SegmentMode::Terminator); return modes;
      case 0x1: mode = SegmentMode::Numeric; break;
      case 0x2: mode = SegmentMode::Alphanumeric; break;
      case 0x3: mode = SegmentMode::StructuredAppend; break;
      case 0x4: mode = SegmentMode::Byte; break;
      case 0x5: mode = SegmentMode::FNC1FirstPosition; break;
      case 0x7: mode = SegmentMode::ECI; break;
      case 0x8: mode = SegmentMode::Kanji; break;
      case 0x9: mode = SegmentMode::FNC1SecondPosition; break;
      case 0xD: mode = SegmentMode::Hanzi; break;
      default: return std::nullopt;
    }
    modes.push_back(mode);
    bool ok = true;
    switch (mode) {
      case SegmentMode::Numeric:
        // Three digits take 10 bits, a remaining one 4 and a remaining pair 7: 8 digits take 2 *
        // 10 + 7 = 27 bits.
        ok = r.Read(CountBits(mode, version), v) && r.Skip(v / 3 * 10 + std::array{0u, 4u, 7u}[v % 3]);
        break;
      // Two characters take 11 bits and a single one 6: 5 characters take 2 * 11 + 6 = 28 bits.
      case SegmentMode::Alphanumeric: ok = r.Read(CountBits(mode, version), v) && r.Skip(v / 2 * 11 + v % 2 * 6); break;
      case SegmentMode::Byte:
        // The whole segment is checked before the loop, so no read inside it can fail and no
        // partial segment is appended. Several byte segments end up one after another in byteData.
        ok = r.Read(CountBits(mode, version), v) && r.available() >= size_t{8} * v;
        for (unsigned k = 0, b = 0; ok && k < v; ++k) {
          r.Read(8, b);
          byteData.push_back(static_cast<uint8_t>(b));
        }
        break;
      case SegmentMode::Kanji: ok = r.Read(CountBits(mode, version), v) && r.Skip(size_t{13} * v); break;
      // Hanzi segments have a 4-bit subset field before the count.
      case SegmentMode::Hanzi: ok = r.Skip(4) && r.Read(CountBits(mode, version), v) && r.Skip(size_t{13} * v); break;
      case SegmentMode::StructuredAppend: ok = r.Skip(16); break;
      case SegmentMode::FNC1SecondPosition: ok = r.Skip(8); break;
      // The leading bits of the first byte give the length: 0 means one byte, 10 two and 110
      // three. Bytes 0x83 0xE8 give 3 * 256 + 232 = 1000; a first byte starting with 111 is
      // refused.
      case SegmentMode::ECI: {
        ok = r.Read(8, v);
        unsigned rest = 0;
        if (ok && (v & 0x80)) {
          if ((v & 0xC0) == 0x80) {
            ok = r.Read(8, rest);
            v = (v & 0x3F) << 8 | rest;
          } else if ((v & 0xE0) == 0xC0) {
            ok = r.Read(16, rest);
            v = (v & 0x1F) << 16 | rest;
          } else {
            ok = false;
          }
        }
        // Later designators are still stepped over, but the first one is the one reported.
        if (ok && !eci) eci = v;
        break;
      }
      // FNC1 in first position has no data of its own; the next mode indicator follows at once.
      default: break;
    }
    if (!ok) return std::nullopt;
  }
}

}  // namespace

std::optional<QrMatrixInfo> InspectMatrix(const QrMatrix& m) {
  // Sizes run from 21 to 177 in steps of 4, and the module count must match because the reads
  // below rely on it.
  if (m.size < 21 || m.size > 177 || (m.size - 17) % 4 != 0 ||
      m.modules.size() != static_cast<size_t>(m.size) * static_cast<size_t>(m.size))
    return std::nullopt;
  const int version = (m.size - 17) / 4;
  // Symbols below version 7 carry no version blocks. From 7 on, the blocks must agree with the
  // size, which throws out a grid sampled at the wrong version.
  if (version >= 7) {
    std::optional<int> named = ReadVersionInformation(m);
    if (!named || *named != version) return std::nullopt;
  }
  std::optional<FormatRead> format = ReadFormat(m);
  if (!format) return std::nullopt;

  // Codewords in the placement order: two-column strips from the right, alternately upwards and downwards.
  const QrMatrix function = tables::FunctionPatternMap(version);
  // The division drops leftover modules that do not fill a codeword: version 2 has 359 data
  // modules, so 44 codewords and 7 spare bits. The bitCount test below skips those.
  const int rawCodewords = tables::NumRawDataModules(version) / 8;
  std::vector<uint8_t> raw(static_cast<size_t>(rawCodewords), 0);
  size_t bitIndex = 0, bitCount = static_cast<size_t>(rawCodewords) * 8;
  for (int right = m.size - 1; right >= 1; right -= 2) {
    // Column 6 is all timing and function patterns, so the remaining pairs shift by one to 5-4,
    // 3-2 and 1-0.
    if (right == 6) right = 5;
    for (int vert = 0; vert < m.size; ++vert) {
      for (int j = 0; j < 2; ++j) {
        int x = right - j;
        // The rightmost strip goes upwards: for size 21, right = 20 gives 21 & 2 = 0, and right =
        // 18 gives 19 & 2 = 2, which goes down.
        bool upward = ((right + 1) & 2) == 0;
        int y = upward ? m.size - 1 - vert : vert;
        if (function.at(x, y) || bitIndex >= bitCount) continue;
        // Comparing with the mask bit undoes the mask. Function modules were never masked and have
        // been skipped above.
        bool bit = m.at(x, y) != tables::MaskBit(format->mask, x, y);
        if (bit) raw[bitIndex >> 3] |= static_cast<uint8_t>(0x80 >> (bitIndex & 7));
        ++bitIndex;
      }
    }
  }

  // De-interleave: data columns of every block (short blocks lack the last), then the error-correction columns.
  const int numBlocks = tables::NumBlocks(version, format->level);
  const int eccLen = tables::EccCodewordsPerBlock(version, format->level);
  // Long blocks hold one more data codeword and come last. Version 5 at level Q has 134 codewords
  // in 4 blocks: two short ones of 33 and two long ones of 34. When the division leaves no
  // remainder, all blocks are short.
  const int numShort = numBlocks - rawCodewords % numBlocks;
  const int shortLen = rawCodewords / numBlocks;
  const int shortData = shortLen - eccLen;
  std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(numBlocks));
  for (int j = 0; j < numBlocks; ++j) blocks[static_cast<size_t>(j)].reserve(static_cast<size_t>(shortLen + 1));
  size_t k = 0;
  // The extra round at i == shortData takes a codeword from the long blocks only. Taking one for a
  // short block would shift everything after it.
  for (int i = 0; i <= shortData; ++i)
    for (int j = 0; j < numBlocks; ++j)
      if (i < shortData || j >= numShort) blocks[static_cast<size_t>(j)].push_back(raw[k++]);
  for (int i = 0; i < eccLen; ++i)
    for (int j = 0; j < numBlocks; ++j) blocks[static_cast<size_t>(j)].push_back(raw[k++]);

  QrMatrixInfo info;
  info.version = version;
  info.level = format->level;
  info.mask = format->mask;
  info.formatErrors = format->errors;
  for (auto& block : blocks) {
    // Correction happens in place, and a negative count means the block could not be repaired. One
    // bad block rejects the whole matrix, since the segments run on across block borders.
    int fixed = ReedSolomonCorrect(block, eccLen);
    if (fixed < 0) return std::nullopt;
    info.correctedCodewords += fixed;
    // The data parts are joined block by block, which restores the order the segments were written
    // in.
    info.dataCodewords.insert(info.dataCodewords.end(), block.begin(), block.end() - eccLen);
  }
  std::optional<std::vector<SegmentMode>> modes = ParseModes(info.dataCodewords, version, info.eci, info.byteData);
  if (!modes) return std::nullopt;
  info.modes = std::move(*modes);
  return info;
}

// ---- Image sampling -------------------------------------------------------------------------------------------

namespace {

struct P2 {
  double x = 0, y = 0;
};

// Projective map of the unit square onto a quad: (0,0)->q0, (1,0)->q1, (1,1)->q2, (0,1)->q3.
struct SquareToQuad {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
  bool ok = false;

  SquareToQuad(const P2& q0, const P2& q1, const P2& q2, const P2& q3) {
    double dx1 = q1.x - q2.x, dx2 = q3.x - q2.x, dx3 = q0.x - q1.x + q2.x - q3.x;
    double dy1 = q1.y - q2.y, dy2 = q3.y - q2.y, dy3 = q0.y - q1.y + q2.y - q3.y;
    // The quad is a parallelogram, so the map is affine and g and h stay 0.
    if (std::abs(dx3) < 1e-12 && std::abs(dy3) < 1e-12) {
      a = q1.x - q0.x, b = q3.x - q0.x, c = q0.x;
      d = q1.y - q0.y, e = q3.y - q0.y, f = q0.y;
    } else {
      double den = dx1 * dy2 - dx2 * dy1;
      // Corners q1, q2 and q3 lie on a line, so no map exists and ok stays false.
      if (std::abs(den) < 1e-12) return;
      g = (dx3 * dy2 - dx2 * dy3) / den;
      h = (dx1 * dy3 - dx3 * dy1) / den;
      a = q1.x - q0.x + g * q1.x, b = q3.x - q0.x + h * q3.x, c = q0.x;
      d = q1.y - q0.y + g * q1.y, e = q3.y - q0.y + h * q3.y, f = q0.y;
    }
    // An infinity or NaN in any coefficient carries through the sum, so one test covers all eight.
    ok = std::isfinite(a + b + c + d + e + f + g + h);
  }
  P2 Map(double u, double v) const {
    double w = g * u + h * v + 1.0;
    // Keeps the division finite for points on the line the projection sends to infinity.
    if (std::abs(w) < 1e-12) w = 1e-12;
    return {(a * u + b * v + c) / w, (d * u + e * v + f) / w};
  }
};

// Uses the numeric value of the layout as its bytes per pixel. It refers to the caller's view,
// which must outlive it.
class Raster {
 public:
  explicit Raster(const QrImageView& v) : v_(v), stride_(v.stride()), bpp_(static_cast<int>(v.layout)) {}
  int width() const { return v_.width; }
  int height() const { return v_.height; }
  // Luminance of the pixel holding (x, y); light outside the raster.
  int Grey(double x, double y) const {
    // Written as a negated test so that NaN coordinates also count as outside.
    if (!(x >= 0 && y >= 0 && x < v_.width && y < v_.height)) return 255;
    return GreyAt(static_cast<int>(x), static_cast<int>(y));
  }
  // Does no bounds check: Grey, Crossing and RefineCentre test the position first.
  int GreyAt(int x, int y) const {
    const uint8_t* p = v_.data.data() + static_cast<size_t>(y) * static_cast<size_t>(stride_) +
                       static_cast<size_t>(x) * static_cast<size_t>(bpp_);
    if (bpp_ == 1) return p[0];
    // The weights add up to 1024, so the shift by 10 brings white back to exactly 255; 0x200
    // rounds to nearest.
    return static_cast<int>((306u * p[0] + 601u * p[1] + 117u * p[2] + 0x200u) >> 10);
  }

 private:
  const QrImageView& v_;
  int stride_;
  int bpp_;
};

struct Sampler {
  const Raster& raster;
  SquareToQuad map;
  int dim;
  int threshold;
  P2 ModuleToPixel(double mx, double my) const { return map.Map(mx / dim, my / dim); }
  bool Dark(int mx, int my) const {
    // Samples the middle of the module, where a slightly wrong corner does the least harm.
    P2 p = ModuleToPixel(mx + 0.5, my + 0.5);
    return raster.Grey(p.x, p.y) < threshold;
  }
};

// Grey level between the dark and light modules: midway between the 10th and 90th percentile inside the quad.
int ThresholdInside(const Raster& raster, const SquareToQuad& map) {
  std::vector<int> values;
  values.reserve(33 * 33);
  for (int j = 0; j <= 32; ++j)
    for (int i = 0; i <= 32; ++i) {
      P2 p = map.Map((i + 0.5) / 33.5, (j + 0.5) / 33.5);
      values.push_back(raster.Grey(p.x, p.y));
    }
  std::sort(values.begin(), values.end());
  // Of the 1089 sorted samples these are numbers 108 and 980, so a few glaring or black spots do
  // not move the level. Levels 40 and 200 give a threshold of 120.
  int lo = values[values.size() / 10], hi = values[values.size() * 9 / 10];
  return (lo + hi + 1) / 2;
}

// Share of finder and timing modules that read as the standard draws them.
double StructureScore(const Sampler& s) {
  int match = 0, total = 0;
  auto finder = [&](int x0, int y0) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        // Rings 0 and 1 form the dark 3 by 3 core, ring 2 is light and ring 3 is the dark border.
        int ring = std::max(std::abs(x - 3), std::abs(y - 3));
        bool dark = ring != 2;
        match += s.Dark(x0 + x, y0 + y) == dark;
        ++total;
      }
  };
  finder(0, 0);
  finder(s.dim - 7, 0);
  finder(0, s.dim - 7);
  // Covers the timing modules between the finders' light separators, dark at even positions. For
  // size 21 that is 5 per direction, or 157 modules scored with the three finders.
  for (int i = 8; i < s.dim - 8; ++i) {
    bool dark = i % 2 == 0;
    match += s.Dark(i, 6) == dark;
    match += s.Dark(6, i) == dark;
    total += 2;
  }
  return total ? static_cast<double>(match) / total : 0.0;
}

// Where the grey level crosses the threshold between two pixel centres, walking from `from` by `step`.
// Returns the distance along the walk, or none within `maxSteps`.
std::optional<double> Crossing(const Raster& r, int threshold, int x, int y, int dx, int dy, int maxSteps) {
  // The caller starts on a dark pixel, so g0 stays below the threshold until the walk ends.
  int g0 = r.GreyAt(x, y);
  for (int k = 1; k <= maxSteps; ++k) {
    int nx = x + dx * k, ny = y + dy * k;
    if (nx < 0 || ny < 0 || nx >= r.width() || ny >= r.height()) return std::nullopt;
    int g1 = r.GreyAt(nx, ny);
    if (g1 >= threshold) {
      // Interpolates between the two centres: with threshold 120, going from 40 to 200 in the
      // first step gives 0.5. Leaving the raster or running out of steps gives no crossing.
      double t = g1 == g0 ? 0.5 : std::clamp(static_cast<double>(threshold - g0) / (g1 - g0), 0.0, 1.0);
      return k - 1 + t;
    }
    g0 = g1;
  }
  return std::nullopt;
}

// Centre of the dark blob (a finder's inner square or an alignment dot) around `p`: alternately the midpoint
// of its horizontal and vertical chords, which meet at the centre of a point-symmetric shape.
P2 RefineCentre(const Raster& r, int threshold, P2 p, double maxRadiusPx) {
  int maxSteps = std::max(2, static_cast<int>(std::ceil(maxRadiusPx)) + 1);
  P2 c = p;
  for (int iter = 0; iter < 4; ++iter) {
    // The pixel is worked out again for each axis, so the vertical chord runs through the column
    // just found. On a light pixel or an open chord, the best centre so far is returned.
    for (int axis = 0; axis < 2; ++axis) {
      int x = static_cast<int>(std::floor(c.x)), y = static_cast<int>(std::floor(c.y));
      if (x < 0 || y < 0 || x >= r.width() || y >= r.height() || r.GreyAt(x, y) >= threshold) return c;
      int dx = axis == 0 ? 1 : 0, dy = axis == 0 ? 0 : 1;
      std::optional<double> fwd = Crossing(r, threshold, x, y, dx, dy, maxSteps);
      std::optional<double> back = Crossing(r, threshold, x, y, -dx, -dy, maxSteps);
      if (!fwd || !back) return c;
      // Pixel centres at i + 0.5: the blob spans from (x + 0.5 - back) to (x + 0.5 + fwd).
      double shift = (*fwd - *back) * 0.5;
      if (axis == 0) {
        // Starting at x = 10 with 3.5 forward and 2.5 back, the chord spans 8 to 14 and its centre
        // is 10.5 + 0.5 = 11.
        c.x = x + 0.5 + shift;
      } else {
        c.y = y + 0.5 + shift;
      }
    }
  }
  return c;
}

Vector2 ToVector(const P2& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

struct Candidate {
  int rotation;
  int dim;
  double score;
};

}  // namespace

std::optional<QrInspection> InspectSymbol(const QrImageView& image, const std::array<Vector2, 4>& corners,
                                          std::optional<bool> mirrorHint,
                                          std::optional<ErrorCorrectionLevel> levelHint) {
  if (!image.valid()) return std::nullopt;
  for (const Vector2& c : corners)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::abs(c.x) > 1e6f || std::abs(c.y) > 1e6f) return std::nullopt;
  const Raster raster(image);

  std::array<P2, 4> q;
  for (size_t i = 0; i < 4; ++i) q[i] = {corners[i].x, corners[i].y};
  // The quad must enclose at least a quarter pixel a module of the smallest symbol.
  double area = 0;
  // Sums twice the signed area, so the limit of 110.25 square pixels holds for corners listed in
  // either direction.
  for (size_t i = 0; i < 4; ++i) area += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
  if (std::abs(area) * 0.5 < 21.0 * 21.0 * 0.25) return std::nullopt;

  // Every start corner and every version: the grids whose finders and timing read best come first.
  std::vector<Candidate> candidates;
  // Map number r starts at corner r, as the detector's first corner need not be the symbol's top
  // left.
  std::array<SquareToQuad, 4> maps{SquareToQuad(q[0], q[1], q[2], q[3]), SquareToQuad(q[1], q[2], q[3], q[0]),
                                   SquareToQuad(q[2], q[3], q[0], q[1]), SquareToQuad(q[3], q[0], q[1], q[2])};
  if (!maps[0].ok) return std::nullopt;
  const int threshold = ThresholdInside(raster, maps[0]);
  for (int rot = 0; rot < 4; ++rot) {
    if (!maps[static_cast<size_t>(rot)].ok) continue;
    for (int v = 1; v <= 40; ++v) {
      Sampler s{raster, maps[static_cast<size_t>(rot)], SymbolSize(v), threshold};
      double score = StructureScore(s);
      // For the smallest symbol, at least 126 of the 157 scored modules must match.
      if (score >= 0.8) candidates.push_back({rot, s.dim, score});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  // Caps the costly part at 6 grids with two attempts each. The stable sort keeps equal scores in
  // order of rotation, then version.
  if (candidates.size() > 6) candidates.resize(6);

  for (const Candidate& cand : candidates) {
    Sampler s{raster, maps[static_cast<size_t>(cand.rotation)], cand.dim, threshold};
    QrMatrix grid(cand.dim);
    for (int y = 0; y < cand.dim; ++y)
      for (int x = 0; x < cand.dim; ++x) grid.set(x, y, s.Dark(x, y));
    // The grid as sampled, or its transpose, is the symbol in its own orientation; the two differ in
    // handedness, so a detector's mirror flag says which to try first.
    const double dim = cand.dim;
    P2 g0 = s.ModuleToPixel(dim * 0.5, dim * 0.5), gx = s.ModuleToPixel(dim * 0.5 + 1, dim * 0.5),
       gy = s.ModuleToPixel(dim * 0.5, dim * 0.5 + 1);
    // The signed pixel area of one module at the middle of the grid. It is positive when columns
    // run right and rows run down, and negative when the grid lies mirrored in the raster.
    const double gridDet = (gx.x - g0.x) * (gy.y - g0.y) - (gx.y - g0.y) * (gy.x - g0.x);
    // Chooses the attempt whose handedness agrees with the hint. A wrong hint costs only time,
    // because the other attempt follows; without a hint the grid as sampled goes first.
    const bool firstTransposed = mirrorHint && *mirrorHint != (gridDet < 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool transposed = (attempt == 1) != firstTransposed;
      QrMatrix symbol = transposed ? grid.Transposed() : grid;
      std::optional<QrMatrixInfo> info = InspectMatrix(symbol);
      if (!info) continue;
      // A disagreement about the level is treated as a misread, and the search goes on.
      if (levelHint && *levelHint != info->level) continue;

      // Symbol coordinates (sx, sy) sit at grid coordinates (sx, sy), or (sy, sx) when transposed.
      auto symbolToPixel = [&](double sx, double sy) {
        return transposed ? s.ModuleToPixel(sy, sx) : s.ModuleToPixel(sx, sy);
      };
      // Transposing reverses the handedness of the symbol-to-raster map.
      const bool mirrored = (gridDet < 0) != transposed;
      // The root of the module's area is its side length in pixels: an area of 16 gives 4.
      const double modulePx = std::sqrt(std::abs(gridDet));

      QrInspection out;
      out.readThroughMirrorImage = mirrored;
      // A finder is 7 modules wide, so its centre is at 3.5. The search radius of 2.5 modules goes
      // beyond the core's half width of 1.5 and ends within the light ring.
      out.finderTopLeft = ToVector(RefineCentre(raster, threshold, symbolToPixel(3.5, 3.5), modulePx * 2.5));
      out.finderTopRight = ToVector(RefineCentre(raster, threshold, symbolToPixel(dim - 3.5, 3.5), modulePx * 2.5));
      out.finderBottomLeft = ToVector(RefineCentre(raster, threshold, symbolToPixel(3.5, dim - 3.5), modulePx * 2.5));
      std::vector<int> align = tables::AlignmentPatternPositions(info->version);
      int n = static_cast<int>(align.size());
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          // The finders take up three corners of the position grid. Version 7, with 3 positions
          // per axis, therefore has 9 - 3 = 6 alignment patterns.
          if ((i == 0 && j == 0) || (i == n - 1 && j == 0) || (i == 0 && j == n - 1)) continue;
          P2 centre = symbolToPixel(align[static_cast<size_t>(i)] + 0.5, align[static_cast<size_t>(j)] + 0.5);
          out.alignmentCentres.push_back(ToVector(RefineCentre(raster, threshold, centre, modulePx * 1.2)));
        }
      // The loops finish at the highest row and column, so the last entry is the one nearest the
      // bottom-right corner.
      if (!out.alignmentCentres.empty()) out.alignmentBottomRight = out.alignmentCentres.back();
      out.info = std::move(*info);
      out.matrix = std::move(symbol);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace engine::qr
