/*
 * Turns enabled renderers into draws for each camera. Renderers add themselves to a shared
 * registry when enabled and leave it when disabled or destroyed. For a camera, CollectDraws tests
 * the world box against the frustum, marks the renderer visible and adds an item per material to
 * the draw list. Skinned renderers also need PrepareFrame, which turns changed blend shape weights
 * into offset and factor lists and uploads the bone matrices as a texture. Materials are shared
 * until a caller asks for its own copy.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/GLInternal.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshGPU.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Pipeline.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {
namespace {

std::vector<Renderer*>& Registry() {
  static auto* r = new std::vector<Renderer*>();
  return *r;
}

// Stays -1 until SetLastRenderFrame is first called; isVisible compares each renderer's own frame
// with it.
int& LastFrame() {
  static int f = -1;
  return f;
}

// Adds one draw per material: sub-mesh i takes material i; extra materials draw the last sub-mesh again.
void AddDraws(detail::DrawList& list, const detail::CameraState& cam, Mesh& mesh,
              const std::vector<std::shared_ptr<Material>>& materials, const Matrix4x4& model,
              const Bounds& worldBounds, SkinnedMeshRenderer* skin) {
  int subCount = mesh.subMeshCount();
  if (subCount == 0) return;
  // Depth along the camera's forward axis, not straight-line distance; it is negative for a centre
  // behind the camera. All draws of one renderer share it.
  float distance = Vector3::Dot(worldBounds.center - cam.position, cam.forward);
  size_t n = std::max(materials.size(), static_cast<size_t>(subCount));
  // The loop ends with the materials: 3 sub-meshes with 2 materials give 2 draws and leave the
  // last sub-mesh out, while 2 sub-meshes with 3 materials give 3 draws, the third using sub-mesh
  // 1 again.
  for (size_t i = 0; i < n && i < materials.size(); ++i) {
    Material* m = materials[i].get();
    if (!m) continue;
    int sub = std::min(static_cast<int>(i), subCount - 1);
    // The item is given raw pointers to the mesh and material, so both must outlive the list.
    list.items.push_back({&mesh, sub, m, model, skin, m->renderQueue(), distance});
  }
}

}  // namespace

void Graphics_ClearQueue();

// This is the live list, not a copy: enabling or disabling a renderer while looping over it
// invalidates the iterators.
const std::vector<Renderer*>& ActiveRenderers() { return Registry(); }

int Renderer::lastRenderFrame() { return LastFrame(); }

namespace detail {
void SetLastRenderFrame(int f) { LastFrame() = f; }
}  // namespace detail

// The copy isn't registered here; that waits for its own OnEnable. Its visibleFrame_ starts at -1,
// so it doesn't count as visible yet.
Renderer::Renderer(const Renderer& o) : Behaviour(o), materials_(o.materials_), instanced_(o.instanced_) {}

// Covers a renderer destroyed without OnDisable or OnDestroy, which would otherwise leave a
// dangling pointer in the registry.
Renderer::~Renderer() { std::erase(Registry(), this); }

void Renderer::OnEnable() {
  auto& r = Registry();
  // Registering twice would draw the renderer twice.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}
void Renderer::OnDisable() { std::erase(Registry(), this); }
void Renderer::OnDestroy() { std::erase(Registry(), this); }

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  // instanced_ must keep the same length as materials_, since both are indexed together. The new
  // materials count as shared, so material() copies them again when asked.
  instanced_.assign(materials_.size(), false);
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    instanced_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    instanced_[0] = false;
  }
}

// Copies the first material once and returns that same copy on later calls, until
// setSharedMaterial or setSharedMaterials replaces it. A material named "Red" becomes "Red
// (Instance)".
std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  if (!instanced_[0]) {
    auto copy = Material::Create(*materials_[0]);
    copy->name = materials_[0]->name + " (Instance)";
    materials_[0] = copy;
    instanced_[0] = true;
  }
  return materials_[0];
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) {
    // Null slots stay null, and a slot that material() already copied isn't copied again.
    if (materials_[i] && !instanced_[i]) {
      auto copy = Material::Create(*materials_[i]);
      copy->name = materials_[i]->name + " (Instance)";
      materials_[i] = copy;
      instanced_[i] = true;
    }
  }
  // The vector is a copy: changing a material in it affects this renderer, but replacing an
  // element doesn't.
  return materials_;
}

// ---- MeshRenderer

MeshFilter* MeshRenderer::Filter() const {
  // While no filter is found the search runs again on each call, so a MeshFilter added later is
  // picked up.
  if (!filter_) filter_ = GetComponent<MeshFilter>();
  return filter_.get();
}

Bounds MeshRenderer::bounds() const {
  MeshFilter* f = Filter();
  // With nothing to draw the box has zero size and sits at the object's position.
  if (!f || !f->sharedMesh()) return Bounds(transform()->position(), Vector3::zero);
  return f->sharedMesh()->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::CollectDraws(detail::DrawList& list, const detail::CameraState& cam) {
  MeshFilter* f = Filter();
  if (!f || !f->sharedMesh()) return;
  Mesh& mesh = *f->sharedMesh();
  const Matrix4x4& model = transform()->localToWorldMatrix();
  Bounds wb = mesh.bounds().Transformed(model);
  // Tested before MarkVisible, so a culled renderer adds no draws and isn't marked for this
  // camera.
  if (!detail::InFrustum(cam, wb)) return;
  MarkVisible(cam.frame);
  AddDraws(list, cam, mesh, sharedMaterials(), model, wb, nullptr);
}

// ---- SkinnedMeshRenderer

SkinnedMeshRenderer::SkinnedMeshRenderer(const SkinnedMeshRenderer& o)
    : Renderer(o),
      updateWhenOffscreen(o.updateWhenOffscreen),
      mesh_(o.mesh_),
      bones_(o.bones_),
      rootBone_(o.rootBone_),
      weights_(o.weights_),
      localBounds_(o.localBounds_),
      hasLocalBounds_(o.hasLocalBounds_) {}

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
  // The copy constructor doesn't take over boneTex_, so no two renderers delete the same texture.
  if (boneTex_ && RenderDevice::HasContext()) glDeleteTextures(1, &boneTex_);
}

void SkinnedMeshRenderer::setSharedMesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  meshVersion_ = 0;  // shape tables are rebuilt on the next frame
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (index < 0 || index >= static_cast<int>(weights_.size())) return 0;
  return weights_[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  // Without a mesh the count is 0, so every index is refused.
  int count = mesh_ ? mesh_->blendShapeCount() : 0;
  if (index < 0 || index >= count) {
    Debug::LogWarningFormat("SkinnedMeshRenderer '{}': blend shape index {} out of range (count {})", name(), index,
                            count);
    return;
  }
  if (weights_.size() < static_cast<size_t>(count)) weights_.resize(static_cast<size_t>(count), 0.0f);
  if (dirtyFlag_.size() < static_cast<size_t>(count)) dirtyFlag_.resize(static_cast<size_t>(count), false);
  if (weights_[static_cast<size_t>(index)] == weight) return;
  weights_[static_cast<size_t>(index)] = weight;
  // The flag keeps an index in dirtyShapes_ once, however often its weight changes before the next
  // PrepareFrame.
  if (!dirtyFlag_[static_cast<size_t>(index)]) {
    dirtyFlag_[static_cast<size_t>(index)] = true;
    dirtyShapes_.push_back(index);
  }
}

Bounds SkinnedMeshRenderer::localBounds() const {
  if (hasLocalBounds_ || !mesh_) return localBounds_;
  return mesh_->bounds();
}

Bounds SkinnedMeshRenderer::bounds() const {
  // A box set by hand, or a mesh without bones, moves with the root bone if there is one, else
  // with this object.
  if (hasLocalBounds_ || bones_.empty() || !mesh_) {
    Transform* space = rootBone_ ? rootBone_.get() : transform();
    return localBounds().Transformed(space->localToWorldMatrix());
  }
  // Around the bones as they are now, grown by the mesh's size: follows animation at O(bones).
  Bounds b;
  bool first = true;
  for (const auto& bone : bones_) {
    if (!bone) continue;
    if (first) {
      b = Bounds(bone->position(), Vector3::zero);
      first = false;
    } else {
      b.Encapsulate(bone->position());
    }
  }
  // Every bone was null, so the mesh's box under this object's transform is used.
  if (first) return mesh_->bounds().Transformed(transform()->localToWorldMatrix());
  Vector3 e = mesh_->bounds().Transformed(transform()->localToWorldMatrix()).extents;
  // The largest half-size of the mesh's world box pads all three axes, as vertices lie around the
  // bones and not on them. Bones spanning 2 units in x with half-sizes (0.5, 1, 0.3) give an x
  // half-size of 1 + 1 = 2.
  float grow = std::max({e.x, e.y, e.z});
  b.extents = b.extents + Vector3(grow, grow, grow);
  return b;
}

// Rewrites one shape's list of (delta offset, factor) pairs: none at weight 0, one up to the first
// frame, two beyond it. PrepareFrame must have sized weights_ and shapeEntries_ first.
void SkinnedMeshRenderer::RebuildShape(int index) {
  auto& entries = shapeEntries_[static_cast<size_t>(index)];
  entries.clear();
  float w = weights_[static_cast<size_t>(index)];
  const detail::MeshGPU* g = mesh_->gpu();
  if (w == 0 || !g || g->frameOffsets.size() <= static_cast<size_t>(index)) return;
  const auto& frames = mesh_->blendShapes()[static_cast<size_t>(index)].frames;
  const auto& offsets = g->frameOffsets[static_cast<size_t>(index)];
  if (frames.empty() || offsets.size() != frames.size()) return;
  // Below the first frame the delta scales from zero; between frames it blends the two; past the last it
  // extrapolates from the last two (or scales the only one).
  if (frames.size() == 1 || w <= frames[0].weight) {
    // A first frame at weight 100 and w = 50 give a factor of 0.5. A frame weight of 0 is replaced
    // by 100 to avoid dividing by zero.
    float fw = frames[0].weight != 0 ? frames[0].weight : 100.0f;
    entries.emplace_back(offsets[0], w / fw);
    return;
  }
  size_t k = 1;
  while (k + 1 < frames.size() && w > frames[k].weight) ++k;
  // With frames at 50 and 100, w = 75 gives t = 0.5 and equal factors; w = 120 gives t = 1.4, so
  // factors of -0.4 and 1.4.
  float t = (w - frames[k - 1].weight) / (frames[k].weight - frames[k - 1].weight);
  entries.emplace_back(offsets[k - 1], 1 - t);
  entries.emplace_back(offsets[k], t);
}

void SkinnedMeshRenderer::PrepareFrame(uint64_t pass) {
  // Several cameras in one pass share the result, so the work and the upload happen once.
  if (preparedPass_ == pass || !mesh_) return;
  preparedPass_ = pass;
  lastShapeWork_ = 0;
  detail::MeshGPU* g = mesh_->gpu();
  if (!g) return;
  size_t shapeCount = static_cast<size_t>(mesh_->blendShapeCount());
  if (meshVersion_ != mesh_->version()) {
    // A new or changed mesh: every weight is re-read once.
    meshVersion_ = mesh_->version();
    weights_.resize(shapeCount, 0.0f);
    dirtyFlag_.assign(shapeCount, false);
    dirtyShapes_.clear();
    shapeEntries_.assign(shapeCount, {});
    for (size_t i = 0; i < shapeCount; ++i)
      if (weights_[i] != 0) dirtyShapes_.push_back(static_cast<int>(i));
    // Set even when no weight is above zero, so the old mesh's offsets are cleared from the active
    // lists.
    activeDirty_ = true;
  }
  // Only the weights changed since the last frame are looked at.
  for (int i : dirtyShapes_) {
    if (static_cast<size_t>(i) >= shapeCount) continue;
    // A weight set back to 0 also comes through here, which empties its entries and takes it out
    // of the active lists.
    RebuildShape(i);
    dirtyFlag_[static_cast<size_t>(i)] = false;
    ++lastShapeWork_;
    activeDirty_ = true;
  }
  dirtyShapes_.clear();
  if (activeDirty_) {
    activeOffsets_.clear();
    activeWeights_.clear();
    for (const auto& entries : shapeEntries_)
      for (const auto& [offset, factor] : entries) {
        // Once the lists are full, later shapes add nothing, so lower indices win. A shape between
        // two frames takes two places.
        if (activeOffsets_.size() >= static_cast<size_t>(detail::kMaxActiveShapes)) break;
        activeOffsets_.push_back(offset);
        activeWeights_.push_back(factor);
      }
    activeDirty_ = false;
  }
  // Bone matrices: one texel row of four columns per bone.
  size_t boneCount = bones_.size();
  if (boneCount == 0) return;
  const auto& bind = mesh_->bindposes();
  boneData_.resize(boneCount * 16);
  for (size_t b = 0; b < boneCount; ++b) {
    Transform* t = bones_[b].get();
    Matrix4x4 m = t ? t->localToWorldMatrix() : transform()->localToWorldMatrix();
    // The bind pose takes a vertex from mesh space to bone space, and the bone's matrix then takes
    // it to world space. The product therefore skips _ObjectToWorld in the shader.
    if (b < bind.size()) m = m * bind[b];
    // Bone 3 starts at float 48, which is texel 12, where BoneMatrix in the vertex prelude reads
    // its first column.
    std::copy(m.data(), m.data() + 16, boneData_.begin() + static_cast<std::ptrdiff_t>(b * 16));
  }
  if (!boneTex_) glGenTextures(1, &boneTex_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, boneTex_);
  int width = static_cast<int>(boneCount) * 4;
  // Storage is remade whenever the bone count changes, up or down; otherwise the texels are
  // overwritten in place.
  if (boneTexCapacity_ != width) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, 1, 0, GL_RGBA, GL_FLOAT, boneData_.data());
    // The default minifying filter expects mipmaps, which this texture lacks, and GLES 3.0 doesn't
    // filter 32-bit float textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    boneTexCapacity_ = width;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, 1, GL_RGBA, GL_FLOAT, boneData_.data());
  }
  // The upload changed what texture unit 0 holds, so the cache must not take the last program's
  // textures as still bound.
  gl::Cache().texturesProgram = nullptr;
}

void SkinnedMeshRenderer::CollectDraws(detail::DrawList& list, const detail::CameraState& cam) {
  if (!mesh_) return;
  Bounds wb = bounds();
  // updateWhenOffscreen skips the test, so such a renderer is drawn and marked visible for each
  // camera. The box is still needed for the draw distance.
  if (!updateWhenOffscreen && !detail::InFrustum(cam, wb)) return;
  MarkVisible(cam.frame);
  AddDraws(list, cam, *mesh_, sharedMaterials(), transform()->localToWorldMatrix(), wb, this);
}

}  // namespace engine
