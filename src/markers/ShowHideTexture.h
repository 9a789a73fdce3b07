#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "src/markers/IHideableImage.h"

namespace quillora {

// Switches one quad between its own material and a depth-only one.
class ShowHideTexture : public engine::Behaviour, public IHideableImage {
 public:
  std::shared_ptr<engine::Material> mainMaterial;
  engine::Ref<engine::MeshRenderer> meshRenderer;

  const std::shared_ptr<engine::Material>& depthOnlyMaterial() const { return _depthOnlyMaterial; }
  // A hidden quad switches to the new material at once.
  void setDepthOnlyMaterial(std::shared_ptr<engine::Material> material);

  bool isShown() const override;
  void Show() override;
  void Hide() override;
  void SetShown(bool shown) { shown ? Show() : Hide(); }

  void Awake() override;

 private:
  std::shared_ptr<engine::Material> _depthOnlyMaterial;
};

}  // namespace quillora
