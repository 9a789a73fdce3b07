/*
 * Scales and converts pixels between the CPU copies of two textures, and hands out a texture's raw
 * bytes at the end of a frame. ConvertTexture checks both textures, then runs one compile-time
 * instance per format pair: Halve when the source is exactly twice the destination on both axes,
 * otherwise Resample, fed by one table per axis from Taps. RequestAsyncReadback takes a separate
 * path that copies first and waits afterwards. The only shared state is an atomic flag, which
 * neither path consults.
 */
#include "engine/pose/TextureTransfer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/tasks/Awaitables.h"

namespace engine::pose {
namespace {

std::atomic<bool> readbackSupported{true};

// Offsets of the RGBA channels in a texel of `format` (R8 repeats its one channel; alpha -1: opaque).
struct Layout {
  int r, g, b, a;
};

constexpr Layout LayoutOf(TextureFormat f) {
  switch (f) {
    case TextureFormat::RGB24: return {0, 1, 2, -1};
    case TextureFormat::RGBA32: return {0, 1, 2, 3};
    case TextureFormat::ARGB32: return {1, 2, 3, 0};
    // R8 lands here: red, green and blue read the same byte. ConvertTexture turns other formats
    // away before a layout is asked for.
    default: return {0, 0, 0, -1};
  }
}

// Source texel pair and the weight of the second (0..256) for each destination column or row, texel centres
// aligned.
struct Tap {
  int i0, i1;
  int w1;
};

std::vector<Tap> Taps(int dst, int src) {
  std::vector<Tap> taps(static_cast<size_t>(dst));
  const float k = static_cast<float>(src) / static_cast<float>(dst);
  for (int i = 0; i < dst; ++i) {
    // With 3 source texels for 2 destination texels, k is 1.5: i = 0 gives 0.25 (texel 0, weight
    // 64) and i = 1 gives 1.75 (texel 1, weight 192). When enlarging, the first positions fall
    // below 0 and the last beyond src - 1, so the clamp repeats the edge texel.
    const float f = std::clamp((static_cast<float>(i) + 0.5f) * k - 0.5f, 0.0f, static_cast<float>(src - 1));
    const int i0 = static_cast<int>(f);
    // At the last texel i1 equals i0, which keeps the second read inside the row or picture.
    taps[static_cast<size_t>(i)] = {i0, std::min(i0 + 1, src - 1),
                                    static_cast<int>(std::lround((f - static_cast<float>(i0)) * 256.0f))};
  }
  return taps;
}

// Exactly half the size: bilinear at the texel centres is the mean of each 2×2 block.
template <TextureFormat SF, TextureFormat DF>
void Halve(std::span<const uint8_t> in, int sw, std::span<uint8_t> out, int dw, int dh) {
  constexpr Layout L = LayoutOf(SF);
  constexpr int sb = SF == TextureFormat::RGB24 ? 3 : SF == TextureFormat::R8 ? 1 : 4;
  constexpr int db = DF == TextureFormat::RGB24 ? 3 : 4;
  constexpr int channel[4] = {L.r, L.g, L.b, L.a};
  for (int y = 0; y < dh; ++y) {
    const uint8_t* r0 = &in[static_cast<size_t>(2 * y) * sw * sb];
    const uint8_t* r1 = r0 + static_cast<size_t>(sw) * sb;
    uint8_t* o = &out[static_cast<size_t>(y) * dw * db];
    for (int x = 0; x < dw; ++x, o += db, r0 += 2 * sb, r1 += 2 * sb) {
      // An RGB24 destination stops at three channels, so the alpha entry is used only for RGBA32.
      for (int k = 0; k < db; ++k) {
        const int ch = channel[k];
        // Adding 2 before the shift rounds to nearest: 1, 2, 2, 2 sum to 7, and (7 + 2) >> 2 gives
        // 2.
        o[k] = ch < 0 ? 255 : static_cast<uint8_t>((r0[ch] + r0[sb + ch] + r1[ch] + r1[sb + ch] + 2) >> 2);
      }
    }
  }
}

// One format pair, channels known at compile time so the inner loop unrolls.
template <TextureFormat SF, TextureFormat DF>
void Resample(std::span<const uint8_t> in, int sw, std::span<uint8_t> out, int dw, int dh, const std::vector<Tap>& cols,
              const std::vector<Tap>& rows) {
  constexpr Layout L = LayoutOf(SF);
  constexpr int sb = SF == TextureFormat::RGB24 ? 3 : SF == TextureFormat::R8 ? 1 : 4;
  constexpr int db = DF == TextureFormat::RGB24 ? 3 : 4;
  constexpr int channel[4] = {L.r, L.g, L.b, L.a};
  for (int y = 0; y < dh; ++y) {
    const Tap& ty = rows[static_cast<size_t>(y)];
    const uint8_t* r0 = &in[static_cast<size_t>(ty.i0) * sw * sb];
    const uint8_t* r1 = &in[static_cast<size_t>(ty.i1) * sw * sb];
    uint8_t* o = &out[static_cast<size_t>(y) * dw * db];
    // The two weights of an axis add up to 256, so the four products add up to 65536. That is why
    // the result is shifted by 16, with 1 << 15 added for rounding; white stays 255 and nothing
    // overflows an int.
    const int wy1 = ty.w1, wy0 = 256 - wy1;
    for (int x = 0; x < dw; ++x, o += db) {
      const Tap& tx = cols[static_cast<size_t>(x)];
      const int wx1 = tx.w1, wx0 = 256 - wx1;
      const uint8_t *a = r0 + tx.i0 * sb, *b = r0 + tx.i1 * sb, *c = r1 + tx.i0 * sb, *d = r1 + tx.i1 * sb;
      for (int k = 0; k < db; ++k) {
        constexpr int opaque = -1;
        const int ch = channel[k];
        if (ch == opaque) {
          o[k] = 255;
        } else {
          const int top = a[ch] * wx0 + b[ch] * wx1;
          const int bottom = c[ch] * wx0 + d[ch] * wx1;
          o[k] = static_cast<uint8_t>((top * wy0 + bottom * wy1 + (1 << 15)) >> 16);
        }
      }
    }
  }
}

}  // namespace

bool ConvertTexture(const Texture2D& source, Texture2D& destination) {
  const TextureFormat sf = source.format(), df = destination.format();
  const bool sourceOk = sf == TextureFormat::RGB24 || sf == TextureFormat::RGBA32 || sf == TextureFormat::ARGB32 ||
                        sf == TextureFormat::R8;
  const bool destOk = df == TextureFormat::RGB24 || df == TextureFormat::RGBA32;
  if (!sourceOk || !destOk || !source.valid() || !destination.valid() || !source.isReadable() ||
      !destination.isReadable())
    return false;
  const int sw = source.width(), sh = source.height(), dw = destination.width(), dh = destination.height();
  std::span<const uint8_t> in = source.GetRawTextureData();
  std::span<uint8_t> out = destination.GetRawTextureData();
  const int sb = BytesPerPixel(sf), db = BytesPerPixel(df);
  // The loops index the raw bytes without further checks, so both buffers must hold the full
  // picture here.
  if (in.size() < static_cast<size_t>(sw) * sh * sb || out.size() < static_cast<size_t>(dw) * dh * db) return false;
  // Bilinear in 8-bit fixed point: one table per axis, integer arithmetic per channel.
  const bool halving = sw == 2 * dw && sh == 2 * dh;
  const std::vector<Tap> cols = halving ? std::vector<Tap>() : Taps(dw, sw),
                         rows = halving ? std::vector<Tap>() : Taps(dh, sh);
  using F = TextureFormat;
  const bool half = halving;
  auto run = [&]<F S>() {
    if (half && df == F::RGBA32)
      Halve<S, F::RGBA32>(in, sw, out, dw, dh);
    else if (half)
      Halve<S, F::RGB24>(in, sw, out, dw, dh);
    else if (df == F::RGBA32)
      Resample<S, F::RGBA32>(in, sw, out, dw, dh, cols, rows);
    else
      Resample<S, F::RGB24>(in, sw, out, dw, dh, cols, rows);
  };
  switch (sf) {
    case F::RGB24: run.template operator()<F::RGB24>(); break;
    case F::RGBA32: run.template operator()<F::RGBA32>(); break;
    case F::ARGB32: run.template operator()<F::ARGB32>(); break;
    // Only R8 is left at this point, because sourceOk has refused the rest.
    default: run.template operator()<F::R8>(); break;
  }
  destination.Apply(false);
  return true;
}

bool SupportsAsyncGPUReadback() { return readbackSupported.load(); }
void SetAsyncGPUReadbackSupported(bool supported) { readbackSupported.store(supported); }

Task<ReadbackResult> RequestAsyncReadback(std::shared_ptr<Texture2D> texture, int mipIndex, CancellationToken token) {
  // The result starts as an error, so a texture that fails a test below needs no branch of its
  // own.
  ReadbackResult result;
  if (texture && texture->valid() && texture->isReadable() && mipIndex == 0) {
    std::span<const uint8_t> raw = texture->GetRawTextureData();
    const size_t bytes = static_cast<size_t>(texture->width()) * texture->height() * BytesPerPixel(texture->format());
    if (raw.size() >= bytes) {
      // The bytes are copied before the wait, so drawing into the texture later in the frame does
      // not change the result. Anything stored after the first level is left out.
      result.data.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(bytes));
      result.width = texture->width();
      result.height = texture->height();
      result.hasError = false;
    }
  }
  // A named awaiter: g++ 12 destroys non-trivial temporaries of a co_await expression twice.
  auto endOfFrame = WaitForEndOfFrame(token);
  // Failed requests wait here too, so success and error both arrive at the end of the frame.
  co_await endOfFrame;
  co_return result;
}

}  // namespace engine::pose
