#include "engine/vrm/RuntimeGltfInstance.h"

#include <malloc.h>

#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine::vrm {

RuntimeGltfInstance::RuntimeGltfInstance(GameObject* root, std::vector<std::shared_ptr<Mesh>> meshes,
                                         std::vector<std::shared_ptr<Texture2D>> textures,
                                         std::vector<std::shared_ptr<Material>> materials)
    : root_(root), meshes_(std::move(meshes)), textures_(std::move(textures)), materials_(std::move(materials)) {}

RuntimeGltfInstance::~RuntimeGltfInstance() = default;

void RuntimeGltfInstance::ShowMeshes() {
  if (!root_) return;
  for (auto* r : root_->GetComponentsInChildren<Renderer>(true)) r->setEnabled(true);
}

void RuntimeGltfInstance::HideMeshes() {
  if (!root_) return;
  for (auto* r : root_->GetComponentsInChildren<Renderer>(true)) r->setEnabled(false);
}

void RuntimeGltfInstance::EnableUpdateWhenOffscreen() {
  if (!root_) return;
  for (auto* r : root_->GetComponentsInChildren<SkinnedMeshRenderer>(true)) r->updateWhenOffscreen = true;
}

void RuntimeGltfInstance::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  if (GameObject* root = root_.get()) Object::DestroyImmediate(root);
  root_.reset();
  meshes_.clear();
  textures_.clear();
  materials_.clear();
  // A model's buffers are tens of MB spread over the workers' heaps; hand them back so repeated loads and unloads
  // do not leave the process holding the freed memory.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine::vrm
