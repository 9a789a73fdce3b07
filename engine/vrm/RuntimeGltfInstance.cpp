#include "engine/vrm/RuntimeGltfInstance.h"

#include <malloc.h>

#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/vrm/import/TextureStep.h"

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
  // About what the model's assets held (on a software renderer the textures are the process's memory too).
  uint64_t held = 0;
  for (const auto& m : meshes_)
    held += static_cast<uint64_t>(m->vertexCount()) * (80 + 36 * static_cast<uint64_t>(m->blendShapeCount()));
  for (const auto& t : textures_)
    held += static_cast<uint64_t>(t->width()) * static_cast<uint64_t>(t->height()) * (t->mipmapCount() > 1 ? 6 : 4);
  if (GameObject* root = root_.get()) Object::DestroyImmediate(root);
  root_.reset();
  meshes_.clear();
  textures_.clear();
  materials_.clear();
  // A large model's buffers are tens of MB spread over the workers' heaps; hand them back so repeated loads and
  // unloads do not leave the process holding the freed memory. A small model's are reused by the next load, and a
  // trim would only make that load fault its pages in again.
#if defined(__GLIBC__)
  if (held > import::kTrimEvery) malloc_trim(0);
#endif
}

}  // namespace engine::vrm
