#pragma once

#include <memory>

#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A texture (any: a render texture or a camera picture too) drawn over the rectangle through uvRect.
class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void setTexture(std::shared_ptr<Texture> t);
  const Rect& uvRect() const { return uvRect_; }
  void setUvRect(const Rect& r);
  void SetNativeSize();

  std::shared_ptr<Texture> mainTexture() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
