/*
 * Makes one engine material per glTF material, in glTF order, so a glTF material index is also an
 * index into materials_. The source is either the VRM property entry at the same index or the glTF
 * material's own fields, and both routes share the alpha set-up. Textures are resolved through
 * TextureOf, so BuildTextures must have run. MaterialsOf then turns the material indices of a
 * mesh's sub-meshes into these objects.
 */
#include "engine/vrm/import/SceneBuilder.h"

#include <set>

#include <fmt/format.h>

#include "engine/render/Shader.h"

namespace engine::vrm::import {

namespace {

// Tells a texture's offset and scale from an ordinary vector. The fixed list catches texture slots
// that have a vector but no texture bound in this material.
bool IsTextureProperty(const VrmMaterialProperty& mp, const std::string& name) {
  static const std::set<std::string> known = {"_MainTex",
                                              "_ShadeTexture",
                                              "_BumpMap",
                                              "_RimTexture",
                                              "_EmissionMap",
                                              "_SphereAdd",
                                              "_OutlineWidthTexture",
                                              "_ReceiveShadowTexture",
                                              "_ShadingGradeTexture",
                                              "_UvAnimMaskTexture"};
  return mp.textureProperties.count(name) || known.count(name);
}

// Mode 0 only stores the float, 1 adds alpha testing, and 2 or more blends. Only mode 2 switches
// depth writing off; higher modes leave _ZWrite alone. Queue 3000 is a fallback for a material
// with no queue, so an explicit queue has to be set before this call.
void ApplyAlphaMode(Material& m, int blendMode) {
  m.SetFloat("_BlendMode", static_cast<float>(blendMode));
  if (blendMode == 1) m.EnableKeyword("_ALPHATEST_ON");
  if (blendMode >= 2) {
    m.EnableKeyword("_ALPHABLEND_ON");
    m.SetFloat("_SrcBlend", static_cast<float>(BlendMode::SrcAlpha));
    m.SetFloat("_DstBlend", static_cast<float>(BlendMode::OneMinusSrcAlpha));
    if (blendMode == 2) m.SetFloat("_ZWrite", 0);
    if (m.renderQueue() < 0) m.setRenderQueue(3000);
  }
}

}  // namespace

void SceneBuilder::BuildMaterials() {
  for (size_t i = 0; i < model_.materials.size(); ++i) {
    const auto& gm = model_.materials[i];
    // Properties and glTF materials are paired by index. When the property list is shorter, mp is
    // null and the glTF fields decide.
    const VrmMaterialProperty* mp = i < vrm_.materialProperties.size() ? &vrm_.materialProperties[i] : nullptr;
    std::shared_ptr<Material> m;
    // An exact MToon match uses the VRM properties. The rfind(..., 0) == 0 tests are prefix
    // matches; those shaders, or the unlit extension, take the unlit route, and whatever remains
    // is treated as lit.
    if (mp && mp->shader == "VRM/MToon")
      m = MToon(*mp);
    else if ((mp && (mp->shader.rfind("UniGLTF/UniUnlit", 0) == 0 || mp->shader.rfind("Unlit/", 0) == 0 ||
                     mp->shader.rfind("VRM/Unlit", 0) == 0)) ||
             gm.extensions.count("KHR_materials_unlit"))
      m = Gltf(gm, true);
    else
      m = Gltf(gm, false);
    // The glTF name wins, then the property's name, then one made from the index, such as
    // "material3". Blend shape material values look materials up by this name.
    m->name = gm.name.empty() ? (mp ? mp->name : fmt::format("material{}", i)) : gm.name;
    materials_.push_back(m);
  }
}

std::shared_ptr<Material> SceneBuilder::MToon(const VrmMaterialProperty& mp) {
  auto m = Material::Create(Shader::Find("VRM/MToon"));
  for (const auto& [name, v] : mp.floatProperties) m->SetFloat(name, v);
  for (const auto& [name, v] : mp.vectorProperties) {
    // Vectors with fewer than four values are skipped. The _ST order puts scale first, so a stored
    // (0.5, 0, 2, 1) is set as (2, 1, 0.5, 0).
    if (v.size() < 4) continue;
    // A texture's vector is its offset (xy) and scale (zw).
    if (IsTextureProperty(mp, name))
      m->SetVector(name + "_ST", Vector4(v[2], v[3], v[0], v[1]));
    else
      m->SetVector(name, Vector4(v[0], v[1], v[2], v[3]));
  }
  for (const auto& [name, t] : mp.textureProperties)
    if (auto tex = TextureOf(t)) m->SetTexture(name, tex);
  for (const auto& [k, on] : mp.keywordMap)
    if (on) m->EnableKeyword(k);
  // A negative queue counts as not given. This comes before ApplyAlphaMode, which would otherwise
  // put a blended material into queue 3000.
  if (mp.renderQueue >= 0) m->setRenderQueue(mp.renderQueue);
  auto blend = mp.floatProperties.find("_BlendMode");
  // Adding 0.5 rounds to the nearest mode before the cast cuts the fraction: 1.9999 gives 2, not
  // 1.
  if (blend != mp.floatProperties.end()) ApplyAlphaMode(*m, static_cast<int>(blend->second + 0.5f));
  return m;
}

// Unlit as the unlit shader; lit PBR as the toon shader with a darker shade of the base colour, the nearest the
// renderer's programs come to it.
std::shared_ptr<Material> SceneBuilder::Gltf(const tinygltf::Material& gm, bool unlit) {
  auto m = Material::Create(Shader::Find(unlit ? "Unlit/Texture" : "VRM/MToon"));
  const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
  // A factor that does not have exactly four components falls back to opaque white.
  const Color base = f.size() == 4 ? Color(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                                           static_cast<float>(f[3]))
                                   : Color(1, 1, 1, 1);
  m->SetColor("_Color", base);
  if (auto tex = TextureOf(gm.pbrMetallicRoughness.baseColorTexture.index)) {
    m->SetTexture("_MainTex", tex);
    if (!unlit) m->SetTexture("_ShadeTexture", tex);
  }
  if (!unlit) {
    // Blue is darkened less than red and green, so white gets the slightly cool shade (0.6, 0.6,
    // 0.65). Alpha is kept.
    m->SetColor("_ShadeColor", Color(base.r * 0.6f, base.g * 0.6f, base.b * 0.65f, base.a));
    if (auto e = TextureOf(gm.emissiveTexture.index)) m->SetTexture("_EmissionMap", e);
    if (gm.emissiveFactor.size() == 3)
      m->SetColor("_EmissionColor",
                  Color(static_cast<float>(gm.emissiveFactor[0]), static_cast<float>(gm.emissiveFactor[1]),
                        static_cast<float>(gm.emissiveFactor[2]), 1));
  }
  if (gm.alphaMode == "MASK") {
    m->SetFloat("_Cutoff", static_cast<float>(gm.alphaCutoff));
    ApplyAlphaMode(*m, 1);
  } else if (gm.alphaMode == "BLEND") {
    ApplyAlphaMode(*m, 2);
  }
  m->SetFloat("_CullMode", gm.doubleSided ? static_cast<float>(CullMode::Off) : static_cast<float>(CullMode::Back));
  return m;
}

std::vector<std::shared_ptr<Material>> SceneBuilder::MaterialsOf(const PreparedMesh& pm) {
  std::vector<std::shared_ptr<Material>> out;
  for (int mi : pm.materials) {
    if (mi >= 0 && static_cast<size_t>(mi) < materials_.size()) {
      out.push_back(materials_[static_cast<size_t>(mi)]);
    } else {
      // The fallback is created on first need and shared from then on. Appending it keeps the glTF
      // indices valid: with three materials it lands at index 3. Being in materials_, it is also
      // handed to the blend shape proxy and the instance.
      if (!defaultMaterial_) {
        defaultMaterial_ = Material::Create(Shader::Find("VRM/MToon"));
        defaultMaterial_->name = "default";
        materials_.push_back(defaultMaterial_);
      }
      out.push_back(defaultMaterial_);
    }
  }
  return out;
}

}  // namespace engine::vrm::import
