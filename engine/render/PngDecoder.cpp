#include "engine/render/PngDecoder.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// Room after the last row for the four-byte loads of three-byte pixels.
constexpr size_t kSlack = 16;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

PngStatus Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return PngStatus::Invalid;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
  return d.get();
}

uint8_t PaethScalar(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

void UnfilterScalar(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
  switch (type) {
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3:
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + PaethScalar(row[i - bpp], prev[i], prev[i - bpp]));
      break;
    default: break;
  }
}

#if defined(__SSE2__)
// Sub, Avg and Paeth carry a dependency from one pixel to the next, so they go a pixel at a time in 16-bit lanes.
// Three-byte pixels load four bytes (the slack and the next row's filter byte make that safe) and store three.
template <size_t Bpp>
void UnfilterPixels(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n) {
  static_assert(Bpp == 3 || Bpp == 4);
  const __m128i zero = _mm_setzero_si128();
  auto load = [&](const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
  };
  auto store = [](uint8_t* p, __m128i v) {
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(p, &packed, Bpp);
  };
  const __m128i mask = _mm_set1_epi16(0xFF);
  __m128i a = zero, c = zero;
  for (size_t i = 0; i + Bpp <= n; i += Bpp) {
    const __m128i x = load(row + i);
    __m128i out;
    if (type == 1) {
      out = _mm_and_si128(_mm_add_epi16(x, a), mask);
    } else if (type == 3) {
      const __m128i b = load(prev + i);
      out = _mm_and_si128(_mm_add_epi16(x, _mm_srli_epi16(_mm_add_epi16(a, b), 1)), mask);
    } else {
      const __m128i b = load(prev + i);
      const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
      const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
      const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
      const __m128i sum = _mm_add_epi16(bc, ac);
      const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
      const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
      const __m128i useB = _mm_cmpeq_epi16(pb, smallest);
      __m128i pred = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
      const __m128i useA = _mm_cmpeq_epi16(pa, smallest);
      pred = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, pred));
      out = _mm_and_si128(_mm_add_epi16(x, pred), mask);
      c = b;
    }
    store(row + i, out);
    a = out;
  }
}
#endif

void Unfilter(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
#if defined(__SSE2__)
  // Up has no dependency along the row, but the compiler leaves the byte loop scalar (row and prev might overlap).
  if (type == 2) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    for (; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
    return;
  }
  if (type != 0 && type != 2 && (bpp == 3 || bpp == 4) && n % bpp == 0) {
    if (bpp == 4)
      UnfilterPixels<4>(type, row, prev, n);
    else
      UnfilterPixels<3>(type, row, prev, n);
    return;
  }
#endif
  UnfilterScalar(type, row, prev, n, bpp);
}

// What the chunks say, with the image data left where it lies.
struct PngInfo {
  uint32_t width = 0, height = 0;
  uint8_t colorType = 0;
  uint8_t palette[256 * 4];
  size_t paletteSize = 0;
  bool paletteAlpha = false;
  std::vector<std::span<const uint8_t>> idat;
  size_t compressedSize = 0;
  size_t bpp = 1;       // bytes a pixel in the file
  size_t native = 1;    // channels the file's own pixels give
  size_t rowBytes = 0;  // one row's samples, without the filter byte
};

PngStatus Scan(std::span<const uint8_t> bytes, int maxSide, int channels, PngInfo& info, std::string* error) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return PngStatus::NotHandled;
  if (channels != 0 && channels != 4) return Fail(error, "unsupported channel request");

  uint32_t& width = info.width;
  uint32_t& height = info.height;
  uint8_t depth = 0, interlace = 0;
  uint8_t& colorType = info.colorType;
  bool header = false, colourKey = false;
  uint8_t* palette = info.palette;
  size_t& paletteSize = info.paletteSize;
  bool& paletteAlpha = info.paletteAlpha;
  auto& idat = info.idat;
  size_t& compressedSize = info.compressedSize;

  size_t at = 8;
  while (bytes.size() - at >= 8) {
    const uint32_t length = Be32(bytes.data() + at);
    const uint8_t* type = bytes.data() + at + 4;
    if (length > 0x7FFFFFFFu || length > bytes.size() - at - 8)
      return Fail(error, "a chunk runs past the end of the file");
    const uint8_t* data = type + 4;
    const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
    if (!header && !isHeader) {
      if (std::memcmp(type, "CgBI", 4) == 0) return PngStatus::NotHandled;
      return Fail(error, "the first chunk is not IHDR");
    }
    if (isHeader) {
      if (header || length != 13) return Fail(error, "bad IHDR");
      header = true;
      width = Be32(data);
      height = Be32(data + 4);
      depth = data[8];
      colorType = data[9];
      interlace = data[12];
      if (data[10] != 0 || data[11] != 0 || interlace > 1)
        return Fail(error, "unknown compression, filter or interlace method");
      const bool validDepth =
          (colorType == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
          (colorType == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
          ((colorType == 2 || colorType == 4 || colorType == 6) && (depth == 8 || depth == 16));
      if (!validDepth) return Fail(error, "bad bit depth for the colour type");
      if (width == 0 || height == 0) return Fail(error, "zero width or height");
      if (width > static_cast<uint32_t>(maxSide) || height > static_cast<uint32_t>(maxSide))
        return Fail(error, "image larger than allowed");
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (length % 3 != 0 || length / 3 > 256 || length == 0) return Fail(error, "bad palette");
      paletteSize = length / 3;
      for (size_t i = 0; i < paletteSize; ++i) {
        palette[i * 4 + 0] = data[i * 3 + 0];
        palette[i * 4 + 1] = data[i * 3 + 1];
        palette[i * 4 + 2] = data[i * 3 + 2];
        palette[i * 4 + 3] = 255;
      }
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (colorType == 3) {
        if (paletteSize == 0 || length > paletteSize) return Fail(error, "bad palette transparency");
        for (size_t i = 0; i < length; ++i) palette[i * 4 + 3] = data[i];
        paletteAlpha = true;
      } else {
        colourKey = true;
      }
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      idat.emplace_back(data, length);
      compressedSize += length;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    } else if ((type[0] & 0x20) == 0) {
      return Fail(error, "unknown critical chunk");
    }
    at += 8 + static_cast<size_t>(length);
    at += std::min<size_t>(4, bytes.size() - at);  // CRC (not checked; a file cut short there still shows)
  }
  if (!header) return Fail(error, "no IHDR");
  if (depth != 8 || interlace != 0 || colourKey) return PngStatus::NotHandled;
  if (colorType == 3 && paletteSize == 0) return Fail(error, "palette image without a palette");
  if (idat.empty()) return Fail(error, "no image data");

  info.bpp = colorType == 0 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
  info.native = colorType == 3 ? (paletteAlpha ? 4 : 3) : info.bpp;
  info.rowBytes = static_cast<size_t>(width) * info.bpp;
  return PngStatus::Ok;
}

// One unfiltered row of the file's samples into `channels` 8-bit channels (the file's own, or RGBA).
void ConvertRow(const PngInfo& info, const uint8_t* src, uint8_t* dst, size_t outChannels) {
  const size_t w = info.width;
  if (info.colorType == 3) {
    for (size_t x = 0; x < w; ++x) {
      // An index past the palette reads as transparent black rather than whatever memory follows it.
      const uint8_t* p = src[x] < info.paletteSize ? info.palette + src[x] * 4 : nullptr;
      for (size_t k = 0; k < outChannels; ++k) dst[x * outChannels + k] = p ? p[k] : 0;
    }
    return;
  }
  if (outChannels == info.bpp) {
    std::memcpy(dst, src, info.rowBytes);
    return;
  }
  for (size_t x = 0; x < w; ++x) {
    const uint8_t* s = src + x * info.bpp;
    uint8_t* d = dst + x * 4;
    switch (info.colorType) {
      case 0: d[0] = d[1] = d[2] = s[0], d[3] = 255; break;
      case 4: d[0] = d[1] = d[2] = s[0], d[3] = s[1]; break;
      default: d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255; break;
    }
  }
}

}  // namespace

PngStatus PngDecoder::Decode(std::span<const uint8_t> bytes, int maxSide, int channels, PngPixels& out,
                             std::string* error) {
  PngInfo info;
  if (const PngStatus st = Scan(bytes, maxSide, channels, info, error); st != PngStatus::Ok) return st;
  const auto& idat = info.idat;
  const uint32_t width = info.width, height = info.height;
  const uint8_t colorType = info.colorType;
  const size_t bpp = info.bpp;
  const size_t w = width, h = height;
  const size_t rowBytes = w * bpp, stride = rowBytes + 1;
  const size_t rawSize = stride * h;

  std::vector<uint8_t> joined;
  std::span<const uint8_t> compressed = idat.front();
  if (idat.size() > 1) {
    joined.reserve(info.compressedSize);
    for (auto part : idat) joined.insert(joined.end(), part.begin(), part.end());
    compressed = joined;
  }

  std::vector<uint8_t> raw(rawSize + kSlack);
  size_t produced = 0;
  const libdeflate_result r = libdeflate_zlib_decompress(ThreadDecompressor(), compressed.data(), compressed.size(),
                                                         raw.data(), rawSize, &produced);
  if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return Fail(error, "more image data than the rows hold");
  if (r != LIBDEFLATE_SUCCESS) return Fail(error, "corrupt image data");
  if (produced != rawSize) return Fail(error, "image data ends early");
  std::vector<uint8_t>().swap(joined);

  // Undo the filters in place: each row's previous row is already plain by the time it is needed.
  const std::vector<uint8_t> zeros(rowBytes + kSlack, 0);
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = raw.data() + y * stride;
    if (row[0] > 4) return Fail(error, "unknown row filter");
    Unfilter(row[0], row + 1, y == 0 ? zeros.data() : row + 1 - stride, rowBytes, bpp);
  }

  const size_t native = info.native;
  const size_t outChannels = channels == 0 ? native : 4;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.channels = static_cast<int>(outChannels);

  if (colorType != 3 && outChannels == bpp) {
    // Same layout: drop the filter bytes, then turn the rows bottom first, all within the inflate buffer.
    for (size_t y = 0; y < h; ++y) std::memmove(raw.data() + y * rowBytes, raw.data() + y * stride + 1, rowBytes);
    std::vector<uint8_t> tmp(rowBytes);
    for (size_t y = 0; y < h / 2; ++y) {
      uint8_t* top = raw.data() + y * rowBytes;
      uint8_t* bottom = raw.data() + (h - 1 - y) * rowBytes;
      std::memcpy(tmp.data(), top, rowBytes);
      std::memcpy(top, bottom, rowBytes);
      std::memcpy(bottom, tmp.data(), rowBytes);
    }
    raw.resize(h * rowBytes);
    out.pixels = std::move(raw);
    return PngStatus::Ok;
  }

  out.pixels.assign(w * h * outChannels, 0);
  for (size_t y = 0; y < h; ++y)
    ConvertRow(info, raw.data() + y * stride + 1, out.pixels.data() + (h - 1 - y) * w * outChannels, outChannels);
  return PngStatus::Ok;
}

namespace {

// The zlib stream of a file's IDAT chunks, inflated a given number of bytes at a time; the inflate keeps its own window
// of history, so the output can be one strip of rows reused for the whole file.
class Inflater {
 public:
  explicit Inflater(const PngInfo& info) : info_(info), z_(std::make_unique<inflate_state>()) {
    isal_inflate_init(z_.get());
    z_->crc_flag = ISAL_ZLIB;
  }

  // Exactly n bytes into out; the reason when the stream cannot give them.
  const char* Fill(uint8_t* out, size_t n) {
    z_->next_out = out;
    z_->avail_out = static_cast<uint32_t>(n);
    while (z_->avail_out > 0) {
      const bool more = Feed();
      const uint32_t before = z_->avail_out;
      if (isal_inflate(z_.get()) < 0) return "corrupt image data";
      if (z_->avail_out == 0) break;
      if (z_->block_state == ISAL_BLOCK_FINISH || (!more && z_->avail_out == before)) return "image data ends early";
    }
    return nullptr;
  }

  // After the last row only the stream's end and its checksum may follow.
  const char* Finish() {
    uint8_t extra[1];
    while (z_->block_state != ISAL_BLOCK_FINISH) {
      const bool more = Feed();
      const uint32_t inBefore = z_->avail_in;
      z_->next_out = extra;
      z_->avail_out = 1;
      if (isal_inflate(z_.get()) < 0) return "corrupt image data";
      if (z_->avail_out == 0) return "more image data than the rows hold";
      if (z_->block_state != ISAL_BLOCK_FINISH && !more && z_->avail_in == inBefore) return "corrupt image data";
    }
    return nullptr;
  }

 private:
  bool Feed() {
    while (z_->avail_in == 0 && next_ < info_.idat.size()) {
      z_->next_in = const_cast<uint8_t*>(info_.idat[next_].data());
      z_->avail_in = static_cast<uint32_t>(info_.idat[next_].size());
      ++next_;
    }
    return z_->avail_in > 0;
  }

  const PngInfo& info_;
  std::unique_ptr<inflate_state> z_;
  size_t next_ = 0;
};

// Strips inflated on a thread of their own, a few ahead of the rows' filters and their consumer: the inflate is the
// longer half of a large image's decode. Small pictures are inflated in line.
class StripSource {
 public:
  static constexpr size_t kRing = 3;

  // Strips of `stripRows` rows of `stride` bytes (the last one shorter) making `rows` rows.
  StripSource(const PngInfo& info, size_t stripRows, size_t stride, size_t rows)
      : inflater_(info),
        stripRows_(stripRows),
        stride_(stride),
        rows_(rows),
        strips_((rows + stripRows - 1) / stripRows) {
    const bool threaded = strips_ > 2;
    ring_.resize(threaded ? kRing : 1);
    for (auto& b : ring_) b.resize(stripRows * stride + kSlack);
    if (threaded) thread_ = std::thread([this] { Produce(); });
  }
  size_t strips() const { return strips_; }
  size_t RowsOf(size_t k) const { return std::min(stripRows_, rows_ - k * stripRows_); }
  ~StripSource() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Strip k (taken in order), or null with the reason in `error`.
  uint8_t* Get(size_t k, const char*& error) {
    if (!thread_.joinable()) {
      error = inflater_.Fill(ring_[0].data(), RowsOf(k) * stride_);
      if (!error && k + 1 == strips_) error = inflater_.Finish();
      return error ? nullptr : ring_[0].data();
    }
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return produced_ > k || error_; });
    if (produced_ <= k) {
      error = error_;
      return nullptr;
    }
    return ring_[k % kRing].data();
  }
  // Strip k is used up; its buffer may take the next one.
  void Release() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      ++consumed_;
    }
    cv_.notify_all();
  }
  // The reason the stream ended wrong after the last strip, once every strip was taken.
  const char* End() {
    if (!thread_.joinable()) return nullptr;  // checked with the last strip
    thread_.join();
    return error_;
  }

 private:
  void Produce() {
    for (size_t k = 0; k < strips_; ++k) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || produced_ - consumed_ < kRing; });
        if (stop_) return;
      }
      const char* e = inflater_.Fill(ring_[k % kRing].data(), RowsOf(k) * stride_);
      std::lock_guard lock(mutex_);
      if (e) {
        error_ = e;
        cv_.notify_all();
        return;
      }
      ++produced_;
      cv_.notify_all();
    }
    const char* e = inflater_.Finish();
    std::lock_guard lock(mutex_);
    error_ = e;
  }

  Inflater inflater_;
  size_t stripRows_, stride_, rows_, strips_;
  std::vector<std::vector<uint8_t>> ring_;
  std::mutex mutex_;
  std::condition_variable cv_;
  size_t produced_ = 0, consumed_ = 0;
  bool stop_ = false;
  const char* error_ = nullptr;
  std::thread thread_;
};

}  // namespace

PngStatus PngDecoder::DecodeRows(std::span<const uint8_t> bytes, int maxSide,
                                 const std::function<bool(int, int)>& header, const RowsSink& sink,
                                 std::string* error) {
  PngInfo info;
  if (const PngStatus st = Scan(bytes, maxSide, 4, info, error); st != PngStatus::Ok) return st;
  const size_t h = info.height, rowBytes = info.rowBytes, stride = rowBytes + 1,
               outRow = static_cast<size_t>(info.width) * 4;
  const size_t blockRows = std::clamp<size_t>((size_t{256} << 10) / outRow, 1, h);
  // The inflate starts before the caller makes room for the picture (a texture's storage takes a while to make).
  StripSource source(info, blockRows, stride, h);
  if (!header(static_cast<int>(info.width), static_cast<int>(info.height))) return PngStatus::NotHandled;
  std::vector<uint8_t> prev(rowBytes + kSlack, 0), out(blockRows * outRow);
  for (size_t k = 0; k < source.strips(); ++k) {
    const size_t rows = source.RowsOf(k);
    const char* why = nullptr;
    uint8_t* raw = source.Get(k, why);
    if (!raw) return Fail(error, why);
    for (size_t i = 0; i < rows; ++i) {
      uint8_t* row = raw + i * stride;
      if (row[0] > 4) return Fail(error, "unknown row filter");
      Unfilter(row[0], row + 1, i == 0 ? prev.data() : row + 1 - stride, rowBytes, info.bpp);
      ConvertRow(info, row + 1, out.data() + (rows - 1 - i) * outRow, 4);
    }
    std::memcpy(prev.data(), raw + (rows - 1) * stride + 1, rowBytes);
    source.Release();
    sink(out.data(), static_cast<int>(k * blockRows), static_cast<int>(rows));
  }
  if (const char* why = source.End()) return Fail(error, why);
  return PngStatus::Ok;
}

}  // namespace engine
