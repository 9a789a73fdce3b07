/*
 * Keeps a texture's pixels in a CPU copy, data_, and moves them to a GL texture. Pixel edits, raw
 * loads, image decoding and framebuffer reads change data_; Apply, or a first NativeTexture call,
 * hands it to Upload, which allocates or refills the GL storage. Two worker routes skip the
 * editing stage: CreateOnWorkerContext uploads ready data at once, and RowUpload streams rows and
 * builds the mips itself. valid_, readable_ and gpuAllocated_ decide which calls work, and a
 * successful Allocate sets all three afresh.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Debug.h"
#include "engine/render/GLInternal.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTarget.h"

namespace engine {
namespace {

struct GLFormat {
  GLint internal;
  GLenum format;
  GLenum type;
};

GLFormat FormatOf(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::RGB24: return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::RFloat: return {GL_R32F, GL_RED, GL_FLOAT};
    case TextureFormat::RGBAFloat: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

bool IsFloat(TextureFormat f) { return f == TextureFormat::RFloat || f == TextureFormat::RGBAFloat; }

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first
// because a value above 1 would not fit a byte.
uint8_t To8(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Maps a coordinate outside the texture to one inside; size must be above 0. MirrorOnce ends in
// the clamp, as in GLWrap. With size 4, Repeat turns -1 into 3, adding size back because C++ %
// keeps the sign. Mirror has period 8, so 4 becomes 8 - 1 - 4 = 3, and -1 becomes 7, then 0.
int Wrap(int v, int size, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Repeat) {
    int m = v % size;
    return m < 0 ? m + size : m;
  }
  if (mode == TextureWrapMode::Mirror) {
    int period = size * 2;
    int m = v % period;
    if (m < 0) m += period;
    return m < size ? m : period - 1 - m;
  }
  return std::clamp(v, 0, size - 1);
}

// Channels the format lacks are dropped. 8-bit formats clamp to 0–1, while float formats keep the
// value as it is. memcpy is used because p need not be aligned for a float.
void WritePixel(uint8_t* p, TextureFormat f, const Color& c) {
  switch (f) {
    case TextureFormat::R8: p[0] = To8(c.r); break;
    case TextureFormat::RGB24:
      p[0] = To8(c.r);
      p[1] = To8(c.g);
      p[2] = To8(c.b);
      break;
    case TextureFormat::RGBA32:
      p[0] = To8(c.r);
      p[1] = To8(c.g);
      p[2] = To8(c.b);
      p[3] = To8(c.a);
      break;
    case TextureFormat::ARGB32:
      p[0] = To8(c.a);
      p[1] = To8(c.r);
      p[2] = To8(c.g);
      p[3] = To8(c.b);
      break;
    case TextureFormat::RFloat: std::memcpy(p, &c.r, 4); break;
    case TextureFormat::RGBAFloat: {
      float v[4] = {c.r, c.g, c.b, c.a};
      std::memcpy(p, v, 16);
      break;
    }
  }
}

// Inverse of WritePixel up to 8-bit rounding. Missing colour channels come back as 0 and a missing
// alpha as 1, so an R8 pixel reads as a shade of red, not gray.
Color ReadPixel(const uint8_t* p, TextureFormat f) {
  switch (f) {
    case TextureFormat::R8: return {p[0] / 255.0f, 0, 0, 1};
    case TextureFormat::RGB24: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    case TextureFormat::RGBA32: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    case TextureFormat::ARGB32: return {p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f};
    case TextureFormat::RFloat: {
      float v;
      std::memcpy(&v, p, 4);
      return {v, 0, 0, 1};
    }
    case TextureFormat::RGBAFloat: {
      float v[4];
      std::memcpy(v, p, 16);
      return {v[0], v[1], v[2], v[3]};
    }
  }
  return {};
}

// One row of the next mip level from rows r0 and r1 of a level `sw` RGBA pixels wide: each pixel the rounded average of
// a 2×2 block, the last column clamped on odd widths (BuildMipChain's rule).
void AverageRows(const uint8_t* r0, const uint8_t* r1, int sw, int dw, uint8_t* d) {
  int x = 0;
#if defined(__SSE2__)
  // Each pass turns four source pixels per row into two output pixels. Bytes are widened to 16
  // bits because four of them plus the rounding 2 reach 1022. lo and hi hold vertical sums, the
  // 8-byte shift adds each right pixel to its left one, and the last shift divides by 4: 10, 11,
  // 12, 13 give 48 / 4 = 12.
  if (sw % 2 == 0) {
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (; x + 2 <= dw; x += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x * 8));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x * 8));
      const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));  // source pixels 0, 1
      const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));  // source pixels 2, 3
      const __m128i p0 = _mm_add_epi16(lo, _mm_srli_si128(lo, 8)), p1 = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
      const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(p0, p1), two), 2);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x * 4), _mm_packus_epi16(sum, sum));
    }
  }
#endif
  // Finishes what the SSE2 loop left, or does the whole row without it. The clamps act at width 1,
  // where both columns are column 0. At width 5, dw is 2 and columns 0 to 3 are read.
  for (; x < dw; ++x) {
    const size_t x0 = static_cast<size_t>(std::min(2 * x, sw - 1)) * 4,
                 x1 = static_cast<size_t>(std::min(2 * x + 1, sw - 1)) * 4;
    for (size_t c = 0; c < 4; ++c)
      d[static_cast<size_t>(x) * 4 + c] =
          static_cast<uint8_t>((unsigned{r0[x0 + c]} + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
  }
}

std::shared_ptr<Texture2D> OnePixel(const char* name, Color c) {
  auto t = Texture2D::Create(1, 1, TextureFormat::RGBA32);
  t->name = name;
  t->SetPixel(0, 0, c);
  t->Apply(false);
  return t;
}

}  // namespace

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8: return 1;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
    case TextureFormat::RFloat: return 4;
    case TextureFormat::RGBAFloat: return 16;
  }
  return 4;
}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, TextureFormat format, bool mipChain, bool) {
  std::shared_ptr<Texture2D> t(new Texture2D());
  t->Allocate(width, height, format, mipChain);
  return t;
}

// data must hold exactly level 0: 4x2 in RGB24 needs 24 bytes. On a mismatch the texture comes
// back unallocated and data keeps its contents; otherwise the buffer is moved in. A side of 0 or
// less makes need 0, so a negative size never reaches the size_t product.
std::shared_ptr<Texture2D> Texture2D::CreateFromRawData(int width, int height, TextureFormat format, bool mipChain,
                                                        std::vector<uint8_t>&& data) {
  std::shared_ptr<Texture2D> t(new Texture2D());
  const size_t need = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) *
                                                    static_cast<size_t>(BytesPerPixel(format))
                                              : 0;
  if (data.size() != need || need == 0) {
    Debug::LogErrorFormat("Texture2D::CreateFromRawData: {} bytes given for {}x{}", data.size(), width, height);
    return t;
  }
  t->Allocate(width, height, format, mipChain, &data);
  return t;
}

// Null means the thread got no context; a texture with valid_ false means the data did not fit.
// Otherwise the result lives on the GPU alone. levels starts at mip 1, and leaving it empty means
// no mip chain.
std::shared_ptr<Texture2D> Texture2D::CreateOnWorkerContext(int width, int height, TextureFormat format,
                                                            std::vector<uint8_t>&& level0,
                                                            std::vector<std::vector<uint8_t>>&& levels) {
  if (!RenderDevice::MakeWorkerContextCurrent()) return nullptr;
  auto t = CreateFromRawData(width, height, format, !levels.empty(), std::move(level0));
  if (!t->valid() || (!levels.empty() && !t->SetMipChain(std::move(levels)))) {
    t->valid_ = false;
    return t;
  }
  t->Upload(false, false);
  // Without this wait another context sharing the texture could sample it before its pixels have
  // arrived.
  glFinish();
  // readable_ must fall together with the CPU copy, or Apply would upload from an empty buffer.
  // The swap releases the capacity, which clear would keep.
  t->readable_ = false;
  std::vector<uint8_t>().swap(t->data_);
  return t;
}

// Rows of one level on their way to the GL: a strip filled from its top row down, sent when its bottom row is in.
struct Texture2D::RowUpload::Level {
  int width = 0, height = 0;
  size_t rowBytes = 0;
  int stripRows = 1;
  std::vector<uint8_t> strip;
  int stripLow = -1, stripHigh = -1;  // GL rows the current strip covers
  std::vector<uint8_t> pending;       // an odd row of the level above, waiting for its even partner
};

// Null means no worker context. A refused size still gives an object, but its texture is invalid:
// AddRows then returns at once and Finish hands the texture back, neither touching the empty
// levels_.
std::unique_ptr<Texture2D::RowUpload> Texture2D::BeginRowUpload(int width, int height, bool mipChain) {
  if (!RenderDevice::MakeWorkerContextCurrent()) return nullptr;
  std::unique_ptr<RowUpload> u(new RowUpload());
  u->tex_.reset(new Texture2D());
  Texture2D& t = *u->tex_;
  // The size check without a CPU copy: Allocate would zero one.
  std::vector<uint8_t> none;
  if (!t.Allocate(width, height, TextureFormat::RGBA32, mipChain, &none)) return u;
  const int levels = t.mipChain_ ? t.mipLevels_ : 1;
  constexpr size_t kStripBytes = size_t{256} << 10;
  for (int l = 0; l < levels; ++l) {
    RowUpload::Level L;
    L.width = std::max(1, width >> l);
    L.height = std::max(1, height >> l);
    L.rowBytes = static_cast<size_t>(L.width) * 4;
    // A strip stays within 256 KiB where it can, with at least one row and no more than the level
    // has. A level 1024 pixels wide has rows of 4096 bytes, so a strip takes up to 64 rows.
    L.stripRows = static_cast<int>(std::clamp<size_t>(kStripBytes / L.rowBytes, 1, static_cast<size_t>(L.height)));
    // Level 0 needs no strip because AddRows sends the caller's rows directly. pending is as wide
    // as the level above, whose row it holds.
    if (l > 0) {
      L.strip.resize(static_cast<size_t>(L.stripRows) * L.rowBytes);
      L.pending.resize(u->levels_.back().rowBytes);
    }
    u->levels_.push_back(std::move(L));
  }
  const GLFormat f = FormatOf(TextureFormat::RGBA32);
  glGenTextures(1, &t.tex_);
  glBindTexture(GL_TEXTURE_2D, t.tex_);
  glTexStorage2D(GL_TEXTURE_2D, levels, f.internal, width, height);
  glBindTexture(GL_TEXTURE_2D, 0);
  // glTexStorage2D fixes size and format for good, so a later Upload must refill this storage or
  // make a new texture object.
  t.immutable_ = true;
  t.readable_ = false;
  return u;
}

// Defined after Level, because destroying levels_ needs the complete type.
Texture2D::RowUpload::~RowUpload() = default;

// Blocks come from the top of the picture down, but inside a block the first row is the lowest. At
// height 8 a first block of 3 rows covers GL rows 5 to 7: low = 8 - 0 - 3 = 5. The binding and
// unpack alignment set here also serve the uploads in Placed.
void Texture2D::RowUpload::AddRows(const uint8_t* rows, int count) {
  if (!tex_->valid_ || count <= 0) return;
  const Level& L0 = levels_[0];
  if (count > L0.height - nextTop_) {
    Debug::LogErrorFormat("Texture2D::RowUpload: {} rows past the picture's {}", count - (L0.height - nextTop_),
                          L0.height);
    tex_->valid_ = false;
    return;
  }
  const int low = L0.height - nextTop_ - count;  // GL row of the block's first (lowest) row
  glBindTexture(GL_TEXTURE_2D, tex_->tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, low, L0.width, count, GL_RGBA, GL_UNSIGNED_BYTE, rows);
  // Fed from the highest row to the lowest, so that Feed gets the odd row of a pair before its
  // even one.
  if (levels_.size() > 1)
    for (int i = count - 1; i >= 0; --i) Feed(1, low + i, rows + static_cast<size_t>(i) * L0.rowBytes);
  glBindTexture(GL_TEXTURE_2D, 0);
  nextTop_ += count;
}

// A row of the level above reaches `level`; rows come from the top down, so an odd row waits for the even one below it.
void Texture2D::RowUpload::Feed(size_t level, int srcY, const uint8_t* src) {
  Level& L = levels_[level];
  const Level& S = levels_[level - 1];
  // A level one row high has no pairs, so the row is averaged with itself and only the width
  // shrinks.
  if (S.height == 1) {
    L.stripLow = L.stripHigh = 0;
    uint8_t* dst = L.strip.data();
    AverageRows(src, src, S.width, L.width, dst);
    Placed(level, 0, dst);
    return;
  }
  if (srcY >= 2 * L.height) return;  // the last row of an odd height has no partner
  if (srcY % 2 == 1) {
    std::memcpy(L.pending.data(), src, S.rowBytes);
    return;
  }
  const int y = srcY / 2;
  // The first row of a level, or one below the current strip, opens a new strip. With 10 rows and
  // stripRows 4 the strips cover rows 9–6, 5–2 and 1–0; the max stops the last one at row 0.
  if (y < L.stripLow || L.stripLow < 0) {
    L.stripHigh = y;
    L.stripLow = std::max(0, y - L.stripRows + 1);
  }
  uint8_t* dst = L.strip.data() + static_cast<size_t>(y - L.stripLow) * L.rowBytes;
  // src is the lower, even row; pending holds the odd row above it, stored by an earlier call.
  AverageRows(src, L.pending.data(), S.width, L.width, dst);
  Placed(level, y, dst);
}

// Takes a finished row of level and passes it on, so one source row can ripple through several
// levels as Feed and Placed call each other. Rows arrive downwards, so once stripLow is in, the
// whole strip is filled and can be sent; its buffer is then free for the next strip.
void Texture2D::RowUpload::Placed(size_t level, int y, uint8_t* row) {
  Level& L = levels_[level];
  if (level + 1 < levels_.size()) Feed(level + 1, y, row);
  if (y != L.stripLow) return;
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, L.stripLow, L.width, L.stripHigh - L.stripLow + 1,
                  GL_RGBA, GL_UNSIGNED_BYTE, L.strip.data());
}

// Gives the texture away and leaves tex_ null, so the object must not be used afterwards. Missing
// rows make the texture invalid, because its lower part would hold undefined pixels.
std::shared_ptr<Texture2D> Texture2D::RowUpload::Finish() {
  Texture2D& t = *tex_;
  if (t.valid_ && nextTop_ != levels_[0].height) {
    Debug::LogErrorFormat("Texture2D::RowUpload: {} of {} rows came", nextTop_, levels_[0].height);
    t.valid_ = false;
  }
  if (!t.valid_) return std::move(tex_);
  glBindTexture(GL_TEXTURE_2D, t.tex_);
  t.ApplySamplerState(t.mipChain_);
  t.samplerDirty_ = false;
  glBindTexture(GL_TEXTURE_2D, 0);
  glFinish();
  t.gpuAllocated_ = true;
  t.gpuDirty_ = false;
  gl::CheckErrors("Texture2D::RowUpload");
  return std::move(tex_);
}

Texture2D::~Texture2D() {
  // A texture let go on a worker is deleted through that thread's shared context.
  if (tex_ && (RenderDevice::MakeWorkerContextCurrent() || RenderDevice::HasContext())) glDeleteTextures(1, &tex_);
}

// Sets size, format and CPU copy without uploading. A null data gives zeroed pixels; otherwise the
// vector is taken over as it is, even empty, which BeginRowUpload relies on. On refusal the
// texture becomes 0x0 and invalid, and its old pixels are gone.
bool Texture2D::Allocate(int width, int height, TextureFormat format, bool mipChain, std::vector<uint8_t>* data) {
  int maxSize = RenderDevice::HasContext() || RenderDevice::EnsureContext() ? RenderDevice::MaxTextureSize() : 16384;
  if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
    Debug::LogErrorFormat("Texture2D: size {}x{} refused (each side must be 1 to {})", width, height, maxSize);
    width_ = height_ = 0;
    data_.clear();
    valid_ = false;
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  mipChain_ = mipChain && !IsFloat(format);
  // Counts the levels down to 1x1: 8x4 gives 4 (8x4, 4x2, 2x1, 1x1). It is set even when mipChain_
  // is false, so test mipChain_ first.
  mipLevels_ = 1 + static_cast<int>(std::floor(std::log2(std::max(width, height))));
  if (data)
    data_ = std::move(*data);  // size checked by the caller
  else
    data_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(BytesPerPixel(format)),
                 0);
  // Mips set for the old size would not fit the new one. Clearing gpuAllocated_ below makes the
  // next Upload specify storage again, while tex_ stays for it to reuse or replace.
  pendingMips_.clear();
  readable_ = true;
  valid_ = true;
  gpuDirty_ = true;
  gpuAllocated_ = false;
  return true;
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
  return Allocate(width, height, format, mipChain);
}

// Does no bounds check: callers must pass coordinates inside the texture and a filled data_. Rows
// have no padding, so at width 4 in RGB24 pixel (2, 1) starts at byte (4 + 2) * 3 = 18.
Color Texture2D::Read(int x, int y) const {
  size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  return ReadPixel(data_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * bpp,
                   format_);
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!valid_ || data_.empty()) return {};
  return Read(Wrap(x, width_, wrapU_), Wrap(y, height_, wrapV_));
}

// Pixel centres lie at half steps, hence the - 0.5: at width 4, u = 0.5 gives fx = 1.5, an equal
// mix of columns 1 and 2. floor is needed instead of a plain cast because u = 0 gives -0.5, whose
// left neighbour is column -1; GetPixel then wraps it. filter_ plays no part.
Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (!valid_ || data_.empty()) return {};
  float fx = u * static_cast<float>(width_) - 0.5f;
  float fy = v * static_cast<float>(height_) - 0.5f;
  int x0 = static_cast<int>(std::floor(fx));
  int y0 = static_cast<int>(std::floor(fy));
  float tx = fx - static_cast<float>(x0);
  float ty = fy - static_cast<float>(y0);
  Color a = GetPixel(x0, y0), b = GetPixel(x0 + 1, y0), c = GetPixel(x0, y0 + 1), d = GetPixel(x0 + 1, y0 + 1);
  Color bottom = a * (1 - tx) + b * tx;
  Color top = c * (1 - tx) + d * tx;
  return bottom * (1 - ty) + top * ty;
}

// Coordinates outside are ignored here, whereas GetPixel wraps them. A texture already uploaded
// keeps showing the old pixel until Apply.
void Texture2D::SetPixel(int x, int y, const Color& c) {
  if (!valid_ || data_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  WritePixel(data_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * bpp,
             format_, c);
}

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  if (!valid_ || data_.empty()) return out;
  out.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(Read(x, y));
  return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out;
  if (!valid_ || data_.empty()) return out;
  size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  out.resize(n);
  // Color32 is copied byte for byte from RGBA32. ARGB32 has the same size but needs the reordering
  // done in Read.
  if (format_ == TextureFormat::RGBA32) {
    std::memcpy(out.data(), data_.data(), n * 4);
    return out;
  }
  for (size_t i = 0; i < n; ++i)
    out[i] = Color32(
        Read(static_cast<int>(i % static_cast<size_t>(width_)), static_cast<int>(i / static_cast<size_t>(width_))));
  return out;
}

void Texture2D::SetPixels(std::span<const Color> pixels) {
  size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  if (!valid_ || pixels.size() != n || data_.empty()) {
    Debug::LogErrorFormat("Texture2D::SetPixels: {} pixels given for a {}x{} texture", pixels.size(), width_, height_);
    return;
  }
  size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  for (size_t i = 0; i < n; ++i) WritePixel(data_.data() + i * bpp, format_, pixels[i]);
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
  size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  if (!valid_ || pixels.size() != n || data_.empty()) {
    Debug::LogErrorFormat("Texture2D::SetPixels32: {} pixels given for a {}x{} texture", pixels.size(), width_,
                          height_);
    return;
  }
  if (format_ == TextureFormat::RGBA32) {
    std::memcpy(data_.data(), pixels.data(), n * 4);
    return;
  }
  size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  for (size_t i = 0; i < n; ++i) WritePixel(data_.data() + i * bpp, format_, Color(pixels[i]));
}

// The span points into data_, so it must not be kept across Allocate, a raw load, or an Apply that
// drops the CPU copy.
std::span<uint8_t> Texture2D::GetRawTextureData() { return data_; }
std::span<const uint8_t> Texture2D::GetRawTextureData() const { return data_; }

// Also works on a texture that is no longer readable: the full buffer restores the CPU copy, hence
// readable_ is set again. Apply is still needed to refresh an uploaded texture.
bool Texture2D::LoadRawTextureData(std::span<const uint8_t> data) {
  size_t need =
      static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(BytesPerPixel(format_));
  if (!valid_ || data.size() != need) {
    Debug::LogErrorFormat("Texture2D::LoadRawTextureData: {} bytes given, {} needed", data.size(), need);
    return false;
  }
  data_.assign(data.begin(), data.end());
  readable_ = true;
  return true;
}

bool Texture2D::LoadRawTextureData(std::vector<uint8_t>&& data) {
  size_t need =
      static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(BytesPerPixel(format_));
  if (!valid_ || data.size() != need) {
    Debug::LogErrorFormat("Texture2D::LoadRawTextureData: {} bytes given, {} needed", data.size(), need);
    return false;
  }
  data_ = std::move(data);
  readable_ = true;
  return true;
}

// levels[i] is mip i + 1; level 0 is not included. An 8x4 RGBA32 texture needs levels of 32, 8 and
// 4 bytes. Sizes are checked before anything is stored, because GL reads by computed size and
// would run past a short buffer. The next Upload sends these levels and then drops them.
bool Texture2D::SetMipChain(std::vector<std::vector<uint8_t>> levels) {
  if (!valid_ || !mipChain_) {
    Debug::LogError("Texture2D::SetMipChain: the texture has no mip chain");
    return false;
  }
  if (levels.size() != static_cast<size_t>(mipLevels_ - 1)) {
    Debug::LogErrorFormat("Texture2D::SetMipChain: {} levels given, {} needed", levels.size(), mipLevels_ - 1);
    return false;
  }
  const size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  for (size_t i = 0; i < levels.size(); ++i) {
    const int level = static_cast<int>(i) + 1;
    const size_t need =
        static_cast<size_t>(std::max(1, width_ >> level)) * static_cast<size_t>(std::max(1, height_ >> level)) * bpp;
    if (levels[i].size() != need) {
      Debug::LogErrorFormat("Texture2D::SetMipChain: level {} has {} bytes, {} needed", level, levels[i].size(), need);
      return false;
    }
  }
  pendingMips_ = std::move(levels);
  return true;
}

// Averages plain bytes, so the channel order does not matter. The result has the count and sizes
// SetMipChain expects; it is empty for float formats, mismatched input and 1x1. Each level is made
// from the one before it.
std::vector<std::vector<uint8_t>> Texture2D::BuildMipChain(std::span<const uint8_t> level0, int width, int height,
                                                           TextureFormat format) {
  std::vector<std::vector<uint8_t>> out;
  if (IsFloat(format) || width <= 0 || height <= 0) return out;
  const size_t bpp = static_cast<size_t>(BytesPerPixel(format));
  if (level0.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * bpp) return out;
  std::span<const uint8_t> src = level0;
  int sw = width, sh = height;
  while (sw > 1 || sh > 1) {
    const int dw = std::max(1, sw / 2), dh = std::max(1, sh / 2);
    std::vector<uint8_t> dst(static_cast<size_t>(dw) * static_cast<size_t>(dh) * bpp);
    for (int y = 0; y < dh; ++y) {
      // The clamps act only when the height is down to 1, making both rows row 0. On a larger odd
      // height the last row is left out.
      const size_t y0 = static_cast<size_t>(std::min(2 * y, sh - 1)),
                   y1 = static_cast<size_t>(std::min(2 * y + 1, sh - 1));
      const uint8_t* r0 = src.data() + y0 * static_cast<size_t>(sw) * bpp;
      const uint8_t* r1 = src.data() + y1 * static_cast<size_t>(sw) * bpp;
      uint8_t* d = dst.data() + static_cast<size_t>(y) * static_cast<size_t>(dw) * bpp;
      for (int x = 0; x < dw; ++x) {
        const size_t x0 = static_cast<size_t>(std::min(2 * x, sw - 1)) * bpp,
                     x1 = static_cast<size_t>(std::min(2 * x + 1, sw - 1)) * bpp;
        for (size_t c = 0; c < bpp; ++c)
          *d++ = static_cast<uint8_t>((unsigned{r0[x0 + c]} + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
      }
    }
    out.push_back(std::move(dst));
    src = out.back();
    sw = dw, sh = dh;
  }
  return out;
}

// Upload reads data_, so it must run before the copy is dropped. After that GetPixel returns a
// default colour and Apply is refused until a raw load or Allocate fills data_ again.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
  if (!valid_) return;
  if (!readable_) {
    Debug::LogError("Texture2D::Apply: the texture is not readable");
    return;
  }
  Upload(updateMipmaps);
  if (makeNoLongerReadable) {
    readable_ = false;
    data_.clear();
    data_.shrink_to_fit();
  }
}

// With mainContext false the caller must already have made a context current, and gl::Cache() is
// left alone. The first upload after Allocate specifies storage; later ones overwrite it in place.
void Texture2D::Upload(bool updateMipmaps, bool mainContext) {
  if (mainContext && !RenderDevice::EnsureContext()) return;
  GLFormat f = FormatOf(format_);
  const bool wholeChain = mipChain_ && pendingMips_.size() == static_cast<size_t>(mipLevels_ - 1);
  if (tex_ && immutable_ && !gpuAllocated_) {
    // Storage made once cannot be re-specified: a new size or format needs a new texture object.
    glDeleteTextures(1, &tex_);
    tex_ = 0;
    immutable_ = false;
  }
  if (!tex_) glGenTextures(1, &tex_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  auto level = [&](int l) {
    const int w = std::max(1, width_ >> l), h = std::max(1, height_ >> l);
    const void* pixels =
        l == 0 ? static_cast<const void*>(data_.data()) : pendingMips_[static_cast<size_t>(l - 1)].data();
    if (immutable_)
      glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, w, h, f.format, f.type, pixels);
    else
      glTexImage2D(GL_TEXTURE_2D, l, f.internal, w, h, 0, f.format, f.type, pixels);
  };
  if (!gpuAllocated_) {
    if (wholeChain) {
      // Every level is known: one allocation of the whole chain. Specifying level by level lets the driver keep
      // level 0 apart and copy it into a full-chain allocation later, twice the memory until then.
      glTexStorage2D(GL_TEXTURE_2D, mipLevels_, f.internal, width_, height_);
      immutable_ = true;
    }
    level(0);
    if (format_ == TextureFormat::ARGB32) {
      // Bytes are A,R,G,B: read them back into place when sampling.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_GREEN);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_BLUE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ALPHA);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    gpuAllocated_ = true;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, f.format, f.type, data_.data());
  }
  // Mips given through SetMipChain win over glGenerateMipmap and are used once, so a later
  // Apply(true) generates its own.
  if (mipChain_ && !pendingMips_.empty()) {
    for (int l = 1; l <= static_cast<int>(pendingMips_.size()); ++l) level(l);
    std::vector<std::vector<uint8_t>>().swap(pendingMips_);
  } else if (mipChain_ && updateMipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  ApplySamplerState(mipChain_);
  samplerDirty_ = false;
  gpuDirty_ = false;
  glBindTexture(GL_TEXTURE_2D, 0);
  if (mainContext) gl::Cache().Invalidate();
  gl::CheckErrors("Texture2D::Apply");
}

// Brings the texture up to date before it is sampled. A filter or wrap change is applied here
// without sending the pixels again; pixel edits made after the first upload are not picked up.
uint32_t Texture2D::NativeTexture() {
  if (!valid_) return 0;
  if (!gpuAllocated_) {
    // Never applied: upload what the CPU copy holds (zeros) so sampling is defined.
    if (!readable_) return 0;
    Upload(true);
  } else if (samplerDirty_) {
    glBindTexture(GL_TEXTURE_2D, tex_);
    ApplySamplerState(mipChain_);
    samplerDirty_ = false;
    gl::Cache().Invalidate();
  }
  return tex_;
}

// Copies part of the current read target into the CPU copy, with destX and destY as the place for
// the source's lower left corner. The GPU side changes only with a later Apply.
void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool) {
  if (!valid_ || !readable_) {
    Debug::LogError("Texture2D::ReadPixels: the texture is not valid or not readable");
    return;
  }
  detail::ActiveTarget target = detail::CurrentReadTarget();
  if (!target.fbo && !RenderDevice::HasContext()) {
    Debug::LogError("Texture2D::ReadPixels: no render target");
    return;
  }
  int sx = static_cast<int>(std::floor(source.x));
  int sy = static_cast<int>(std::floor(source.y));
  int sw = static_cast<int>(std::floor(source.width));
  int sh = static_cast<int>(std::floor(source.height));
  // Clip against the source target and this texture.
  int x0 = std::max({sx, 0, sx - destX});
  int y0 = std::max({sy, 0, sy - destY});
  int x1 = std::min({sx + sw, target.width, sx + (width_ - destX)});
  int y1 = std::min({sy + sh, target.height, sy + (height_ - destY)});
  if (x1 <= x0 || y1 <= y0) {
    Debug::LogWarningFormat("Texture2D::ReadPixels: rectangle ({}, {}, {}, {}) is outside the target", source.x,
                            source.y, source.width, source.height);
    return;
  }
  // x0 - sx is what clipping cut off on the left, and the destination shifts by the same amount.
  // With sx = -2, width 10, destX = 0, a wide target and a texture 8 wide, x0 is 0 and x1 is 6, so
  // six pixels land in columns 2 to 7.
  int w = x1 - x0, h = y1 - y0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  if (target.isFloat) {
    std::vector<float> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_FLOAT, px.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
        size_t dx = static_cast<size_t>(destX + (x0 - sx) + x), dy = static_cast<size_t>(destY + (y0 - sy) + y);
        WritePixel(data_.data() + (dy * static_cast<size_t>(width_) + dx) * bpp, format_,
                   Color(p[0], p[1], p[2], p[3]));
      }
  } else {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < h; ++y) {
      size_t dy = static_cast<size_t>(destY + (y0 - sy) + y);
      uint8_t* dst = data_.data() + (dy * static_cast<size_t>(width_) + static_cast<size_t>(destX + (x0 - sx))) * bpp;
      const uint8_t* src = &px[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
      if (format_ == TextureFormat::RGBA32) {
        std::memcpy(dst, src, static_cast<size_t>(w) * 4);
        continue;
      }
      for (int x = 0; x < w; ++x, src += 4, dst += bpp) {
        switch (format_) {
          case TextureFormat::RGB24:
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            break;
          case TextureFormat::R8: dst[0] = src[0]; break;
          case TextureFormat::ARGB32:
            dst[0] = src[3];
            dst[1] = src[0];
            dst[2] = src[1];
            dst[3] = src[2];
            break;
          // Only the float formats get here, since RGBA32 rows were copied whole above.
          default: WritePixel(dst, format_, Color(src[0] / 255.0f, src[1] / 255.0f, src[2] / 255.0f, src[3] / 255.0f));
        }
      }
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl::CheckErrors("Texture2D::ReadPixels");
}

// Decoding comes before any change, so unreadable data leaves the texture as it was, while a size
// Allocate refuses makes it invalid. Size and format come from the image; the mip setting is kept.
bool Texture2D::LoadImage(std::span<const uint8_t> bytes, bool markNonReadable) {
  int maxSize = RenderDevice::EnsureContext() ? RenderDevice::MaxTextureSize() : 16384;
  auto img = ImageCodec::Decode(bytes, maxSize);
  if (!img) {
    Debug::LogError("Texture2D::LoadImage: the data is no PNG or JPEG image (or too large)");
    return false;
  }
  TextureFormat f = img->channels == 1   ? TextureFormat::R8
                    : img->channels == 3 ? TextureFormat::RGB24
                                         : TextureFormat::RGBA32;
  if (!Allocate(img->width, img->height, f, mipChain_)) return false;
  // Gray with alpha is spread over RGBA32: (200, 128) becomes (200, 200, 200, 128).
  if (img->channels == 2) {
    for (size_t i = 0, n = static_cast<size_t>(img->width) * static_cast<size_t>(img->height); i < n; ++i) {
      uint8_t g = img->pixels[i * 2], a = img->pixels[i * 2 + 1];
      data_[i * 4] = data_[i * 4 + 1] = data_[i * 4 + 2] = g;
      data_[i * 4 + 3] = a;
    }
  } else {
    data_ = std::move(img->pixels);
  }
  Apply(true, markNonReadable);
  return true;
}

// RFloat is written as gray, clamped to 0–1 and rounded to 8 bits. ARGB32 and RGBAFloat go through
// GetPixels32, which puts them in RGBA order.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  if (!valid_ || data_.empty()) {
    Debug::LogError("Texture2D::EncodeToPNG: the texture is not valid or not readable");
    return {};
  }
  size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  switch (format_) {
    case TextureFormat::RGB24: return ImageCodec::EncodePNG(data_.data(), width_, height_, 3);
    case TextureFormat::RGBA32: return ImageCodec::EncodePNG(data_.data(), width_, height_, 4);
    case TextureFormat::R8: return ImageCodec::EncodePNG(data_.data(), width_, height_, 1);
    case TextureFormat::RFloat: {
      std::vector<uint8_t> g(n);
      for (size_t i = 0; i < n; ++i)
        g[i] = To8(
            Read(static_cast<int>(i % static_cast<size_t>(width_)), static_cast<int>(i / static_cast<size_t>(width_)))
                .r);
      return ImageCodec::EncodePNG(g.data(), width_, height_, 1);
    }
    default: {
      std::vector<Color32> px = GetPixels32();
      return ImageCodec::EncodePNG(reinterpret_cast<const uint8_t*>(px.data()), width_, height_, 4);
    }
  }
}

// This and the three textures below are built on first call and then shared, so writing to one
// changes it for everyone who holds it.
std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
  static auto t = OnePixel("white", Color::white);
  return t;
}
std::shared_ptr<Texture2D> Texture2D::blackTexture() {
  static auto t = OnePixel("black", Color::black);
  return t;
}
std::shared_ptr<Texture2D> Texture2D::grayTexture() {
  static auto t = OnePixel("gray", Color(0.5f, 0.5f, 0.5f, 0.5f));
  return t;
}
// Under the usual mapping c * 2 - 1 this is about (0, 0, 1), a normal pointing straight out of the
// surface. The stored 128 decodes to about 0.004, not exactly 0.
std::shared_ptr<Texture2D> Texture2D::normalTexture() {
  static auto t = OnePixel("bump", Color(0.5f, 0.5f, 1.0f, 1.0f));
  return t;
}

}  // namespace engine
