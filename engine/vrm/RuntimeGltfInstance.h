#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine::vrm {

// An imported model in the scene: its root object and the assets made for it. Dispose destroys the objects and
// drops every mesh, texture and material, so their GPU memory goes with the last holder (the renderers go
// with the objects). Main thread only.
class RuntimeGltfInstance {
 public:
  RuntimeGltfInstance(GameObject* root, std::vector<std::shared_ptr<Mesh>> meshes,
                      std::vector<std::shared_ptr<Texture2D>> textures,
                      std::vector<std::shared_ptr<Material>> materials);
  ~RuntimeGltfInstance();
  RuntimeGltfInstance(const RuntimeGltfInstance&) = delete;
  RuntimeGltfInstance& operator=(const RuntimeGltfInstance&) = delete;

  // Null once disposed (or when the objects were destroyed elsewhere).
  GameObject* Root() const { return root_.get(); }
  // Imported renderers start disabled so a half-built model is never drawn; this enables every one of them.
  void ShowMeshes();
  void HideMeshes();
  void EnableUpdateWhenOffscreen();

  const std::vector<std::shared_ptr<Mesh>>& Meshes() const { return meshes_; }
  const std::vector<std::shared_ptr<Texture2D>>& Textures() const { return textures_; }
  const std::vector<std::shared_ptr<Material>>& Materials() const { return materials_; }

  // Idempotent.
  void Dispose();
  bool disposed() const { return disposed_; }

 private:
  Ref<GameObject> root_;
  std::vector<std::shared_ptr<Mesh>> meshes_;
  std::vector<std::shared_ptr<Texture2D>> textures_;
  std::vector<std::shared_ptr<Material>> materials_;
  bool disposed_ = false;
};

}  // namespace engine::vrm
