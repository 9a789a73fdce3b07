#include "engine/vrm/VRMImporterContext.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCombinators.h"
#include "engine/vrm/GltfUnpack.h"
#include "engine/vrm/VRMBlendShapeProxy.h"
#include "engine/vrm/VRMHumanoid.h"
#include "engine/vrm/VRMLookAt.h"

namespace engine::vrm {

struct VRMImporterContext::State {
  std::shared_ptr<const VrmData> data;
  ImporterSettings settings;
  std::atomic<bool> disposed{false};
};

namespace {

// Engine-ready arrays of one glTF mesh (its primitives as sub-meshes over one vertex list), made on a worker so
// the main thread only moves them into a Mesh.
struct PreparedShape {
  std::string name;
  std::vector<Vector3> dv, dn, dt;
};
struct PreparedMesh {
  std::string name;
  std::vector<Vector3> positions, normals;
  std::vector<Vector4> tangents;
  std::vector<Vector2> uv0, uv1;
  std::vector<Color> colors;
  std::vector<BoneWeight> weights;
  std::vector<std::vector<int>> indices;
  std::vector<MeshTopology> topology;
  std::vector<int> materials;
  std::vector<PreparedShape> shapes;
  bool hasNormals = false;
};
struct PreparedNode {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
};
struct Prepared {
  std::vector<PreparedMesh> meshes;
  std::vector<SkinData> skins;
  std::vector<PreparedNode> nodes;
  std::vector<int> images;  // image indices the materials use, in the order of their textures
};

Vector3 V3(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Triangle strips and fans become lists so every triangle sub-mesh is a plain list (and its winding can be turned).
void ToTriangleList(PrimitiveData& p) {
  if (p.mode != TINYGLTF_MODE_TRIANGLE_STRIP && p.mode != TINYGLTF_MODE_TRIANGLE_FAN) return;
  std::vector<uint32_t> out;
  for (size_t i = 2; i < p.indices.size(); ++i) {
    if (p.mode == TINYGLTF_MODE_TRIANGLE_FAN)
      out.insert(out.end(), {p.indices[0], p.indices[i - 1], p.indices[i]});
    else if (i % 2 == 0)
      out.insert(out.end(), {p.indices[i - 2], p.indices[i - 1], p.indices[i]});
    else
      out.insert(out.end(), {p.indices[i - 1], p.indices[i - 2], p.indices[i]});
  }
  p.indices = std::move(out);
  p.mode = TINYGLTF_MODE_TRIANGLES;
}

MeshTopology TopologyOf(int mode) {
  switch (mode) {
    case TINYGLTF_MODE_POINTS: return MeshTopology::Points;
    case TINYGLTF_MODE_LINE:
    case TINYGLTF_MODE_LINE_LOOP: return MeshTopology::Lines;
    case TINYGLTF_MODE_LINE_STRIP: return MeshTopology::LineStrip;
    default: return MeshTopology::Triangles;
  }
}

PreparedMesh PrepareMesh(const GltfDocument& doc, int index) {
  MeshData md = UnpackMesh(doc, index);
  for (auto& p : md.primitives) ToTriangleList(p);
  ToEngineSpace(md);
  PreparedMesh pm;
  pm.name = md.name.empty() ? fmt::format("mesh{}", index) : md.name;
  size_t total = 0;
  bool anyNormals = false, anyTangents = false, anyUv1 = false, anyColors = false, anySkin = false;
  for (const auto& p : md.primitives) {
    total += p.positions.size();
    anyNormals |= !p.normals.empty();
    anyTangents |= !p.tangents.empty();
    anyUv1 |= !p.uv1.empty();
    anyColors |= !p.colors.empty();
    anySkin |= !p.joints.empty() && !p.weights.empty();
  }
  if (total > static_cast<size_t>(INT32_MAX))
    throw VrmFormatException(fmt::format("mesh {}: too many vertices", index));
  pm.positions.reserve(total);
  pm.uv0.reserve(total);
  if (anyNormals) pm.normals.reserve(total);
  if (anySkin) pm.weights.reserve(total);
  const size_t targetCount = md.targetNames.size();
  pm.shapes.resize(targetCount);
  for (size_t t = 0; t < targetCount; ++t) pm.shapes[t].name = md.targetNames[t];
  bool shapeNormals = false, shapeTangents = false;
  for (const auto& p : md.primitives)
    for (const auto& t : p.targets) shapeNormals |= !t.normals.empty(), shapeTangents |= !t.tangents.empty();

  for (const auto& p : md.primitives) {
    const size_t base = pm.positions.size(), n = p.positions.size();
    for (const auto& v : p.positions) pm.positions.push_back(V3(v));
    auto fill = [n](auto& out, const auto& in, auto convert, auto zero) {
      if (in.size() == n)
        for (const auto& v : in) out.push_back(convert(v));
      else
        out.insert(out.end(), n, zero);
    };
    // glTF's v runs down the picture; textures here start at the bottom row.
    fill(
        pm.uv0, p.uv0, [](const glm::vec2& v) { return Vector2(v.x, 1.0f - v.y); }, Vector2());
    if (anyUv1)
      fill(
          pm.uv1, p.uv1, [](const glm::vec2& v) { return Vector2(v.x, 1.0f - v.y); }, Vector2());
    if (anyNormals) fill(pm.normals, p.normals, V3, Vector3());
    if (anyTangents)
      fill(
          pm.tangents, p.tangents, [](const glm::vec4& v) { return Vector4(v.x, v.y, v.z, v.w); }, Vector4(1, 0, 0, 1));
    if (anyColors)
      fill(
          pm.colors, p.colors, [](const glm::vec4& v) { return Color(v.x, v.y, v.z, v.w); }, Color(1, 1, 1, 1));
    if (anySkin) {
      const bool has = p.joints.size() == n && p.weights.size() == n;
      for (size_t i = 0; i < n; ++i) {
        BoneWeight w;
        if (has) {
          w.boneIndex0 = p.joints[i].x, w.boneIndex1 = p.joints[i].y, w.boneIndex2 = p.joints[i].z,
          w.boneIndex3 = p.joints[i].w;
          w.weight0 = p.weights[i].x, w.weight1 = p.weights[i].y, w.weight2 = p.weights[i].z,
          w.weight3 = p.weights[i].w;
        }
        pm.weights.push_back(w);
      }
    }
    for (size_t t = 0; t < targetCount; ++t) {
      auto& s = pm.shapes[t];
      const MorphTargetData* m = t < p.targets.size() ? &p.targets[t] : nullptr;
      auto add = [n](std::vector<Vector3>& out, const std::vector<glm::vec3>* in) {
        if (in && in->size() == n)
          for (const auto& v : *in) out.push_back(V3(v));
        else
          out.insert(out.end(), n, Vector3());
      };
      add(s.dv, m ? &m->positions : nullptr);
      if (shapeNormals) add(s.dn, m ? &m->normals : nullptr);
      if (shapeTangents) add(s.dt, m ? &m->tangents : nullptr);
    }
    std::vector<int> idx(p.indices.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(base + p.indices[i]);
    pm.indices.push_back(std::move(idx));
    pm.topology.push_back(TopologyOf(p.mode));
    pm.materials.push_back(p.material);
  }
  pm.hasNormals = anyNormals;
  return pm;
}

PreparedNode PrepareNode(const GltfDocument& doc, int index) {
  NodeTransform t = UnpackNodeTransform(doc, index);
  ToEngineSpace(t);
  PreparedNode n;
  if (t.hasMatrix) {
    glm::vec3 scale, translation, skew;
    glm::quat rotation;
    glm::vec4 perspective;
    if (!glm::decompose(t.matrix, scale, rotation, translation, skew, perspective))
      throw VrmFormatException(fmt::format("node {}: its matrix cannot be decomposed", index));
    t.translation = translation, t.rotation = rotation, t.scale = scale;
  }
  n.position = V3(t.translation);
  n.rotation = Quaternion::Normalize(Quaternion(t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w));
  n.scale = V3(t.scale);
  return n;
}

// Texture indices that the model's materials sample.
std::set<int> UsedTextures(const VrmData& data) {
  std::set<int> used;
  const auto& model = data.document().model();
  for (const auto& m : model.materials) {
    for (int t : {m.pbrMetallicRoughness.baseColorTexture.index, m.normalTexture.index, m.emissiveTexture.index})
      if (t >= 0) used.insert(t);
  }
  for (const auto& mp : data.vrm().materialProperties)
    for (const auto& [name, t] : mp.textureProperties)
      if (t >= 0) used.insert(t);
  std::set<int> valid;
  for (int t : used)
    if (static_cast<size_t>(t) < model.textures.size() && model.textures[static_cast<size_t>(t)].source >= 0)
      valid.insert(t);
  return valid;
}

// What a worker step just freed (the unpacked file data, strip buffers) stays in its thread's malloc arena; handed back
// at once, it is not held through the rest of the load, whose peak comes when the last textures are made.
void ReturnFreedMemory() { malloc_trim(0); }

// Where the worker has a context of its own the image goes straight into its texture there, so the main thread only
// names it: uploads are most of a model's main-thread time otherwise.
Task<DecodedImage> DecodeOnWorker(std::shared_ptr<const VrmData> data, int image, ImageLimits limits, bool mipmaps) {
  co_await SwitchToThreadPool();
  DecodedImage img = DecodeImageToTexture(data->document(), image, limits, mipmaps);
  ReturnFreedMemory();
  co_return img;
}

Task<PreparedMesh> PrepareMeshOnWorker(std::shared_ptr<const VrmData> data, int mesh) {
  co_await SwitchToThreadPool();
  PreparedMesh prepared = PrepareMesh(data->document(), mesh);
  ReturnFreedMemory();
  co_return prepared;
}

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

  std::shared_ptr<RuntimeGltfInstance> Build() {
    try {
      BuildTextures();
      BuildMaterials();
      BuildNodes();
      BuildMeshes();
      if (data_.hasVrm()) BuildVrmComponents();
    } catch (...) {
      if (root_) Object::DestroyImmediate(root_.get());
      throw;
    }
    auto* root = root_.get();
    return std::make_shared<RuntimeGltfInstance>(root, std::move(meshes_), std::move(textureList_),
                                                 std::move(materials_));
  }

 private:
  void BuildTextures() {
    if (textureList_.size() != prep_.images.size()) throw std::logic_error("SceneBuilder: textures and images differ");
    for (size_t k = 0; k < prep_.images.size(); ++k) imageTextures_[prep_.images[k]] = textureList_[k];
  }

  // The texture object of a glTF texture (its image's texture with that texture's sampler), null when none.
  std::shared_ptr<Texture2D> TextureOf(int texture) {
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
      it->second->setWrapModeUV(wrap(s.wrapS), wrap(s.wrapT));
      if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
        it->second->setFilterMode(FilterMode::Point);
      else if (settings_.mipmaps && s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR)
        it->second->setFilterMode(FilterMode::Trilinear);
    }
    return it->second;
  }

  void BuildMaterials() {
    for (size_t i = 0; i < model_.materials.size(); ++i) {
      const auto& gm = model_.materials[i];
      const VrmMaterialProperty* mp = i < vrm_.materialProperties.size() ? &vrm_.materialProperties[i] : nullptr;
      std::shared_ptr<Material> m;
      if (mp && mp->shader == "VRM/MToon")
        m = MToon(*mp);
      else if ((mp && (mp->shader.rfind("UniGLTF/UniUnlit", 0) == 0 || mp->shader.rfind("Unlit/", 0) == 0 ||
                       mp->shader.rfind("VRM/Unlit", 0) == 0)) ||
               gm.extensions.count("KHR_materials_unlit"))
        m = Gltf(gm, true);
      else
        m = Gltf(gm, false);
      m->name = gm.name.empty() ? (mp ? mp->name : fmt::format("material{}", i)) : gm.name;
      materials_.push_back(m);
    }
  }

  std::shared_ptr<Material> MToon(const VrmMaterialProperty& mp) {
    auto m = Material::Create(Shader::Find("VRM/MToon"));
    for (const auto& [name, v] : mp.floatProperties) m->SetFloat(name, v);
    for (const auto& [name, v] : mp.vectorProperties) {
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
    if (mp.renderQueue >= 0) m->setRenderQueue(mp.renderQueue);
    auto blend = mp.floatProperties.find("_BlendMode");
    if (blend != mp.floatProperties.end()) ApplyAlphaMode(*m, static_cast<int>(blend->second + 0.5f));
    return m;
  }

  // Unlit as the unlit shader; lit PBR as the toon shader with a darker shade of the base colour, the nearest the
  // renderer's programs come to it.
  std::shared_ptr<Material> Gltf(const tinygltf::Material& gm, bool unlit) {
    auto m = Material::Create(Shader::Find(unlit ? "Unlit/Texture" : "VRM/MToon"));
    const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
    const Color base = f.size() == 4 ? Color(static_cast<float>(f[0]), static_cast<float>(f[1]),
                                             static_cast<float>(f[2]), static_cast<float>(f[3]))
                                     : Color(1, 1, 1, 1);
    m->SetColor("_Color", base);
    if (auto tex = TextureOf(gm.pbrMetallicRoughness.baseColorTexture.index)) {
      m->SetTexture("_MainTex", tex);
      if (!unlit) m->SetTexture("_ShadeTexture", tex);
    }
    if (!unlit) {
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

  void BuildNodes() {
    const char* unnamed = data_.hasVrm() ? "VRM" : "glTF";
    std::string rootName =
        data_.sourceName().empty() ? std::string(unnamed) : std::filesystem::path(data_.sourceName()).stem().string();
    root_ = GameObject::Create(rootName);
    const size_t n = model_.nodes.size();
    objects_.assign(n, nullptr);
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i)
      for (int c : model_.nodes[i].children) {
        if (c < 0 || static_cast<size_t>(c) >= n)
          throw VrmFormatException(fmt::format("node {}: child {} does not exist", i, c));
        if (parent[static_cast<size_t>(c)] >= 0) throw VrmFormatException(fmt::format("node {} has two parents", c));
        parent[static_cast<size_t>(c)] = static_cast<int>(i);
      }
    std::unordered_map<std::string, int> used;
    std::vector<std::pair<int, Transform*>> stack;
    for (size_t i = n; i-- > 0;)
      if (parent[i] < 0) stack.emplace_back(static_cast<int>(i), root_->transform());
    while (!stack.empty()) {
      auto [node, under] = stack.back();
      stack.pop_back();
      const auto& gn = model_.nodes[static_cast<size_t>(node)];
      std::string name = gn.name.empty() ? fmt::format("node{}", node) : gn.name;
      if (int& count = used[name]; count++ > 0) name = fmt::format("{}__{}", name, count - 1);  // paths stay unique
      GameObject* go = GameObject::Create(name, under);
      const PreparedNode& p = prep_.nodes[static_cast<size_t>(node)];
      go->transform()->setLocalPosition(p.position);
      go->transform()->setLocalRotation(p.rotation);
      go->transform()->setLocalScale(p.scale);
      objects_[static_cast<size_t>(node)] = go;
      for (auto it = gn.children.rbegin(); it != gn.children.rend(); ++it) stack.emplace_back(*it, go->transform());
    }
    for (size_t i = 0; i < n; ++i)
      if (!objects_[i]) throw VrmFormatException(fmt::format("node {} is part of a cycle", i));
  }

  Transform* NodeTransform(int node) const {
    return node >= 0 && static_cast<size_t>(node) < objects_.size() ? objects_[static_cast<size_t>(node)]->transform()
                                                                    : nullptr;
  }

  std::shared_ptr<Mesh> MeshOf(int index) {
    auto it = meshByIndex_.find(index);
    if (it != meshByIndex_.end()) return it->second;
    PreparedMesh& pm = prep_.meshes[static_cast<size_t>(index)];
    auto mesh = Mesh::Create(pm.name);
    mesh->SetVertices(std::move(pm.positions));
    if (!pm.normals.empty()) mesh->SetNormals(std::move(pm.normals));
    if (!pm.tangents.empty()) mesh->SetTangents(std::move(pm.tangents));
    mesh->SetUVs(0, std::move(pm.uv0));
    if (!pm.uv1.empty()) mesh->SetUVs(1, std::move(pm.uv1));
    if (!pm.colors.empty()) mesh->SetColors(std::move(pm.colors));
    if (!pm.weights.empty()) mesh->SetBoneWeights(std::move(pm.weights));
    mesh->setSubMeshCount(static_cast<int>(pm.indices.size()));
    for (size_t s = 0; s < pm.indices.size(); ++s)
      mesh->SetIndices(std::move(pm.indices[s]), pm.topology[s], static_cast<int>(s));
    if (!pm.hasNormals) mesh->RecalculateNormals();
    for (auto& shape : pm.shapes)
      if (!mesh->AddBlendShapeFrame(shape.name, 100.0f, std::move(shape.dv), std::move(shape.dn), std::move(shape.dt)))
        throw VrmFormatException(fmt::format("mesh {}: morph target \"{}\" does not fit the mesh", index, shape.name));
    meshByIndex_[index] = mesh;
    meshes_.push_back(mesh);
    return mesh;
  }

  std::vector<std::shared_ptr<Material>> MaterialsOf(const PreparedMesh& pm) {
    std::vector<std::shared_ptr<Material>> out;
    for (int mi : pm.materials) {
      if (mi >= 0 && static_cast<size_t>(mi) < materials_.size()) {
        out.push_back(materials_[static_cast<size_t>(mi)]);
      } else {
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

  void BuildMeshes() {
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
      const auto& gn = model_.nodes[i];
      if (gn.mesh < 0) continue;
      const PreparedMesh& pm = prep_.meshes[static_cast<size_t>(gn.mesh)];
      const bool skinned = gn.skin >= 0 && !pm.weights.empty();
      const bool morphs = !pm.shapes.empty();
      auto materials = MaterialsOf(pm);
      auto mesh = MeshOf(gn.mesh);
      GameObject* go = objects_[i];
      if (skinned || morphs) {
        std::vector<Ref<Transform>> bones;
        Transform* rootBone = go->transform();
        if (skinned) {
          const SkinData& skin = prep_.skins[static_cast<size_t>(gn.skin)];
          std::vector<Matrix4x4> bind(skin.inverseBindMatrices.size());
          for (size_t j = 0; j < bind.size(); ++j)
            std::memcpy(bind[j].data(), &skin.inverseBindMatrices[j][0][0], sizeof(float) * 16);
          if (mesh->bindposes().empty()) mesh->SetBindposes(std::move(bind));
          for (int j : skin.joints) bones.emplace_back(NodeTransform(j));
          const int hips = vrm_.humanoid.NodeOf(HumanBodyBones::Hips);
          rootBone = NodeTransform(skin.skeleton >= 0    ? skin.skeleton
                                   : hips >= 0           ? hips
                                   : skin.joints.empty() ? static_cast<int>(i)
                                                         : skin.joints[0]);
        }
        auto* r = go->AddComponentWith<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
          s.setEnabled(false);
          s.setSharedMesh(mesh);
          s.setBones(std::move(bones));
          s.setRootBone(rootBone);
          s.setSharedMaterials(materials);
        });
        if (firstRenderer_.find(gn.mesh) == firstRenderer_.end()) firstRenderer_[gn.mesh] = r;
      } else {
        go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
        go->AddComponentWith<MeshRenderer>([&](MeshRenderer& r) {
          r.setEnabled(false);
          r.setSharedMaterials(materials);
        });
      }
    }
  }

  std::string PathOf(const Transform* t) const {
    std::string path;
    for (; t && t != root_->transform(); t = t->parent())
      path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    return path;
  }

  void BuildVrmComponents() {
    GameObject* root = root_.get();
    root->AddComponentWith<VRMMeta>([&](VRMMeta& m) { m.Meta = vrm_.meta; });

    auto* humanoid = root->AddComponentWith<VRMHumanoid>([&](VRMHumanoid& h) {
      for (int b = 0; b < kHumanBoneCount; ++b)
        if (Transform* t = NodeTransform(vrm_.humanoid.boneNodes[static_cast<size_t>(b)]))
          h.bones[static_cast<size_t>(b)] = t;
    });
    auto avatar = AvatarBuilder::BuildHumanAvatar(root, humanoid->BonePaths());
    avatar->setName(root->name() + "Avatar");
    root->AddComponentWith<Animator>([&](Animator& a) { a.setAvatar(avatar); });

    auto clips = std::make_shared<BlendShapeAvatar>();
    for (const auto& g : vrm_.blendShapeGroups) {
      BlendShapeClip clip;
      clip.BlendShapeName = g.name;
      clip.Preset = g.preset;
      clip.IsBinary = g.isBinary;
      for (const auto& b : g.binds) {
        auto it = firstRenderer_.find(b.mesh);
        if (it == firstRenderer_.end()) continue;  // a mesh no node shows
        BlendShapeBinding binding;
        binding.renderer = it->second;
        binding.RelativePath = PathOf(it->second->transform());
        binding.Index = b.index;
        binding.Weight = b.weight;
        clip.Values.push_back(std::move(binding));
      }
      for (const auto& mv : g.materialValues) {
        MaterialValueBinding binding;
        binding.MaterialName = mv.materialName;
        binding.ValueName = mv.propertyName;
        const auto& v = mv.targetValue;
        binding.TargetValue =
            Vector4(v.size() > 0 ? v[0] : 0, v.size() > 1 ? v[1] : 0, v.size() > 2 ? v[2] : 0, v.size() > 3 ? v[3] : 0);
        for (const auto& m : materials_)
          if (m->name == mv.materialName) binding.BaseValue = m->GetVector(mv.propertyName);
        clip.MaterialValues.push_back(std::move(binding));
      }
      clips->Clips.push_back(std::move(clip));
    }
    auto* proxy =
        root->AddComponentWith<VRMBlendShapeProxy>([&](VRMBlendShapeProxy& p) { p.BlendShapeAvatar = clips; });
    proxy->SetMaterials(materials_);

    const auto& fp = vrm_.firstPerson;
    Transform* head =
        NodeTransform(fp.firstPersonBone >= 0 ? fp.firstPersonBone : vrm_.humanoid.NodeOf(HumanBodyBones::Head));
    if (!head) return;
    if (fp.lookAtType == LookAtType::Bone) {
      root->AddComponentWith<VRMLookAtBoneApplyer>([&](VRMLookAtBoneApplyer& a) {
        a.LeftEye = humanoid->GetBoneTransform(HumanBodyBones::LeftEye);
        a.RightEye = humanoid->GetBoneTransform(HumanBodyBones::RightEye);
        a.HorizontalOuter = CurveMapper(fp.lookAtHorizontalOuter);
        a.HorizontalInner = CurveMapper(fp.lookAtHorizontalInner);
        a.VerticalDown = CurveMapper(fp.lookAtVerticalDown);
        a.VerticalUp = CurveMapper(fp.lookAtVerticalUp);
      });
    } else {
      root->AddComponentWith<VRMLookAtBlendShapeApplyer>([&](VRMLookAtBlendShapeApplyer& a) {
        a.Horizontal = CurveMapper(fp.lookAtHorizontalOuter);
        a.VerticalDown = CurveMapper(fp.lookAtVerticalDown);
        a.VerticalUp = CurveMapper(fp.lookAtVerticalUp);
      });
    }
    root->AddComponentWith<VRMLookAtHead>([&](VRMLookAtHead& h) {
      h.Head = head;
      h.FirstPersonOffset =
          Vector3(fp.firstPersonBoneOffset.x, fp.firstPersonBoneOffset.y, -fp.firstPersonBoneOffset.z);
    });
  }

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

using EarlyDecodes = std::map<int, Task<DecodedImage>>;
Task<std::shared_ptr<RuntimeGltfInstance>> Load(std::shared_ptr<VRMImporterContext::State> state, EarlyDecodes early);

}  // namespace

VRMImporterContext::VRMImporterContext(std::shared_ptr<const VrmData> data, ImporterSettings settings)
    : state_(std::make_shared<State>()) {
  if (!data) throw std::invalid_argument("VRMImporterContext: no data");
  state_->data = std::move(data);
  state_->settings = settings;
}

std::unique_ptr<VRMImporterContext> VRMImporterContext::FromFile(const std::string& path, ImporterSettings settings) {
  return std::make_unique<VRMImporterContext>(VrmData::ParseFile(path), settings);
}

VRMImporterContext::~VRMImporterContext() { Dispose(); }

const VrmData& VRMImporterContext::data() const {
  if (!state_->data) throw std::logic_error("VRMImporterContext: disposed");
  return *state_->data;
}

bool VRMImporterContext::disposed() const { return state_->disposed.load(); }

void VRMImporterContext::Dispose() {
  // A load in flight keeps its own reference to the data and sees the flag when it comes back.
  state_->disposed.store(true);
  state_->data.reset();
}

VRMMetaWithThumbnail VRMImporterContext::ReadMeta(bool createThumbnail) const {
  const VrmData& d = data();
  VRMMetaWithThumbnail out;
  out.meta = d.vrm().meta;
  if (createThumbnail && out.meta.texture >= 0) {
    DecodedImage img = DecodeTexture(d.document(), out.meta.texture, state_->settings.imageLimits);
    auto tex = Texture2D::Create(img.width, img.height, TextureFormat::RGBA32, false);
    if (!tex->valid() || !tex->LoadRawTextureData(img.rgba))
      throw VrmFormatException("thumbnail: cannot make its texture");
    tex->name = "thumbnail";
    tex->Apply(false, false);
    out.thumbnail = tex;
  }
  return out;
}

namespace {

// Skins and node transforms, on a worker; writes only those fields of `prepared`.
Task<void> PrepareSkinsAndNodesOnWorker(std::shared_ptr<const VrmData> data, std::shared_ptr<Prepared> prepared) {
  co_await SwitchToThreadPool();
  const GltfDocument& doc = data->document();
  for (size_t i = 0; i < doc.model().skins.size(); ++i) {
    prepared->skins.push_back(UnpackSkin(doc, static_cast<int>(i)));
    ToEngineSpace(prepared->skins.back());
  }
  for (size_t i = 0; i < doc.model().nodes.size(); ++i)
    prepared->nodes.push_back(PrepareNode(doc, static_cast<int>(i)));
}

// Main thread: the texture of a decoded image; its CPU copies go once the GPU holds them.
std::shared_ptr<Texture2D> MakeTexture(const tinygltf::Model& model, int image, DecodedImage img, bool mipmaps) {
  if (img.texture) {
    img.texture->name = model.images[static_cast<size_t>(image)].name;
    return img.texture;
  }
  auto tex = Texture2D::CreateFromRawData(img.width, img.height, TextureFormat::RGBA32, mipmaps, std::move(img.rgba));
  if (!tex->valid() || (!img.mips.empty() && !tex->SetMipChain(std::move(img.mips))))
    throw VrmFormatException(fmt::format("image {}: cannot make a {}x{} texture", image, img.width, img.height));
  tex->name = model.images[static_cast<size_t>(image)].name;
  tex->Apply(true, true);
  return tex;
}

// The import itself: only the shared state is captured, so the context may be destroyed while it runs.
Task<std::shared_ptr<RuntimeGltfInstance>> Load(std::shared_ptr<VRMImporterContext::State> state, EarlyDecodes early) {
  std::shared_ptr<const VrmData> data = state->data;
  if (!data || state->disposed.load()) throw std::logic_error("VRMImporterContext: load after Dispose");
  const ImporterSettings settings = state->settings;
  auto prepared = std::make_shared<Prepared>();
  const auto& model = data->document().model();

  // Meshes each on their own worker and skins and nodes on another, while the images stream through below.
  std::vector<Task<PreparedMesh>> meshTasks;
  for (size_t i = 0; i < model.meshes.size(); ++i) meshTasks.push_back(PrepareMeshOnWorker(data, static_cast<int>(i)));
  Task<void> rest = PrepareSkinsAndNodesOnWorker(data, prepared);

  std::set<int> imageSet;
  for (int t : UsedTextures(*data)) imageSet.insert(model.textures[static_cast<size_t>(t)].source);
  prepared->images.assign(imageSet.begin(), imageSet.end());
  const size_t imageCount = prepared->images.size();
  std::vector<std::shared_ptr<Texture2D>> textures;
  std::deque<Task<DecodedImage>> window;
  size_t next = 0;
  const size_t inFlight = static_cast<size_t>(std::max(1, settings.imagesInFlight));
  std::exception_ptr error;
  for (size_t k = 0; k < imageCount && !error; ++k) {
    for (; next < imageCount && next < k + inFlight; ++next) {
      const int image = prepared->images[next];
      if (auto it = early.find(image); it != early.end()) {
        window.push_back(std::move(it->second));
        early.erase(it);
      } else {
        window.push_back(DecodeOnWorker(data, image, settings.imageLimits, settings.mipmaps));
      }
    }
    Task<DecodedImage> decode = std::move(window.front());
    window.pop_front();
    try {
      DecodedImage img = co_await std::move(decode);
      co_await SwitchToMainThread();
      if (state->disposed.load()) throw std::runtime_error("VRM import canceled: the import context was disposed");
      textures.push_back(MakeTexture(model, prepared->images[k], std::move(img), settings.mipmaps));
    } catch (...) {
      error = std::current_exception();
    }
  }
  // Every worker step ends before this frame goes, also after an error (they read `data`).
  for (auto& t : window) {
    try {
      co_await std::move(t);
    } catch (...) {}
  }
  window.clear();
  for (auto& [image, t] : early) {  // started for images the materials turned out not to use
    try {
      co_await std::move(t);
    } catch (...) {}
  }
  early.clear();
  auto allMeshes = WhenAll(std::move(meshTasks));
  try {
    auto meshes = co_await std::move(allMeshes);
    if (!error) prepared->meshes = std::move(meshes);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  try {
    co_await std::move(rest);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  co_await SwitchToMainThread();  // textures are released and the caller sees the result on the main thread
  if (error) std::rethrow_exception(error);
  if (state->disposed.load()) throw std::runtime_error("VRM import canceled: the import context was disposed");
  co_return SceneBuilder(*data, *prepared, std::move(textures), settings).Build();
}

}  // namespace

Task<std::shared_ptr<RuntimeGltfInstance>> VRMImporterContext::LoadAsync() { return Load(state_, {}); }

namespace {

// The decode of an image's bytes in the file, before the document exists; the frame keeps `bytes` alive.
Task<DecodedImage> DecodeBytesOnWorker([[maybe_unused]] std::shared_ptr<const std::vector<uint8_t>> bytes,
                                       std::span<const uint8_t> image, int index, ImageLimits limits, bool mipmaps) {
  co_await SwitchToThreadPool();
  DecodedImage img = DecodeImageToTexture(image, fmt::format("image {}", index), limits, mipmaps);
  ReturnFreedMemory();
  co_return img;
}

const nlohmann::json* Member(const nlohmann::json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

int IndexOf(const nlohmann::json* v) { return v && v->is_number_integer() ? v->get<int>() : -1; }

// From the checked JSON: the first `count` images the materials sample (as UsedTextures picks them) whose bytes lie
// in the BIN chunk, each with its decode started.
void StartEarlyDecodes(const nlohmann::json& j, const GltfChunks& chunks,
                       const std::shared_ptr<const std::vector<uint8_t>>& bytes, const ImporterSettings& settings,
                       EarlyDecodes& early) {
  if (!chunks.binary) return;
  const nlohmann::json* textures = Member(j, "textures");
  const nlohmann::json* images = Member(j, "images");
  const nlohmann::json* views = Member(j, "bufferViews");
  const nlohmann::json* buffers = Member(j, "buffers");
  if (!textures || !textures->is_array() || !images || !images->is_array() || !views || !views->is_array() ||
      !buffers || !buffers->is_array())
    return;
  std::set<int> used;
  auto useTexture = [&](int t) {
    if (t < 0 || static_cast<size_t>(t) >= textures->size()) return;
    const int source = IndexOf(Member((*textures)[static_cast<size_t>(t)], "source"));
    if (source >= 0 && static_cast<size_t>(source) < images->size()) used.insert(source);
  };
  if (const auto* materials = Member(j, "materials"); materials && materials->is_array())
    for (const auto& m : *materials) {
      if (const auto* pbr = Member(m, "pbrMetallicRoughness"))
        if (const auto* t = Member(*pbr, "baseColorTexture")) useTexture(IndexOf(Member(*t, "index")));
      for (const char* key : {"normalTexture", "emissiveTexture"})
        if (const auto* t = Member(m, key)) useTexture(IndexOf(Member(*t, "index")));
    }
  if (const auto* ext = Member(j, "extensions"))
    if (const auto* vrm = Member(*ext, "VRM"))
      if (const auto* props = Member(*vrm, "materialProperties"); props && props->is_array())
        for (const auto& p : *props)
          if (const auto* tp = Member(p, "textureProperties"); tp && tp->is_object())
            for (const auto& [name, t] : tp->items()) useTexture(IndexOf(&t));
  const size_t count = static_cast<size_t>(std::max(1, settings.imagesInFlight));
  for (int image : used) {
    if (early.size() >= count) break;
    const int view = IndexOf(Member((*images)[static_cast<size_t>(image)], "bufferView"));
    if (view < 0 || static_cast<size_t>(view) >= views->size()) continue;
    const auto& v = (*views)[static_cast<size_t>(view)];
    const int buffer = IndexOf(Member(v, "buffer"));
    if (buffer < 0 || static_cast<size_t>(buffer) >= buffers->size() ||
        Member((*buffers)[static_cast<size_t>(buffer)], "uri"))
      continue;
    const auto* off = Member(v, "byteOffset");
    const auto* len = Member(v, "byteLength");
    const int64_t offset = off && off->is_number_integer() ? off->get<int64_t>() : 0;
    const int64_t length = len && len->is_number_integer() ? len->get<int64_t>() : -1;
    if (offset < 0 || length < 0 || static_cast<uint64_t>(offset) > chunks.bin.size() ||
        static_cast<uint64_t>(length) > chunks.bin.size() - static_cast<uint64_t>(offset))
      continue;
    early.emplace(
        image, DecodeBytesOnWorker(bytes, chunks.bin.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)),
                                   image, settings.imageLimits, settings.mipmaps));
  }
}

}  // namespace

Task<ParsedAndLoaded> VRMImporterContext::ParseAndLoadAsync(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                            std::string sourceName, ImporterSettings settings,
                                                            VrmRequirement requirement) {
  if (!bytes) throw std::invalid_argument("VRMImporterContext::ParseAndLoadAsync: no bytes");
  EarlyDecodes early;
  co_await SwitchToThreadPool();
  std::shared_ptr<const VrmData> data;
  std::exception_ptr error;
  try {
    data = VrmData::Parse(
        bytes, std::move(sourceName),
        [&](const nlohmann::json& j, const GltfChunks& chunks) {
          try {
            StartEarlyDecodes(j, chunks, bytes, settings, early);
          } catch (...) {
            // Only a head start: the import decodes whatever was not started here.
          }
        },
        requirement);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    for (auto& [image, t] : early) {
      try {
        co_await std::move(t);
      } catch (...) {}
    }
    co_await SwitchToMainThread();
    std::rethrow_exception(error);
  }
  co_await SwitchToMainThread();
  auto context = std::make_unique<VRMImporterContext>(std::move(data), settings);
  auto instance = co_await Load(context->state_, std::move(early));
  co_return ParsedAndLoaded{std::move(context), std::move(instance)};
}

}  // namespace engine::vrm
