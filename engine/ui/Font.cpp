/*
 * Loads faces through FreeType, measures characters, and packs their bitmaps into texture pages.
 * Entry caches one Glyph per character, size and weight with its advance alone; GetGlyph adds the
 * bitmap on first use, placing it through Place, and marks the page dirty. ApplyAtlas then uploads
 * the dirty pages, so it has to run after the glyphs are fetched and before they are drawn. The
 * faces are shared by all sizes, so the pixel size is set before each load.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kVLGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
}  // namespace

struct Font::Impl {
  FT_Library lib = nullptr;
  struct Face {
    FT_Face face = nullptr;
    int size = 0;
    bool bold = false;  // a real bold face
  };
  Face regular;
  Face bold;
  std::vector<Face> fallbacks;

  ~Impl() {
    auto done = [](Face& f) {
      if (f.face) FT_Done_Face(f.face);
    };
    // Faces are released before the library, because FT_Done_FreeType also destroys the faces
    // still open in it.
    done(regular);
    done(bold);
    for (auto& f : fallbacks) done(f);
    if (lib) FT_Done_FreeType(lib);
  }
  bool Open(const std::string& path, Face& out) {
    if (path.empty()) return false;
    return FT_New_Face(lib, path.c_str(), 0, &out.face) == 0;
  }
  void SetSize(Face& f, int px) {
    // Remembers the last size set on each face, so runs of text in one size skip the FreeType
    // call.
    if (f.size == px) return;
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
    f.size = px;
  }
  // The face that draws the character (bold when asked and there is one), and whether bold must be synthesised.
  Face* Pick(char32_t c, bool wantBold, bool& synthBold, FT_UInt& index) {
    // FreeType returns index 0 for a character the face lacks. The search goes bold, regular, then
    // fallbacks in their given order, so a bold request can end on a regular face with synthesised
    // weight.
    synthBold = false;
    if (wantBold && bold.face) {
      if ((index = FT_Get_Char_Index(bold.face, c)) != 0) return &bold;
    }
    if ((index = FT_Get_Char_Index(regular.face, c)) != 0) {
      synthBold = wantBold;
      return &regular;
    }
    for (auto& f : fallbacks)
      if ((index = FT_Get_Char_Index(f.face, c)) != 0) {
        synthBold = wantBold;
        return &f;
      }
    // No face has the character: the regular face's glyph 0, its missing-character shape, is drawn
    // instead.
    index = 0;
    return &regular;
  }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font;
  static bool tried = false;
  if (!tried) {
    // Set before loading, so a failed load is not repeated, nor its error logged, on each call.
    tried = true;
    font = Load(kDejaVu, kDejaVuBold, {kVLGothic});
    if (font) font->name = "DejaVu Sans";
  }
  return font;
}

std::shared_ptr<Font> Font::Load(const std::string& regularPath, const std::string& boldPath,
                                 const std::vector<std::string>& fallbackPaths) {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<Font> f(new Font());
  if (FT_Init_FreeType(&f->impl_->lib) != 0) {
    Debug::LogError("Font: FreeType did not start");
    return nullptr;
  }
  if (!f->impl_->Open(regularPath, f->impl_->regular)) {
    Debug::LogError("Font: cannot open " + regularPath);
    return nullptr;
  }
  // Only the regular face is required; without the bold one, Pick asks for synthesised weight.
  if (!boldPath.empty() && !f->impl_->Open(boldPath, f->impl_->bold))
    Debug::LogWarning("Font: cannot open " + boldPath + "; bold is synthesised");
  for (const auto& p : fallbackPaths) {
    Impl::Face face;
    if (f->impl_->Open(p, face))
      f->impl_->fallbacks.push_back(face);
    else
      Debug::LogWarning("Font: cannot open fallback " + p);
  }
  f->name = regularPath;
  return f;
}

bool Font::HasCharacter(char32_t c) {
  bool synth;
  FT_UInt index;
  impl_->Pick(c, false, synth, index);
  return index != 0;
}

float Font::LineHeight(int pixelSize) {
  auto it = lineMetrics_.find(pixelSize);
  if (it == lineMetrics_.end()) {
    impl_->SetSize(impl_->regular, pixelSize);
    const FT_Size_Metrics& m = impl_->regular.face->size->metrics;
    // FreeType gives these in 1/64 pixel, so a height of 1216 is 19 pixels. Both values come from
    // the regular face, even for lines that hold fallback characters.
    it = lineMetrics_.emplace(pixelSize, std::make_pair(m.height / 64.0f, m.ascender / 64.0f)).first;
  }
  return it->second.first;
}

float Font::Ascent(int pixelSize) {
  // Called to fill the cache entry read on the next line.
  LineHeight(pixelSize);
  return lineMetrics_[pixelSize].second;
}

Font::Glyph& Font::Entry(char32_t c, int pixelSize, bool bold) {
  // Bit 0 holds the weight, bits 1 to 23 the size, and the character starts at bit 24. For 'A'
  // (65) at size 16 in bold, the low 24 bits are 16 * 2 + 1 = 33.
  uint64_t key = (static_cast<uint64_t>(c) << 24) | (static_cast<uint64_t>(pixelSize & 0x7fffff) << 1) | (bold ? 1 : 0);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  bool synth;
  FT_UInt index;
  Impl::Face* face = impl_->Pick(c, bold, synth, index);
  impl_->SetSize(*face, pixelSize);
  if (FT_Load_Glyph(face->face, index, FT_LOAD_NO_HINTING) == 0) {
    // Emboldening widens the advance, so it comes before the advance is read.
    if (synth) FT_GlyphSlot_Embolden(face->face->glyph);
    g.advance = face->face->glyph->advance.x / 64.0f;
  }
  // A glyph that failed to load is stored too, with advance 0. References into an unordered_map
  // survive later inserts, so the returned one stays valid as the cache grows.
  return glyphs_.emplace(key, g).first->second;
}

float Font::Advance(char32_t c, int pixelSize, bool bold) { return Entry(c, pixelSize, bold).advance; }

bool Font::Place(int w, int h, int& page, int& x, int& y) {
  // One free texel on each side keeps neighbours from bleeding into each other when sampled, so
  // the largest glyph is 1022 texels a side.
  if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
  auto fits = [&](Page& p) {
    // Glyphs fill a shelf from left to right. At shelfX 1000 a width of 30 would reach 1031, past
    // 1024, so a new shelf starts above the tallest glyph of this one.
    if (p.shelfX + w + 1 > kAtlasSize) {
      p.shelfY += p.shelfHeight + 1;
      p.shelfX = 1;
      p.shelfHeight = 0;
    }
    if (p.shelfY + h + 1 > kAtlasSize) return false;
    x = p.shelfX;
    y = p.shelfY;
    p.shelfX += w + 1;
    p.shelfHeight = std::max(p.shelfHeight, h);
    return true;
  };
  // Only the newest page is tried; space left on older pages stays unused.
  if (!pages_.empty() && fits(pages_.back())) {
    page = static_cast<int>(pages_.size()) - 1;
    return true;
  }
  Page p;
  p.texture = Texture2D::Create(kAtlasSize, kAtlasSize, TextureFormat::RGBA32);
  p.texture->name = "Font atlas";
  p.texture->setWrapMode(TextureWrapMode::Clamp);
  // White everywhere: glyphs only write coverage into alpha.
  auto data = p.texture->GetRawTextureData();
  for (size_t i = 0; i < data.size(); i += 4) {
    data[i] = data[i + 1] = data[i + 2] = 255;
    data[i + 3] = 0;
  }
  // The opaque white texel that untextured quads sample. Shelves start at (1, 1), so no glyph
  // overwrites it.
  data[3] = 255;
  p.shelfX = 1;
  p.shelfY = 1;
  pages_.push_back(std::move(p));
  page = static_cast<int>(pages_.size()) - 1;
  return fits(pages_.back());
}

const Font::Glyph& Font::GetGlyph(char32_t c, int pixelSize, bool bold) {
  Glyph& g = Entry(c, pixelSize, bold);
  if (g.rasterised) return g;
  // Set before the work, so a glyph that is blank or fails to render is not tried again on each
  // call.
  g.rasterised = true;
  bool synth;
  FT_UInt index;
  // Loaded again because a face has a single glyph slot, which other characters may have
  // overwritten since Entry measured this one.
  Impl::Face* face = impl_->Pick(c, bold, synth, index);
  impl_->SetSize(*face, pixelSize);
  if (FT_Load_Glyph(face->face, index, FT_LOAD_NO_HINTING) != 0) return g;
  FT_GlyphSlot slot = face->face->glyph;
  if (synth) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  // Blank characters such as a space end here: they keep their advance, and their page stays -1.
  if (g.width == 0 || g.height == 0) return g;
  int page, x, y;
  if (!Place(g.width, g.height, page, x, y)) {
    // Too large for a page: a zero size leaves nothing to draw, while the advance still moves the
    // pen.
    g.width = g.height = 0;
    return g;
  }
  Page& p = pages_[page];
  auto data = p.texture->GetRawTextureData();
  for (int row = 0; row < g.height; ++row) {
    // FreeType rows run top-down; texture row 0 is the bottom.
    int ty = y + (g.height - 1 - row);
    // Rows are stepped by pitch, not width, since FreeType may pad them.
    const unsigned char* src = bm.buffer + row * bm.pitch;
    for (int col = 0; col < g.width; ++col) data[(static_cast<size_t>(ty) * kAtlasSize + x + col) * 4 + 3] = src[col];
  }
  p.dirty = true;
  g.page = page;
  float inv = 1.0f / kAtlasSize;
  // Texel edges, not centres: x = 1 and width 10 give u0 = 1/1024 and u1 = 11/1024.
  g.u0 = x * inv;
  g.v0 = y * inv;
  g.u1 = (x + g.width) * inv;
  g.v1 = (y + g.height) * inv;
  return g;
}

void Font::ApplyAtlas() {
  for (auto& p : pages_)
    if (p.dirty) {
      p.texture->Apply(false);
      p.dirty = false;
    }
}

}  // namespace engine
