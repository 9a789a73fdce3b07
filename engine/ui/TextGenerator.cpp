/*
 * Turns a string with optional style tags into measured lines, and those lines into textured
 * quads. Populate does the work: it parses the text into character records, lays them out at the
 * chosen size and keeps the lines that fit. The measuring calls go through it, while SourceIndexAt
 * and AppendQuads read what the last Populate left behind. Layout works in pixels, and results are
 * divided by the scale factor on the way out. The visible lines are a prefix of all lines, so one
 * index addresses both lists.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/ui/Font.h"

namespace engine {

// Populate reuses its last result when this returns true, so a setting that affects layout or
// drawing has to be compared here; otherwise changing it would leave the old result in place.
bool TextGenerationSettings::operator==(const TextGenerationSettings& o) const {
  return font == o.font && color.r == o.color.r && color.g == o.color.g && color.b == o.color.b &&
         color.a == o.color.a && fontSize == o.fontSize && lineSpacing == o.lineSpacing && richText == o.richText &&
         scaleFactor == o.scaleFactor && fontStyle == o.fontStyle && textAnchor == o.textAnchor &&
         alignByGeometry == o.alignByGeometry && resizeTextForBestFit == o.resizeTextForBestFit &&
         resizeTextMinSize == o.resizeTextMinSize && resizeTextMaxSize == o.resizeTextMaxSize &&
         updateBounds == o.updateBounds && verticalOverflow == o.verticalOverflow &&
         horizontalOverflow == o.horizontalOverflow && generationExtents.Equals(o.generationExtents) &&
         pivot.Equals(o.pivot) && generateOutOfBounds == o.generateOutOfBounds;
}

// Malformed input never stops decoding: each bad byte yields U+FFFD and the scan moves on by one
// byte, so it picks up again at the next valid lead byte. The truncated pair E3 81 at the end of a
// string gives two replacement characters.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the sequence length; 0 marks a stray continuation byte
    // or an impossible lead.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte; each continuation byte adds six more. E3 81 82 goes
    // 3, 193, 12354, which is U+3042.
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Parse uses this to turn the inside of a tag back into bytes for comparison. U+00E9 becomes C3
// A9.
std::string EncodeUtf8(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// Newline and the no-break space are not blanks, so neither is trimmed as trailing space.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Covers kana, Hangul syllables and full-width forms as well as ideographs: text that may wrap
// without spaces.
bool IsCJK(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Closing marks and small kana do not start a line; opening brackets do not end one.
bool NoLineStart(char32_t c) {
  static const std::u32string set =
      U"、。，．・：；？！ー」』）】〕〉》］｝〟’”ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〜…‥,.!?)]}";
  return set.find(c) != std::u32string::npos;
}
bool NoLineEnd(char32_t c) {
  static const std::u32string set = U"「『（【〔〈《［｛〝‘“([{";
  return set.find(c) != std::u32string::npos;
}

// A line may break between a and b (b starts the next line).
bool CanBreakBetween(char32_t a, char32_t b) {
  // Tested first so that a no-break space holds both neighbours, even next to a CJK character.
  if (a == 0x00A0 || b == 0x00A0) return false;
  // Blanks stay with the line before them; the break comes after the last blank of a run, so a
  // wrapped line does not start with a space.
  if (IsBlank(b)) return false;
  if (IsBlank(a)) return true;
  if (IsCJK(a) || IsCJK(b)) return !NoLineStart(b) && !NoLineEnd(a);
  return false;
}

// Expects a non-empty string whose first character is the '#', which ParseColor has checked.
// One-digit channels are divided by 15, which equals doubling the digit: 8/15 is the same as
// 0x88/255.
bool ParseHexColor(const std::string& v, Color& out) {
  std::string h = v.substr(1);
  if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return false;
  // Checked up front because strtol would accept signs or stop quietly at a bad digit.
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  auto nib = [&](size_t i) { return static_cast<float>(std::strtol(h.substr(i, 1).c_str(), nullptr, 16)) / 15.0f; };
  auto byte = [&](size_t i) { return static_cast<float>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
  if (h.size() <= 4) {
    out = Color(nib(0), nib(1), nib(2), h.size() == 4 ? nib(3) : 1.0f);
  } else {
    out = Color(byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.0f);
  }
  return true;
}

// Accepts the value bare or in matching quotes. Names are matched case-sensitively, and `out` is
// left untouched on failure.
bool ParseColor(std::string v, Color& out) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') return ParseHexColor(v, out);
  static const struct {
    const char* name;
    Color c;
  } named[] = {{"black", {0, 0, 0, 1}},
               {"white", {1, 1, 1, 1}},
               {"red", {1, 0, 0, 1}},
               {"green", {0, 128 / 255.0f, 0, 1}},
               {"blue", {0, 0, 1, 1}},
               {"yellow", {1, 1, 0, 1}},
               {"cyan", {0, 1, 1, 1}},
               {"aqua", {0, 1, 1, 1}},
               {"magenta", {1, 0, 1, 1}},
               {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
               {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
               {"orange", {1, 165 / 255.0f, 0, 1}},
               {"purple", {128 / 255.0f, 0, 128 / 255.0f, 1}},
               {"brown", {165 / 255.0f, 42 / 255.0f, 42 / 255.0f, 1}},
               {"lime", {0, 1, 0, 1}},
               {"navy", {0, 0, 128 / 255.0f, 1}}};
  for (const auto& n : named)
    if (v == n.name) {
      out = n.c;
      return true;
    }
  return false;
}

}  // namespace

// Understood tags are dropped and anything else in angle brackets stays as visible text. `source`
// counts code points of the undecorated input, not bytes: "a<b>c</b>" yields a with source 0 and c
// with source 4.
void TextGenerator::Parse(const std::string& text) {
  chars_.clear();
  std::u32string cps = DecodeUtf8(text);
  bool baseBold = settings_.fontStyle == FontStyle::Bold || settings_.fontStyle == FontStyle::BoldAndItalic;
  std::vector<int> sizeStack;
  std::vector<Color> colorStack;
  int boldDepth = 0, italicDepth = 0;
  size_t i = 0;
  while (i < cps.size()) {
    char32_t c = cps[i];
    if (settings_.richText && c == U'<') {
      size_t close = cps.find(U'>', i + 1);
      if (close != std::u32string::npos) {
        std::string tag = EncodeUtf8(cps.substr(i + 1, close - i - 1));
        bool handled = true;
        if (tag == "b") {
          // Depth counters and stacks let tags of one kind nest. Different kinds are independent,
          // so they may close in any order; a closing tag with nothing open is shown as text.
          ++boldDepth;
        } else if (tag == "/b" && boldDepth > 0) {
          --boldDepth;
        } else if (tag == "i") {
          ++italicDepth;
        } else if (tag == "/i" && italicDepth > 0) {
          --italicDepth;
        } else if (tag.rfind("color=", 0) == 0) {
          Color col;
          if (ParseColor(tag.substr(6), col))
            colorStack.push_back(col);
          else
            handled = false;
        } else if (tag == "/color" && !colorStack.empty()) {
          colorStack.pop_back();
        } else if (tag.rfind("size=", 0) == 0) {
          std::string v = tag.substr(5);
          char* end = nullptr;
          long n = std::strtol(v.c_str(), &end, 10);
          // The whole value must be a number from 1 to 9999, so "size=20px" remains literal text.
          if (!v.empty() && end && *end == '\0' && n > 0 && n < 10000)
            sizeStack.push_back(static_cast<int>(n));
          else
            handled = false;
        } else if (tag == "/size" && !sizeStack.empty()) {
          sizeStack.pop_back();
        } else {
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    Char ch;
    ch.source = static_cast<int>(i);
    ch.c = c;
    // -1 makes Layout use its base size, so best fit rescales only characters outside size tags.
    ch.size = sizeStack.empty() ? -1 : sizeStack.back();
    ch.bold = baseBold || boldDepth > 0;
    ch.hasColor = !colorStack.empty();
    if (ch.hasColor) ch.color = colorStack.back();
    chars_.push_back(ch);
    ++i;
  }
}

namespace {

// Texts may carry size tags from outside (model and author names): glyphs are never rasterised above this.
constexpr int kMaxPixelSize = 1000;

// The negated comparison also sends NaN to 1, and the cap is applied before the cast so that a
// huge value cannot overflow int. Size 14 at scale 1.5 gives 21.
int PixelSize(float size, float scale) {
  float px = std::round(size * scale);
  if (!(px >= 1)) return 1;
  return px > kMaxPixelSize ? kMaxPixelSize : static_cast<int>(px);
}

}  // namespace

// Rebuilds pixel sizes, advances and allLines_ from chars_, so it can run repeatedly at different
// sizes after a single Parse.
void TextGenerator::Layout(int baseSize) {
  Font* font = settings_.font.get();
  float scale = settings_.scaleFactor > 0 ? settings_.scaleFactor : 1;
  int basePx = PixelSize(static_cast<float>(baseSize), scale);
  for (Char& ch : chars_) {
    int size = ch.size > 0 ? ch.size : baseSize;
    ch.px = PixelSize(static_cast<float>(size), scale);
    ch.advance = (ch.c == U'\n' || !font) ? 0 : font->Advance(ch.c, ch.px, ch.bold);
  }
  bool wrap = settings_.horizontalOverflow == HorizontalWrapMode::Wrap && settings_.generationExtents.x > 0;
  // The small slack keeps float rounding from wrapping text whose width equals the extent.
  float maxW = settings_.generationExtents.x * scale + 0.01f;
  allLines_.clear();
  // Closes the line [begin, end). Trailing blanks add no width but still count towards the height,
  // which follows the largest character on the line.
  auto endLine = [&](int begin, int end) {
    Line l;
    l.begin = begin;
    l.end = end;
    int trimmed = end;
    while (trimmed > begin && IsBlank(chars_[trimmed - 1].c)) --trimmed;
    int px = 0;
    for (int k = begin; k < end; ++k) {
      if (k < trimmed) l.width += chars_[k].advance;
      if (chars_[k].c != U'\n') px = std::max(px, chars_[k].px);
    }
    // An empty line has no character to measure, so it takes the base size.
    if (px == 0) px = basePx;
    if (font) {
      l.height = font->LineHeight(px) * settings_.lineSpacing;
      l.ascent = font->Ascent(px);
    }
    allLines_.push_back(l);
  };
  int n = static_cast<int>(chars_.size());
  int lineStart = 0, breakAt = -1, i = 0;
  float width = 0;
  while (i < n) {
    const Char& ch = chars_[i];
    if (ch.c == U'\n') {
      // The newline belongs to neither line; "a\n" gives one line with the a and a second, empty
      // one.
      endLine(lineStart, i);
      lineStart = ++i;
      width = 0;
      breakAt = -1;
      continue;
    }
    if (i > lineStart && CanBreakBetween(chars_[i - 1].c, ch.c)) breakAt = i;
    // Blanks may hang past the edge without wrapping. Requiring a character already on the line
    // guarantees progress even when one glyph is wider than the extent.
    if (wrap && !IsBlank(ch.c) && i > lineStart && width + ch.advance > maxW) {
      // Goes back to the last break opportunity, or splits the word when there is none. With
      // 10-pixel characters and a limit of 45, "ab cd" overflows at d, ends the first line after
      // the space and measures again from c.
      int at = breakAt > lineStart ? breakAt : i;
      endLine(lineStart, at);
      lineStart = i = at;
      width = 0;
      breakAt = -1;
      continue;
    }
    width += ch.advance;
    ++i;
  }
  // Runs unconditionally, so empty text still has one line with a height.
  endLine(lineStart, n);
}

void TextGenerator::Populate(const std::string& text, const TextGenerationSettings& settings) {
  // Each generator remembers one result; a call with other text or settings replaces it.
  if (valid_ && text == text_ && settings == settings_) return;
  text_ = text;
  settings_ = settings;
  valid_ = true;
  Parse(text);
  float scale = settings_.scaleFactor > 0 ? settings_.scaleFactor : 1;
  float maxH = settings_.generationExtents.y;
  bool bounded = maxH > 0 && settings_.verticalOverflow == VerticalWrapMode::Truncate;
  usedSize_ = settings_.fontSize;
  if (settings_.resizeTextForBestFit && settings_.generationExtents.y > 0) {
    // The largest size within the range at which every line fits the extents.
    int lo = std::max(1, settings_.resizeTextMinSize), hi = std::max(lo, settings_.resizeTextMaxSize);
    // Stays the answer when no size in the range fits.
    usedSize_ = lo;
    for (int s = hi; s >= lo; --s) {
      Layout(s);
      float h = 0, w = 0;
      for (const Line& l : allLines_) {
        h += l.height;
        w = std::max(w, l.width);
      }
      // Wrapped lines were already broken to the width, so only the height decides for them.
      bool fitsW =
          settings_.horizontalOverflow == HorizontalWrapMode::Wrap || w <= settings_.generationExtents.x * scale;
      if (h <= maxH * scale + 0.5f && fitsW) {
        usedSize_ = s;
        break;
      }
    }
  }
  // Needed after the search too, since its last trial is not the chosen size when none fitted.
  Layout(usedSize_);
  lines_.clear();
  float y = 0, w = 0;
  for (const Line& l : allLines_) {
    // Stops at the first line that would cross the bottom, with half a pixel of tolerance. At
    // scale 1 and height 40, lines of 16 end at 16, 32 and 48, so two are kept.
    if (bounded && !lines_.empty() && y + l.height > maxH * scale + 0.5f) break;
    if (bounded && lines_.empty() && l.height > maxH * scale + 0.5f && !settings_.generateOutOfBounds) {
      // Not even one line fits.
      break;
    }
    UILineInfo info;
    info.startCharIdx = l.begin;
    info.height = l.height / scale;
    info.topY = y / scale;
    lines_.push_back(info);
    y += l.height;
    w = std::max(w, l.width);
  }
  // An end index into chars_, where tags are already removed, not into the source text.
  visibleChars_ = lines_.empty() ? 0 : allLines_[lines_.size() - 1].end;
  size_ = {w / scale, y / scale};
}

// Measures all lines, including those truncation hides, and leaves the generator populated with
// these settings.
float TextGenerator::GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings) {
  Populate(text, settings);
  float scale = settings_.scaleFactor > 0 ? settings_.scaleFactor : 1;
  float w = 0;
  for (const Line& l : allLines_) w = std::max(w, l.width);
  return w / scale;
}

float TextGenerator::GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings) {
  Populate(text, settings);
  float scale = settings_.scaleFactor > 0 ? settings_.scaleFactor : 1;
  float h = 0;
  for (const Line& l : allLines_) h += l.height;
  return h / scale;
}

// Takes a point in canvas units relative to the pivot, y upwards, and returns the code point index
// in the source text, or -1 when no visible character is hit.
int TextGenerator::SourceIndexAt(Vector2 p) const {
  if (!valid_) return -1;
  float scale = settings_.scaleFactor > 0 ? settings_.scaleFactor : 1;
  Vector2 ext = settings_.generationExtents * scale;
  Vector2 q = p * scale;  // pixels
  float left = -settings_.pivot.x * ext.x;
  float top = (1 - settings_.pivot.y) * ext.y;
  int anchor = static_cast<int>(settings_.textAnchor);
  // Relies on the anchor values running in rows of three: 5 gives 1 horizontally (right) and 0.5
  // vertically (middle).
  float hAlign = (anchor % 3) * 0.5f, vAlign = (anchor / 3) * 0.5f;
  float offY = ext.y > 0 ? std::round((ext.y - size_.y * scale) * vAlign) : 0;
  for (size_t li = 0; li < lines_.size(); ++li) {
    const Line& l = allLines_[li];
    // The placement arithmetic mirrors AppendQuads; change both together, or hits drift away from
    // the drawn glyphs.
    float lineTop = top - offY - lines_[li].topY * scale;
    if (q.y > lineTop || q.y < lineTop - l.height) continue;
    float pen = std::round(left + (ext.x - l.width) * hAlign);
    for (int k = l.begin; k < l.end; ++k) {
      const Char& ch = chars_[k];
      // The half-open range gives a shared edge to the character on the right.
      if (q.x >= pen && q.x < pen + ch.advance) return ch.source;
      pen += ch.advance;
    }
  }
  return -1;
}

// Adds quads for the visible lines only, in canvas units around the pivot; without a populated
// text or a font it adds nothing.
void TextGenerator::AppendQuads(VertexHelper& vh) {
  Font* font = settings_.font.get();
  if (!valid_ || !font) return;
  float scale = settings_.scaleFactor > 0 ? settings_.scaleFactor : 1;
  Vector2 ext = settings_.generationExtents * scale;  // pixels
  float left = -settings_.pivot.x * ext.x;
  float top = (1 - settings_.pivot.y) * ext.y;
  int anchor = static_cast<int>(settings_.textAnchor);
  float hAlign = (anchor % 3) * 0.5f, vAlign = (anchor / 3) * 0.5f;
  float blockH = size_.y * scale;
  float offY = ext.y > 0 ? std::round((ext.y - blockH) * vAlign) : 0;
  for (size_t li = 0; li < lines_.size(); ++li) {
    const Line& l = allLines_[li];
    float baseline = top - offY - std::round(lines_[li].topY * scale + l.ascent);
    float pen = std::round(left + (ext.x - l.width) * hAlign);
    for (int k = l.begin; k < l.end; ++k) {
      const Char& ch = chars_[k];
      if (ch.c == U'\n') continue;
      const Font::Glyph& g = font->GetGlyph(ch.c, ch.px, ch.bold);
      // A glyph without an image, such as a space, draws nothing but still advances the pen below.
      if (g.width > 0 && g.page >= 0) {
        // Only the drawn position is rounded to whole pixels; the pen keeps its fraction, so
        // rounding errors do not add up along the line.
        float x0 = std::round(pen) + g.left, y1 = baseline + g.top;
        float x1 = x0 + g.width, y0 = y1 - g.height;
        // A tag's colour replaces the base colour, but the alphas multiply, so fading the whole
        // text fades tagged parts too: 0.5 and 0.5 give 0.25.
        Color c =
            ch.hasColor ? Color(ch.color.r, ch.color.g, ch.color.b, ch.color.a * settings_.color.a) : settings_.color;
        vh.AddRect(x0 / scale, y0 / scale, x1 / scale, y1 / scale, g.u0, g.v0, g.u1, g.v1, c, g.page);
      }
      pen += ch.advance;
    }
  }
  // Comes after the loop, once every glyph of this text has been requested from the font.
  font->ApplyAtlas();
}

}  // namespace engine
