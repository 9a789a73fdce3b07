#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

// Engine numbering of the formats in use.
enum class TextureFormat { R8 = 63, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RFloat = 18, RGBAFloat = 20 };

// Bytes per pixel of a format.
int BytesPerPixel(TextureFormat format);

// A 2D texture with an optional CPU copy. Pixel (0, 0) is the bottom-left one: row 0 is the bottom row,
// in the CPU copy, in raw data, on the GPU and in read-back.
class Texture2D : public Texture {
 public:
  // Zero, negative or too large sizes (past the GPU's maximum) are refused: the error is logged and
  // the texture is invalid (0×0, draws as nothing). Check valid().
  static std::shared_ptr<Texture2D> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                                           bool mipChain = false, bool linear = false);
  // The same holding data (rows bottom first, tightly packed) from the start, without zeroing a copy first. An
  // invalid texture (and an error) when data's size does not match.
  static std::shared_ptr<Texture2D> CreateFromRawData(int width, int height, TextureFormat format, bool mipChain,
                                                      std::vector<uint8_t>&& data);
  // On a worker thread: the texture of `level0` and, when given, its mip levels 1.., uploaded through the thread's
  // worker context (RenderDevice::MakeWorkerContextCurrent) and complete for the main thread when this returns. No CPU
  // copy is kept. Null, with the buffers untouched, where the thread has no worker context: make it on the main
  // thread then. Invalid (and an error) for sizes Create refuses or levels that do not fit.
  static std::shared_ptr<Texture2D> CreateOnWorkerContext(int width, int height, TextureFormat format,
                                                          std::vector<uint8_t>&& level0,
                                                          std::vector<std::vector<uint8_t>>&& levels);
  // A texture built through the calling worker thread's context from rows that arrive top of the picture first (as a
  // decoder streams them), its mip chain averaged from them as they pass (the same averages BuildMipChain gives):
  // neither the picture nor a level of it is ever whole on the CPU. RGBA32.
  class RowUpload {
   public:
    ~RowUpload();
    RowUpload(const RowUpload&) = delete;
    RowUpload& operator=(const RowUpload&) = delete;
    // `count` rows held bottom row first that continue the picture downward from the rows before them.
    void AddRows(const uint8_t* rows, int count);
    // Once every row came: the texture, complete for the main thread. Otherwise invalid, with an error.
    std::shared_ptr<Texture2D> Finish();

   private:
    friend class Texture2D;
    struct Level;
    RowUpload() = default;
    void Feed(size_t level, int srcY, const uint8_t* src);
    void Placed(size_t level, int y, uint8_t* row);
    std::shared_ptr<Texture2D> tex_;
    std::vector<Level> levels_;
    int nextTop_ = 0;  // picture rows (from the top) given so far
  };
  // Null where the thread has no worker context; invalid (with an error) for sizes Create refuses.
  static std::unique_ptr<RowUpload> BeginRowUpload(int width, int height, bool mipChain);
  ~Texture2D() override;

  bool valid() const { return valid_; }
  TextureFormat format() const { return format_; }
  bool isReadable() const { return readable_; }
  int mipmapCount() const { return mipChain_ ? mipLevels_ : 1; }

  Color GetPixel(int x, int y) const;  // clamped coordinates (repeat when the wrap mode is Repeat)
  Color GetPixelBilinear(float u, float v) const;
  void SetPixel(int x, int y, const Color& c);
  std::vector<Color> GetPixels() const;
  std::vector<Color32> GetPixels32() const;
  void SetPixels(std::span<const Color> pixels);
  void SetPixels32(std::span<const Color32> pixels);
  // Raw data of the CPU copy, rows bottom first, tightly packed.
  std::span<uint8_t> GetRawTextureData();
  std::span<const uint8_t> GetRawTextureData() const;
  // False (and an error) when the size does not match width × height × bytes per pixel.
  bool LoadRawTextureData(std::span<const uint8_t> data);
  // The same, taking the buffer over instead of copying it.
  bool LoadRawTextureData(std::vector<uint8_t>&& data);
  // Levels 1 to mipmapCount()-1 of the chain, made by the caller (e.g. BuildMipChain on a worker), each tightly
  // packed in the texture's format, rows bottom first. The next Apply uploads them as they are in place of
  // generating the chain, then lets them go. False (and an error) without a mip chain or for a wrong level size.
  bool SetMipChain(std::vector<std::vector<uint8_t>> levels);
  // Uploads the CPU copy. makeNoLongerReadable drops the copy afterwards.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  // New size and format; the contents are cleared. False for refused sizes.
  bool Reinitialize(int width, int height, TextureFormat format, bool mipChain = false);
  bool Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

  // Copies pixels from the active render target (RenderTexture::active, or the screen when none) into the
  // CPU copy at (destX, destY); Apply uploads them. Row 0 of the source is its bottom row.
  void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

  // Decodes PNG or JPEG bytes into this texture (its size and an 8-bit format follow the image), then applies.
  // False, with the texture unchanged, when the bytes are no image.
  bool LoadImage(std::span<const uint8_t> bytes, bool markNonReadable = false);
  // PNG of the CPU copy: RGB24 as RGB, RGBA32/ARGB32 as RGBA, R8 and RFloat as grey, RGBAFloat as RGBA.
  std::vector<uint8_t> EncodeToPNG() const;

  uint32_t NativeTexture() override;

  // Levels 1.. of the mip chain of width × height pixels (rows bottom first) in an 8-bit format, each pixel the
  // average of the 2×2 block above it (edges clamped on odd sizes), as GL's generated chain samples. Empty for
  // float formats. Pure CPU work: safe on any thread.
  static std::vector<std::vector<uint8_t>> BuildMipChain(std::span<const uint8_t> level0, int width, int height,
                                                         TextureFormat format);

  // One white, black, grey or flat-normal pixel.
  static std::shared_ptr<Texture2D> whiteTexture();
  static std::shared_ptr<Texture2D> blackTexture();
  static std::shared_ptr<Texture2D> grayTexture();
  static std::shared_ptr<Texture2D> normalTexture();

 private:
  Texture2D() = default;
  bool Allocate(int width, int height, TextureFormat format, bool mipChain, std::vector<uint8_t>* data = nullptr);
  // mainContext false: the caller's worker context is current, and the main context's state cache stays as it is.
  void Upload(bool updateMipmaps, bool mainContext = true);
  Color Read(int x, int y) const;

  TextureFormat format_ = TextureFormat::RGBA32;
  bool valid_ = false;
  bool readable_ = true;
  bool mipChain_ = false;
  int mipLevels_ = 1;
  std::vector<uint8_t> data_;
  std::vector<std::vector<uint8_t>> pendingMips_;  // levels 1.. for the next upload (SetMipChain)
  uint32_t tex_ = 0;
  bool gpuDirty_ = true;
  bool gpuAllocated_ = false;
  bool immutable_ = false;  // storage of the whole chain made at once (glTexStorage2D)
};

}  // namespace engine
