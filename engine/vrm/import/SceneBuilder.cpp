/*
 * Drives the scene build in a fixed order: textures, materials, nodes, meshes, then the VRM
 * components if the file has any. Each step leaves its results in members that later steps read.
 * Build moves the finished lists into the instance, so a builder is good for one call.
 */
#include "engine/vrm/import/SceneBuilder.h"

#include <stdexcept>

#include "engine/vrm/VrmFormatException.h"

namespace engine::vrm::import {

std::shared_ptr<RuntimeGltfInstance> SceneBuilder::Build() {
  try {
    BuildTextures();
    BuildMaterials();
    BuildNodes();
    BuildMeshes();
    if (data_.hasVrm()) BuildVrmComponents();
  } catch (...) {
    // root_ is still empty if textures or materials fail. From BuildNodes on, destroying it takes
    // down the partly built hierarchy before the error goes on to the caller.
    if (root_) Object::DestroyImmediate(root_.get());
    throw;
  }
  auto* root = root_.get();
  return std::make_shared<RuntimeGltfInstance>(root, std::move(meshes_), std::move(textureList_),
                                               std::move(materials_));
}

void SceneBuilder::BuildTextures() {
  // The lists are paired by position: images {2, 5} put textureList_[0] under key 2 and
  // textureList_[1] under key 5.
  if (textureList_.size() != prep_.images.size()) throw std::logic_error("SceneBuilder: textures and images differ");
  for (size_t k = 0; k < prep_.images.size(); ++k) imageTextures_[prep_.images[k]] = textureList_[k];
}

// The texture object of a glTF texture (its image's texture with that texture's sampler), null when none.
std::shared_ptr<Texture2D> SceneBuilder::TextureOf(int texture) {
  if (texture < 0 || static_cast<size_t>(texture) >= model_.textures.size()) return nullptr;
  const auto& t = model_.textures[static_cast<size_t>(texture)];
  auto it = imageTextures_.find(t.source);
  if (it == imageTextures_.end()) return nullptr;
  if (t.sampler >= 0 && static_cast<size_t>(t.sampler) < model_.samplers.size()) {
    const auto& s = model_.samplers[static_cast<size_t>(t.sampler)];
    auto wrap = [](int w) {
      return w == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE     ? TextureWrapMode::Clamp
             : w == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT ? TextureWrapMode::Mirror
                                                          : TextureWrapMode::Repeat;
    };
    // Wrap values other than clamp and mirror become repeat. A filter that matches neither case
    // below leaves the texture's mode as it was.
    it->second->setWrapModeUV(wrap(s.wrapS), wrap(s.wrapT));
    if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
      it->second->setFilterMode(FilterMode::Point);
    else if (settings_.mipmaps && s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR)
      it->second->setFilterMode(FilterMode::Trilinear);
  }
  return it->second;
}

}  // namespace engine::vrm::import
