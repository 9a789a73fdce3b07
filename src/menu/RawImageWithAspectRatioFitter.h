#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"

namespace quillora {

// A raw image whose aspect-ratio fitter follows the texture it is given.
class RawImageWithAspectRatioFitter : public engine::Behaviour {
 public:
  engine::Ref<engine::RawImage> rawImage;
  engine::Ref<engine::AspectRatioFitter> aspectRatioFitter;

  std::shared_ptr<engine::Texture> texture() const;
  void setTexture(std::shared_ptr<engine::Texture> texture);
  std::shared_ptr<engine::Texture> mainTexture() const;
  engine::Rect uvRect() const;
  void setUvRect(const engine::Rect& r);

  void Awake() override;
};

}  // namespace quillora
