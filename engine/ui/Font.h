#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture2D;

// A UI font on FreeType: a regular and a bold face, and fallback faces tried per character for what the main
// faces lack (the default one: DejaVu Sans, with VL Gothic for Japanese). Glyphs are rasterised on demand into
// atlas pages (white, coverage in alpha). Sizes are whole pixels. Main thread.
class Font {
 public:
  // The default UI font; null (with an error in the log) when its files are missing.
  static std::shared_ptr<Font> Default();
  // A font from files; null when the regular face cannot be opened. Missing bold or fallback files are skipped.
  static std::shared_ptr<Font> Load(const std::string& regularPath, const std::string& boldPath,
                                    const std::vector<std::string>& fallbackPaths);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  std::string name;

  struct Glyph {
    float advance = 0;  // pixels
    // Raster placement from the pen position (pixels, y up) and size; its rectangle on the atlas page in UV.
    int left = 0, top = 0, width = 0, height = 0;
    int page = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool rasterised = false;
  };

  // Metrics only (no raster).
  float Advance(char32_t c, int pixelSize, bool bold);
  // With its raster on an atlas page (pages are uploaded by ApplyAtlas).
  const Glyph& GetGlyph(char32_t c, int pixelSize, bool bold);
  // Distance between baselines, and the ascent above the baseline, at a pixel size.
  float LineHeight(int pixelSize);
  float Ascent(int pixelSize);
  // True when some face has the character.
  bool HasCharacter(char32_t c);

  int atlasPageCount() const { return static_cast<int>(pages_.size()); }
  const std::shared_ptr<Texture2D>& atlasPage(int index) const { return pages_[index].texture; }
  // Uploads pages that got new glyphs.
  void ApplyAtlas();

  static constexpr int kAtlasSize = 1024;
  // Every page keeps texel (0, 0) opaque white, so untextured quads can batch with text; its centre in UV.
  static constexpr float kWhiteTexelUV = 0.5f / kAtlasSize;

 private:
  struct Impl;
  Font();
  struct Page {
    std::shared_ptr<Texture2D> texture;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool dirty = false;
  };
  Glyph& Entry(char32_t c, int pixelSize, bool bold);
  bool Place(int w, int h, int& page, int& x, int& y);

  std::unique_ptr<Impl> impl_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<int, std::pair<float, float>> lineMetrics_;
  std::vector<Page> pages_;
};

}  // namespace engine
