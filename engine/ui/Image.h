#pragma once

#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

class Sprite;

// A sprite (or plain colour) stretched over the rectangle; preserveAspect fits the sprite's aspect inside it.
// As a layout element its preferred size is the sprite's size in canvas units.
class Image : public Graphic, public ILayoutElement {
 public:
  enum class Type { Simple = 0 };
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> s);
  Type type = Type::Simple;
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool v);
  // Sets the rectangle's size to the sprite's.
  void SetNativeSize();

  std::shared_ptr<Texture> mainTexture() const override;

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

 private:
  float PixelsPerUnit() const;
  std::shared_ptr<Sprite> sprite_;
  bool preserveAspect_ = false;
};

}  // namespace engine
