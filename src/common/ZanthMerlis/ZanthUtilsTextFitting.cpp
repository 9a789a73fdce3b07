/*
 * Measures text by laying out trial copies of the settings with the element's layout generator and
 * reading back the line count. The font size search steps down one size at a time, while the
 * omission search doubles and then halves a prefix length. Both write to the same cached
 * generator, so a trial replaces the layout before it, and the generator is left holding the last
 * trial rather than the element's own layout. The settings dump stands apart: it lays nothing out
 * and only formats values.
 */
#include "src/common/ZanthMerlis/ZanthUtilsTextFitting.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/ui/Font.h"

namespace ZanthMerlis {

using engine::TextGenerationSettings;

namespace {

// Turns a null element into an exception, so both fitting methods stop before any layout work.
engine::Text& Require(engine::Text* t) {
  if (!t) throw std::invalid_argument("textField is null");
  return *t;
}

const char* Name(engine::HorizontalWrapMode m) { return m == engine::HorizontalWrapMode::Wrap ? "Wrap" : "Overflow"; }
const char* Name(engine::VerticalWrapMode m) {
  return m == engine::VerticalWrapMode::Truncate ? "Truncate" : "Overflow";
}
const char* Name(engine::FontStyle s) {
  switch (s) {
    case engine::FontStyle::Normal: return "Normal";
    case engine::FontStyle::Bold: return "Bold";
    case engine::FontStyle::Italic: return "Italic";
    case engine::FontStyle::BoldAndItalic: return "BoldAndItalic";
  }
  // Reached only by a value outside the four enumerators, which then reads as Normal.
  return "Normal";
}
const char* Name(engine::TextAnchor a) {
  static const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  // The anchor's number is the index, so the table must keep the enum's order: 4 reads
  // MiddleCenter, and a number outside 0 to 8 reads UpperLeft.
  int i = static_cast<int>(a);
  return i >= 0 && i < 9 ? names[i] : "UpperLeft";
}

}  // namespace

int ZanthUtilsTextFitting::CalculateFontSize(engine::Text* textField, float width, int maxlineCount,
                                             const std::optional<TextGenerationSettings>& nsettings) {
  engine::Text& field = Require(textField);
  TextGenerationSettings settings = nsettings ? *nsettings : field.GetGenerationSettings({width, 0});
  engine::TextGenerator& generator = field.cachedTextGeneratorForLayout();
  int size = settings.fontSize;
  while (true) {
    // A fresh copy per trial. Scale 1 and wrapping are forced even over nsettings, so the line
    // count depends on neither the caller's scale nor its overflow mode.
    TextGenerationSettings trial = settings;
    trial.fontSize = size;
    trial.scaleFactor = 1;
    trial.horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    generator.Populate(field.text(), trial);
    // The size test ends the loop even when the line limit cannot be met. With a limit of 2 and a
    // start of 14, where 14 and 13 give three lines and 12 gives two, the third trial returns 12.
    if (size < 2 || generator.lineCount() <= maxlineCount) return size;
    --size;
  }
}

std::string ZanthUtilsTextFitting::GetOmittedString(engine::Text* textField, float width,
                                                    const std::optional<std::string>& text) {
  engine::Text& field = Require(textField);
  const std::string& full = text ? *text : field.text();
  TextGenerationSettings settings = field.GetGenerationSettings({width, 0});
  settings.horizontalOverflow = engine::HorizontalWrapMode::Wrap;
  engine::TextGenerator& generator = field.cachedTextGeneratorForLayout();
  generator.Populate(full, settings);
  // Exactly one line is asked for, so a layout that reports zero lines also goes on to the search.
  if (generator.lineCount() == 1) return full;

  // The longest prefix whose candidate fits on one line. A longer prefix is never narrower, so the fitting
  // prefixes are those up to the answer: gallop up from one character, then halve the gap. Prefix lengths count
  // UTF-16 units, as the menu's texts did; a cut inside a surrogate pair keeps the whole characters before it,
  // so the search runs over whole characters and gives what trying every length from the full one down gives.
  const std::u32string cps = engine::DecodeUtf8(full);
  std::u32string candidate;
  std::string utf8;
  // Lays out the first `chars` characters with the dots already added, so the width of the dots
  // counts too. The two buffers are overwritten on every call.
  auto fits = [&](size_t chars) {
    candidate.assign(cps, 0, chars);
    candidate += U"...";
    utf8 = engine::EncodeUtf8(candidate);
    generator.Populate(utf8, settings);
    return generator.lineCount() == 1;
  };
  const size_t n = cps.size();
  // A single character must fit before the search starts, since the loops below rely on `good`
  // being a length that fits.
  if (n == 0 || !fits(1)) return "...";
  size_t good = 1, bad = n + 1;  // fits(good); bad is the first length known not to fit
  while (good < n) {
    // Capped at n, so the full length is tried as well. It can fail or fit here because the dots
    // make the candidate longer than the text itself.
    const size_t next = std::min(good * 2, n);
    if (!fits(next)) {
      bad = next;
      break;
    }
    good = next;
  }
  // If every doubling fitted, good is n and bad is still n + 1, so this loop is skipped. With n =
  // 20 and an answer of 11, lengths 2, 4 and 8 fit and 16 fails; then 12 fails, 10 and 11 fit, and
  // the gap closes at 11.
  while (bad - good > 1) {
    const size_t mid = good + (bad - good) / 2;
    (fits(mid) ? good : bad) = mid;
  }
  // Built again because the last trial may have been a longer prefix that did not fit.
  candidate.assign(cps, 0, good);
  candidate += U"...";
  return engine::EncodeUtf8(candidate);
}

std::string ZanthUtilsTextFitting::GetParamText(const TextGenerationSettings& s) {
  // Vectors and the colour get streams of their own, so fixed notation does not spread to the
  // plain floats in the main stream: a vector prints as (1.50, 0.00), while a scale factor of 1.5
  // prints as 1.5.
  auto vec = [](engine::Vector2 v) {
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(2);
    o << "(" << v.x << ", " << v.y << ")";
    return o.str();
  };
  auto boolean = [](bool b) { return b ? "True" : "False"; };
  std::ostringstream o;
  o << "font: " << (s.font ? s.font->name : std::string("null")) << "\n";
  o << "pivot: " << vec(s.pivot) << "\n";
  o << "generationExtents: " << vec(s.generationExtents) << "\n";
  o << "horizontalOverflow: " << Name(s.horizontalOverflow) << "\n";
  o << "verticalOverflow: " << Name(s.verticalOverflow) << "\n";
  o << "updateBounds: " << boolean(s.updateBounds) << "\n";
  o << "resizeTextMaxSize: " << s.resizeTextMaxSize << "\n";
  o << "resizeTextMinSize: " << s.resizeTextMinSize << "\n";
  o << "generateOutOfBounds: " << boolean(s.generateOutOfBounds) << "\n";
  o << "resizeTextForBestFit: " << boolean(s.resizeTextForBestFit) << "\n";
  o << "textAnchor: " << Name(s.textAnchor) << "\n";
  o << "fontStyle: " << Name(s.fontStyle) << "\n";
  o << "scaleFactor: " << s.scaleFactor << "\n";
  o << "richText: " << boolean(s.richText) << "\n";
  o << "lineSpacing: " << s.lineSpacing << "\n";
  o << "fontSize: " << s.fontSize << "\n";
  std::ostringstream c;
  c.setf(std::ios::fixed);
  c.precision(3);
  c << "RGBA(" << s.color.r << ", " << s.color.g << ", " << s.color.b << ", " << s.color.a << ")";
  o << "color: " << c.str() << "\n";
  o << "alignByGeometry: " << boolean(s.alignByGeometry) << "\n";
  return o.str();
}

}  // namespace ZanthMerlis
