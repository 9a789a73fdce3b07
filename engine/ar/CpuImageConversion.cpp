/*
 * Copies a rectangle of pixels from one layout to another, shrinking by nearest-pixel sampling and
 * mirroring where asked. ConvertPixels works one output row at a time: it finds the source row,
 * then hands both row pointers to a plain copy, the RGBA-to-RGB packer or a general per-pixel
 * loop. That choice depends only on the layouts and the column mapping, so it is made once before
 * the row loop. The packer has vector versions picked at run time by CPU support and by the
 * alignment of each output row, and they leave their last pixels to the scalar version.
 */
#include "engine/ar/CpuImageConversion.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLORA_HAVE_SSSE3_PATH 1
#endif

namespace engine::ar_detail {
namespace {

// The weights add up to 256, so the shift by 8 divides by their sum and white stays 255: (255 *
// 256 + 128) >> 8 = 255. Adding 128 rounds to nearest instead of down. Pure red gives (77 * 255 +
// 128) >> 8 = 77.
inline uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

// One output row; `columns` maps output to source columns (nullptr: the same columns, in order).
template <PixelLayout S, PixelLayout D>
void ConvertRow(const uint8_t* srow, const int* columns, int width, uint8_t* drow) {
  constexpr int sb = S == PixelLayout::RGB24 ? 3 : S == PixelLayout::R8 ? 1 : 4;
  for (int i = 0; i < width; ++i) {
    // The index is widened before the multiplication, so the byte offset is not computed in int.
    const uint8_t* s = srow + static_cast<ptrdiff_t>(columns ? columns[i] : i) * sb;
    uint8_t r, g, b, a;
    if constexpr (S == PixelLayout::R8) {
      // Grey fills all three colour channels and counts as opaque, so an R8 source can feed any of
      // the colour outputs.
      r = g = b = s[0];
      a = 255;
    } else if constexpr (S == PixelLayout::BGRA32) {
      b = s[0];
      g = s[1];
      r = s[2];
      a = s[3];
    } else {
      r = s[0];
      g = s[1];
      b = s[2];
      a = S == PixelLayout::RGB24 ? 255 : s[3];
    }
    if constexpr (D == PixelLayout::RGB24) {
      drow[0] = r;
      drow[1] = g;
      drow[2] = b;
      drow += 3;
    } else if constexpr (D == PixelLayout::RGBA32) {
      drow[0] = r;
      drow[1] = g;
      drow[2] = b;
      drow[3] = a;
      drow += 4;
    } else if constexpr (D == PixelLayout::BGRA32) {
      drow[0] = b;
      drow[1] = g;
      drow[2] = r;
      drow[3] = a;
      drow += 4;
    } else {
      // For an R8 source the three channels are equal and Luma would return the same value, so the
      // arithmetic is skipped.
      drow[0] = S == PixelLayout::R8 ? r : Luma(r, g, b);
      drow += 1;
    }
  }
}

// The hot path (RGBA camera frame to RGB24, columns in order): four pixels a step, 32-bit words.
void RgbaToRgbRow(const uint8_t* s, int width, uint8_t* d) {
  int i = 0;
  // memcpy makes the word loads and stores valid at any alignment; RGB rows often start at
  // addresses that are not multiples of 4.
  for (; i + 4 <= width; i += 4, s += 16, d += 12) {
    uint32_t p0, p1, p2, p3;
    std::memcpy(&p0, s, 4);
    std::memcpy(&p1, s + 4, 4);
    std::memcpy(&p2, s + 8, 4);
    std::memcpy(&p3, s + 12, 4);
    // Little endian: byte 0 is R. Pack RGB RGB RGB RGB into three words.
    uint32_t w0 = (p0 & 0x00FFFFFFu) | (p1 << 24);
    // The first word took R of pixel 1 in its top byte. This one takes the G and B left over, with
    // the alpha masked off, then R and G of pixel 2.
    uint32_t w1 = ((p1 >> 8) & 0x0000FFFFu) | (p2 << 16);
    // B of pixel 2 goes lowest, and the shift by 8 pushes the alpha of pixel 3 out of the word.
    uint32_t w2 = ((p2 >> 16) & 0x000000FFu) | (p3 << 8);
    std::memcpy(d, &w0, 4);
    std::memcpy(d + 4, &w1, 4);
    std::memcpy(d + 8, &w2, 4);
  }
  // Finishes the 0 to 3 pixels left over without touching bytes past the row. The vector versions
  // also end here with their own remainders.
  for (; i < width; ++i, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

#ifdef QUILLORA_HAVE_SSSE3_PATH
// Sixteen pixels a step: four shuffles drop the alpha bytes, three stores write 48 bytes. Into a 16-byte
// aligned row the stores bypass the cache, as a large memcpy does: the frame is written once and read by
// someone else later.
template <bool Stream>
__attribute__((target("ssse3"))) void RgbaToRgbRowSsse3T(const uint8_t* s, int width, uint8_t* d) {
  // An index of -1 writes a zero byte, so each shuffled register holds 12 colour bytes followed by
  // 4 zeros. The OR steps below rely on those zeros.
  const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int i = 0;
  for (; i + 16 <= width; i += 16, s += 64, d += 48) {
    __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), drop);
    __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), drop);
    __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), drop);
    __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), drop);
    // The four 12-byte groups close up into three full registers: 12 bytes of a and 4 of b, then 8
    // of b and 8 of c, then 4 of c and 12 of e.
    __m128i o0 = _mm_or_si128(a, _mm_slli_si128(b, 12));
    __m128i o1 = _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8));
    __m128i o2 = _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4));
    if constexpr (Stream) {
      // Streaming stores fault on an address that is not 16-byte aligned. Each step moves d by 48,
      // a multiple of 16, so a row that starts aligned stays aligned.
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), o0);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), o1);
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), o2);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), o0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), o1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), o2);
    }
  }
  // Streaming stores are weakly ordered. The fence puts them before later stores, such as a flag
  // telling another thread that the frame is ready.
  if constexpr (Stream) _mm_sfence();
  RgbaToRgbRow(s, width - i, d);
}

// Alignment is tested for each row, since it can change within one image: 100 RGB pixels make a
// 300-byte row, so if row 0 is aligned, row 1 is not but row 4 is.
__attribute__((target("ssse3"))) void RgbaToRgbRowSsse3(const uint8_t* s, int width, uint8_t* d) {
  if ((reinterpret_cast<uintptr_t>(d) & 15) == 0) return RgbaToRgbRowSsse3T<true>(s, width, d);
  RgbaToRgbRowSsse3T<false>(s, width, d);
}

// Eight pixels a step: a lane-wise shuffle drops alpha, a cross-lane permute packs the 24 bytes, one 32-byte store
// writes them (its last 8 bytes are rewritten by the next step; the loop stops before it could pass the row's end).
__attribute__((target("avx2"))) void RgbaToRgbRowAvx2(const uint8_t* s, int width, uint8_t* d) {
  const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                        10, 12, 13, 14, -1, -1, -1, -1);
  // Each 128-bit lane ends in a zero word after the shuffle. Words 0-2 and 4-6 hold the pixels and
  // are moved together; the two zero words go last.
  const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int i = 0;
  // The step uses 8 pixels but stores 32 bytes, which need 11 pixels of room: 11 pixels are 33
  // bytes, 10 only 30. At least 3 pixels therefore remain after the last step, and their 9 bytes
  // cover the 8 zero bytes it left behind.
  for (; i + 11 <= width; i += 8, s += 32, d += 24) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, drop), pack);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
  }
  RgbaToRgbRow(s, width - i, d);
}

// The CPU is asked once and the answer kept. The AVX2 code may run only after this check, because
// it would fault on a processor without those instructions.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

void RgbaToRgbRowBest(const uint8_t* s, int width, uint8_t* d) {
#ifdef QUILLORA_HAVE_SSSE3_PATH
  // An aligned row streams through the SSSE3 path; otherwise AVX2 is the faster of the cached ones.
  if (HasSsse3() && (reinterpret_cast<uintptr_t>(d) & 15) == 0) return RgbaToRgbRowSsse3(s, width, d);
  if (HasAvx2()) return RgbaToRgbRowAvx2(s, width, d);
  if (HasSsse3()) return RgbaToRgbRowSsse3(s, width, d);
#endif
  RgbaToRgbRow(s, width, d);
}

using RowFn = void (*)(const uint8_t*, const int*, int, uint8_t*);

// Together with Pick, turns two run-time layouts into one of 16 compiled row loops, so the pixel
// loop itself has no layout branches. A value outside the enum gives nullptr.
template <PixelLayout S>
RowFn PickDst(PixelLayout d) {
  switch (d) {
    case PixelLayout::RGB24: return &ConvertRow<S, PixelLayout::RGB24>;
    case PixelLayout::RGBA32: return &ConvertRow<S, PixelLayout::RGBA32>;
    case PixelLayout::BGRA32: return &ConvertRow<S, PixelLayout::BGRA32>;
    case PixelLayout::R8: return &ConvertRow<S, PixelLayout::R8>;
  }
  return nullptr;
}

RowFn Pick(PixelLayout s, PixelLayout d) {
  switch (s) {
    case PixelLayout::RGBA32: return PickDst<PixelLayout::RGBA32>(d);
    case PixelLayout::RGB24: return PickDst<PixelLayout::RGB24>(d);
    case PixelLayout::BGRA32: return PickDst<PixelLayout::BGRA32>(d);
    case PixelLayout::R8: return PickDst<PixelLayout::R8>(d);
  }
  return nullptr;
}

}  // namespace

int BytesPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::RGBA32:
    case PixelLayout::BGRA32: return 4;
    case PixelLayout::RGB24: return 3;
    case PixelLayout::R8: return 1;
  }
  return 0;
}

void ConvertPixels(const uint8_t* src, int srcStride, PixelLayout srcLayout, ConversionRect in, uint8_t* dst,
                   int outWidth, int outHeight, PixelLayout dstLayout, bool mirrorRows, bool mirrorColumns) {
  // Also keeps the divisions by outWidth and outHeight below from dividing by zero.
  if (outWidth <= 0 || outHeight <= 0) return;
  const int sb = BytesPerPixel(srcLayout);
  const size_t dstStride = static_cast<size_t>(outWidth) * BytesPerPixel(dstLayout);
  // With equal widths and no mirroring the mapping would give column i for i, so no table is built
  // and the faster row copies become possible.
  const bool identityColumns = !mirrorColumns && outWidth == in.width;
  std::vector<int> columns;
  if (!identityColumns) {
    columns.resize(static_cast<size_t>(outWidth));
    for (int i = 0; i < outWidth; ++i) {
      // Samples at the centre of each output pixel. Going from 8 columns to 4 gives (2i + 1) * 8 /
      // 8, which is columns 1, 3, 5 and 7; mirrored, they become 6, 4, 2 and 0. The 64-bit product
      // avoids overflow on large widths.
      int c = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * in.width / (2 * static_cast<int64_t>(outWidth)));
      if (c >= in.width) c = in.width - 1;
      columns[static_cast<size_t>(i)] = mirrorColumns ? in.width - 1 - c : c;
    }
  }
  RowFn row = Pick(srcLayout, dstLayout);
  // Only the columns matter for a whole-row copy: skipped or reversed rows merely change which
  // source row is copied.
  const bool same = srcLayout == dstLayout && identityColumns;
  const bool fastRgb = srcLayout == PixelLayout::RGBA32 && dstLayout == PixelLayout::RGB24 && identityColumns;
  for (int j = 0; j < outHeight; ++j) {
    int r = static_cast<int>((2 * static_cast<int64_t>(j) + 1) * in.height / (2 * static_cast<int64_t>(outHeight)));
    if (r >= in.height) r = in.height - 1;
    if (mirrorRows) r = in.height - 1 - r;
    // The rectangle's offset is applied here, so the column table counts from the rectangle's left
    // edge and not from the image's.
    const uint8_t* srow = src + static_cast<ptrdiff_t>(in.y + r) * srcStride + static_cast<ptrdiff_t>(in.x) * sb;
    uint8_t* drow = dst + static_cast<size_t>(j) * dstStride;
    if (same) {
      std::memcpy(drow, srow, dstStride);
    } else if (fastRgb) {
      RgbaToRgbRowBest(srow, outWidth, drow);
    } else {
      row(srow, identityColumns ? nullptr : columns.data(), outWidth, drow);
    }
  }
}

}  // namespace engine::ar_detail
