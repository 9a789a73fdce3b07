/*
 * Shows or hides a quad by swapping the renderer's shared material; the renderer stays enabled,
 * and Awake records the material that counts as shown.
 */
#include "src/markers/ShowHideTexture.h"

#include "engine/core/GameObject.h"

namespace quillora {

using namespace engine;

void ShowHideTexture::Awake() {
  meshRenderer = GetComponent<MeshRenderer>();
  if (MeshRenderer* r = meshRenderer.get()) mainMaterial = r->sharedMaterial();
}

void ShowHideTexture::setDepthOnlyMaterial(std::shared_ptr<Material> material) {
  const bool hidden = !isShown();
  _depthOnlyMaterial = std::move(material);
  if (hidden) Hide();
}

// No flag is kept: the state is read from the renderer's current material. Without a renderer the
// quad counts as hidden.
bool ShowHideTexture::isShown() const {
  MeshRenderer* r = meshRenderer.get();
  return r && r->sharedMaterial() == mainMaterial;
}

void ShowHideTexture::Show() {
  if (MeshRenderer* r = meshRenderer.get()) r->setSharedMaterial(mainMaterial);
}

void ShowHideTexture::Hide() {
  if (MeshRenderer* r = meshRenderer.get()) r->setSharedMaterial(_depthOnlyMaterial);
}

}  // namespace quillora
