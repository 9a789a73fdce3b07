// Texts from outside (model titles, author names, service records) laid out with rich-text tags, wrapping and
// best fit. The first bytes pick the layout settings; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 4096) return 0;
  static const auto font = engine::Font::Default();
  if (!font) return 0;
  engine::TextGenerationSettings s;
  s.font = font;
  s.fontSize = 1 + data[0] % 64;
  s.richText = (data[1] & 1) != 0;
  s.resizeTextForBestFit = (data[1] & 2) != 0;
  s.horizontalOverflow = (data[1] & 4) ? engine::HorizontalWrapMode::Overflow : engine::HorizontalWrapMode::Wrap;
  s.verticalOverflow = (data[1] & 8) ? engine::VerticalWrapMode::Overflow : engine::VerticalWrapMode::Truncate;
  s.lineSpacing = 0.5f + (data[1] >> 4) / 8.0f;
  s.generationExtents = engine::Vector2(static_cast<float>(data[2] * 4), static_cast<float>(data[3] * 2));
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  engine::TextGenerator gen;
  gen.Populate(text, s);
  if (gen.lineCount() < 0 || gen.characterCountVisible() < 0) __builtin_trap();
  (void)gen.SourceIndexAt(engine::Vector2(1, -1));
  (void)gen.GetPreferredWidth(text, s);
  (void)gen.GetPreferredHeight(text, s);
  if (engine::EncodeUtf8(engine::DecodeUtf8(text)).size() > text.size() * 3) __builtin_trap();
  return 0;
}
