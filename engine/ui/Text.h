#pragma once

#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

class Font;

// A text drawn with a FreeType font (Font::Default() unless set). As a layout element its preferred width is
// the unwrapped width and its preferred height the height wrapped at the rectangle's current width.
class Text : public Graphic, public ILayoutElement {
 public:
  Text();
  Text(const Text& o);

  const std::string& text() const { return text_; }
  virtual void setText(const std::string& value);
  const std::shared_ptr<Font>& font() const { return font_; }
  void setFont(std::shared_ptr<Font> f);
  int fontSize() const { return fontSize_; }
  void setFontSize(int size);
  FontStyle fontStyle() const { return fontStyle_; }
  void setFontStyle(FontStyle s);
  float lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(float v);
  bool supportRichText() const { return richText_; }
  void setSupportRichText(bool v);
  TextAnchor alignment() const { return alignment_; }
  void setAlignment(TextAnchor a);
  bool alignByGeometry() const { return alignByGeometry_; }
  void setAlignByGeometry(bool v);
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void setHorizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
  void setVerticalOverflow(VerticalWrapMode m);
  bool resizeTextForBestFit() const { return bestFit_; }
  void setResizeTextForBestFit(bool v);
  int resizeTextMinSize() const { return bestFitMin_; }
  void setResizeTextMinSize(int v);
  int resizeTextMaxSize() const { return bestFitMax_; }
  void setResizeTextMaxSize(int v);

  // Canvas scale the text is measured and drawn at.
  float pixelsPerUnit() const;
  // Settings of this text for an extent (width, height; 0 or less is unbounded).
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  // The generator used for drawing, and the one used for measuring (fitting reuses it).
  TextGenerator& cachedTextGenerator() { return drawGenerator_; }
  TextGenerator& cachedTextGeneratorForLayout() { return layoutGenerator_; }
  // Lines the text takes when wrapped at `width` canvas units.
  int GetLineCount(float width);

  std::shared_ptr<Texture> mainTexture() const override;
  std::shared_ptr<Texture> TextureAt(int index) const override;

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() override { return 0; }
  float preferredWidth() override;
  float flexibleWidth() override { return -1; }
  float minHeight() override { return 0; }
  float preferredHeight() override;
  float flexibleHeight() override { return -1; }
  int layoutPriority() override { return 0; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  // The text handed to the generator for drawing (a subclass may decorate it, e.g. colour its links).
  virtual std::string TextForDrawing() { return text_; }

 private:
  template <class T>
  void Set(T& field, const T& v) {
    if (field == v) return;
    field = v;
    SetAllDirty();
  }
  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  float lineSpacing_ = 1;
  bool richText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool alignByGeometry_ = false;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
  bool bestFit_ = false;
  int bestFitMin_ = 10;
  int bestFitMax_ = 40;
  TextGenerator drawGenerator_;
  TextGenerator layoutGenerator_;
  TextGenerator widthGenerator_;  // unwrapped, so width and height queries do not evict each other
};

}  // namespace engine
