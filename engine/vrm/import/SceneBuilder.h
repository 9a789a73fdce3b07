#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VRMImporterContext.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/PreparedModel.h"

namespace engine::vrm::import {

// Main thread: the scene of a prepared model (nodes, meshes and skins, materials, the VRM components). Each step
// lives in its own source: SceneBuilder.cpp (textures), SceneBuilderMaterials.cpp, SceneBuilderNodes.cpp (nodes,
// meshes and skins) and SceneBuilderMeta.cpp (meta, humanoid, blend shapes, look-at).
class SceneBuilder {
 public:
  // textures: one uploaded texture per entry of prepared.images.
  SceneBuilder(const VrmData& data, Prepared& prepared, std::vector<std::shared_ptr<Texture2D>> textures,
               const ImporterSettings& settings)
      : data_(data),
        doc_(data.document()),
        model_(doc_.model()),
        vrm_(data.vrm()),
        prep_(prepared),
        settings_(settings),
        textureList_(std::move(textures)) {}

  std::shared_ptr<RuntimeGltfInstance> Build();

 private:
  void BuildTextures();
  // The texture object of a glTF texture (its image's texture with that texture's sampler), null when none.
  std::shared_ptr<Texture2D> TextureOf(int texture);
  void BuildMaterials();
  std::shared_ptr<Material> MToon(const VrmMaterialProperty& mp);
  // Unlit as the unlit shader; lit PBR as the toon shader with a darker shade of the base colour, the nearest the
  // renderer's programs come to it.
  std::shared_ptr<Material> Gltf(const tinygltf::Material& gm, bool unlit);
  void BuildNodes();
  Transform* NodeTransform(int node) const;
  std::shared_ptr<Mesh> MeshOf(int index);
  std::vector<std::shared_ptr<Material>> MaterialsOf(const PreparedMesh& pm);
  void BuildMeshes();
  std::string PathOf(const Transform* t) const;
  void BuildVrmComponents();

  const VrmData& data_;
  const GltfDocument& doc_;
  const tinygltf::Model& model_;
  const VrmExtension& vrm_;
  Prepared& prep_;
  const ImporterSettings& settings_;
  Ref<GameObject> root_;
  std::vector<GameObject*> objects_;
  std::unordered_map<int, std::shared_ptr<Texture2D>> imageTextures_;
  std::vector<std::shared_ptr<Texture2D>> textureList_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::shared_ptr<Material> defaultMaterial_;
  std::unordered_map<int, std::shared_ptr<Mesh>> meshByIndex_;
  std::vector<std::shared_ptr<Mesh>> meshes_;
  std::unordered_map<int, SkinnedMeshRenderer*> firstRenderer_;
};

}  // namespace engine::vrm::import
