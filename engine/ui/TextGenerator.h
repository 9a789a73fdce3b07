#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Font;

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// How a text is laid out. Sizes are canvas units; scaleFactor is the canvas scale (glyphs are measured and
// drawn at fontSize × scaleFactor whole pixels). A generation height of 0 or less is unbounded.
struct TextGenerationSettings {
  std::shared_ptr<Font> font;
  Color color = Color::white;
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  float scaleFactor = 1;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  bool alignByGeometry = false;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  bool updateBounds = false;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};
  bool generateOutOfBounds = false;

  bool operator==(const TextGenerationSettings& o) const;
};

struct UILineInfo {
  int startCharIdx = 0;  // index among the text's visible characters (tags left out)
  float height = 0;      // canvas units
  float topY = 0;        // from the top of the extents, downwards, canvas units
};

// Lays out a text: rich-text tags <b>, <i>, <color=...>, <size=N> (with their closing tags; anything else stays
// text), explicit line breaks, and wrapping at the extents' width: after blanks, and between CJK characters
// (not before closing marks or small kana, not after opening brackets); never next to a no-break space
// (U+00A0); a word longer than the line breaks where it must.
class TextGenerator {
 public:
  // Lays out the text; the same text and settings as last time reuse the result.
  void Populate(const std::string& text, const TextGenerationSettings& settings);
  float GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings);
  float GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings);

  // Lines shown (after vertical truncation).
  int lineCount() const { return static_cast<int>(lines_.size()); }
  const std::vector<UILineInfo>& lines() const { return lines_; }
  int characterCountVisible() const { return visibleChars_; }
  // Size of the laid-out block, canvas units.
  Vector2 size() const { return size_; }
  // Font size chosen by best fit (the settings' size otherwise).
  int fontSizeUsedForBestFit() const { return usedSize_; }
  // Glyph quads in the extents' local space (pivot at the origin); rasterises what they need.
  void AppendQuads(VertexHelper& vh);
  // Index (code points of the laid-out text, tags counted) of the character under a point in the extents' local
  // space; −1 when none.
  int SourceIndexAt(Vector2 localPoint) const;
  // Forgets the cached result.
  void Invalidate() { valid_ = false; }

 private:
  struct Char {
    char32_t c = 0;
    int size = 14;  // canvas units
    bool bold = false;
    bool hasColor = false;
    Color color;
    int px = 14;
    float advance = 0;
    int source = 0;  // code point index in the text, tags included
  };
  struct Line {
    int begin = 0, end = 0;  // chars [begin, end)
    float width = 0;         // pixels, trailing blanks left out
    float height = 0, ascent = 0;
  };
  void Parse(const std::string& text);
  void Layout(int baseSize);

  std::string text_;
  TextGenerationSettings settings_;
  bool valid_ = false;
  std::vector<Char> chars_;
  std::vector<Line> allLines_;
  std::vector<UILineInfo> lines_;
  int visibleChars_ = 0;
  int usedSize_ = 0;
  Vector2 size_;
};

// UTF-8 to code points (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::u32string& s);

}  // namespace engine
