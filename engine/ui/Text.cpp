/*
 * Holds the settings of a text and feeds them to three generators, for drawing, for wrapped layout
 * and for unwrapped width. A setter that changes something marks the graphic dirty; nothing is
 * laid out until a size is asked for or the mesh is built. Each generator remembers its last
 * input, so repeated queries are cheap as long as text and settings stay the same.
 */
#include "engine/ui/Text.h"

#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Text::Text() : font_(Font::Default()) {}

// The generators are left out, so a copy starts with empty ones and lays out its text on first
// use.
Text::Text(const Text& o)
    : Graphic(o),
      text_(o.text_),
      font_(o.font_),
      fontSize_(o.fontSize_),
      fontStyle_(o.fontStyle_),
      lineSpacing_(o.lineSpacing_),
      richText_(o.richText_),
      alignment_(o.alignment_),
      alignByGeometry_(o.alignByGeometry_),
      horizontalOverflow_(o.horizontalOverflow_),
      verticalOverflow_(o.verticalOverflow_),
      bestFit_(o.bestFit_),
      bestFitMin_(o.bestFitMin_),
      bestFitMax_(o.bestFitMax_) {}

void Text::setText(const std::string& value) { Set(text_, value); }
void Text::setFont(std::shared_ptr<Font> f) { Set(font_, f); }
void Text::setFontSize(int size) { Set(fontSize_, size); }
void Text::setFontStyle(FontStyle s) { Set(fontStyle_, s); }
void Text::setLineSpacing(float v) { Set(lineSpacing_, v); }
void Text::setSupportRichText(bool v) { Set(richText_, v); }
void Text::setAlignment(TextAnchor a) { Set(alignment_, a); }
void Text::setAlignByGeometry(bool v) { Set(alignByGeometry_, v); }
void Text::setHorizontalOverflow(HorizontalWrapMode m) { Set(horizontalOverflow_, m); }
void Text::setVerticalOverflow(VerticalWrapMode m) { Set(verticalOverflow_, m); }
void Text::setResizeTextForBestFit(bool v) { Set(bestFit_, v); }
void Text::setResizeTextMinSize(int v) { Set(bestFitMin_, v); }
void Text::setResizeTextMaxSize(int v) { Set(bestFitMax_, v); }

float Text::pixelsPerUnit() const {
  Canvas* c = canvas();
  if (!c) return 1;
  Canvas* root = c->rootCanvas();
  // The root canvas decides, also for nested canvases; a scale of zero or less counts as 1, since
  // sizes get divided by it.
  return root && root->scaleFactor() > 0 ? root->scaleFactor() : 1;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.font = font_;
  s.color = color();
  s.fontSize = fontSize_;
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.scaleFactor = pixelsPerUnit();
  s.fontStyle = fontStyle_;
  s.textAnchor = alignment_;
  s.alignByGeometry = alignByGeometry_;
  s.resizeTextForBestFit = bestFit_;
  s.resizeTextMinSize = bestFitMin_;
  s.resizeTextMaxSize = bestFitMax_;
  s.updateBounds = false;
  s.verticalOverflow = verticalOverflow_;
  s.horizontalOverflow = horizontalOverflow_;
  s.generationExtents = extents;
  // A text without a game object has no rectangle to ask, so the centre stands in.
  s.pivot = gameObject() ? const_cast<Text*>(this)->rectTransform()->pivot() : Vector2{0.5f, 0.5f};
  s.generateOutOfBounds = false;
  return s;
}

float Text::preferredWidth() {
  // A width of 0 switches wrapping off in the generator, so the result is the widest line between
  // explicit line breaks.
  TextGenerationSettings s = GetGenerationSettings({0, 0});
  return widthGenerator_.GetPreferredWidth(text_, s);
}

float Text::preferredHeight() {
  // Wraps at the current width, so the width must be settled before the height is asked for.
  TextGenerationSettings s = GetGenerationSettings({rectTransform()->rect().width, 0});
  return layoutGenerator_.GetPreferredHeight(text_, s);
}

int Text::GetLineCount(float width) {
  TextGenerationSettings s = GetGenerationSettings({width, 0});
  // Forces wrapping even if the text is set to overflow. A width of 0 or less still leaves only
  // explicit breaks.
  s.horizontalOverflow = HorizontalWrapMode::Wrap;
  layoutGenerator_.Populate(text_, s);
  return layoutGenerator_.lineCount();
}

std::shared_ptr<Texture> Text::mainTexture() const {
  if (font_ && font_->atlasPageCount() > 0) return font_->atlasPage(0);
  return Texture2D::whiteTexture();
}

// The index is the atlas page that the generator attached to a quad; one outside the font's pages
// falls back to the main texture.
std::shared_ptr<Texture> Text::TextureAt(int index) const {
  if (font_ && index >= 0 && index < font_->atlasPageCount()) return font_->atlasPage(index);
  return mainTexture();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  if (!font_ || text_.empty()) return;
  Rect r = rectTransform()->rect();
  TextGenerationSettings s = GetGenerationSettings(r.size());
  // Drawing replaces the canvas scale with the mesh's own, so glyphs are rasterised at the
  // resolution they are shown at.
  s.scaleFactor = meshScale() > 0 ? meshScale() : 1;
  drawGenerator_.Populate(TextForDrawing(), s);
  drawGenerator_.AppendQuads(vh);
}

}  // namespace engine
