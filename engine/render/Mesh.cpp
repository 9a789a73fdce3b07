/*
 * Keeps mesh geometry in CPU arrays and copies it to OpenGL buffers on demand. Setters replace an
 * array and call Touch, which marks the changed parts and raises the version. The gpu method
 * uploads the marked parts into one vertex array object and packs blend-shape deltas into a float
 * texture. Validate checks indices and array sizes, and keeps its result until the version or bone
 * count changes. Uploading does not call Validate, so a caller has to ask for that answer itself
 * before drawing.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/render/MeshGPU.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

namespace detail {
// GL delete calls need a live context. Without one, the handles are simply dropped.
MeshGPU::~MeshGPU() {
  if (!RenderDevice::HasContext()) return;
  if (vao) glDeleteVertexArrays(1, &vao);
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
  if (ebo) glDeleteBuffers(1, &ebo);
  if (shapeTex) glDeleteTextures(1, &shapeTex);
}
}  // namespace detail

namespace {
// Getters that return references hand these out for an out-of-range index, so the reference
// outlives the call.
const std::vector<int> kNoIndices;
const std::string kNoName;

GLenum GLMode(MeshTopology t) {
  switch (t) {
    case MeshTopology::Triangles: return GL_TRIANGLES;
    case MeshTopology::Lines: return GL_LINES;
    case MeshTopology::LineStrip: return GL_LINE_STRIP;
    case MeshTopology::Points: return GL_POINTS;
  }
  return GL_TRIANGLES;
}

// Uploads one float attribute into the buffer slot that matches its shader location. The mesh's
// vertex array must be bound, because the enable flag and pointer are recorded there. T must
// consist of tightly packed floats, as its size serves as the stride.
template <class T>
void UploadAttrib(detail::MeshGPU& g, GLuint loc, const std::vector<T>& data, int comps, bool dynamic,
                  size_t vertexCount) {
  // An array that does not match the vertex count could make the GPU read past its end. The old
  // buffer goes and the attribute is switched off, so the shader sees a constant value instead.
  if (data.empty() || data.size() != vertexCount) {
    if (g.buffers[loc]) {
      glDeleteBuffers(1, &g.buffers[loc]);
      g.buffers[loc] = 0;
    }
    glDisableVertexAttribArray(loc);
    return;
  }
  if (!g.buffers[loc]) glGenBuffers(1, &g.buffers[loc]);
  glBindBuffer(GL_ARRAY_BUFFER, g.buffers[loc]);
  // This allocates the storage anew, so the array may change size between uploads.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
               dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glEnableVertexAttribArray(loc);
  glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, sizeof(T), nullptr);
}
}  // namespace

Mesh::Mesh() {
  static std::atomic<uint64_t> next{1};
  serial_ = next++;
}

std::shared_ptr<Mesh> Mesh::Create(std::string n) {
  std::shared_ptr<Mesh> m(new Mesh());
  m->name = std::move(n);
  return m;
}

// Defined here because the unique_ptr to MeshGPU needs the complete type, which the header only
// declares.
Mesh::~Mesh() = default;

// The bits tell gpu() what to upload; the version tells Validate that its last answer is out of
// date.
void Mesh::Touch(uint32_t bits) {
  dirty_ |= bits;
  ++version_;
}

void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  // Shapes are marked too, because the layout of the delta texture depends on the vertex count.
  Touch(kDirtyPositions | kDirtyShapes);
  RecalculateBounds();
}
void Mesh::SetNormals(std::vector<Vector3> v) {
  normals_ = std::move(v);
  Touch(kDirtyNormals);
}
void Mesh::SetTangents(std::vector<Vector4> v) {
  tangents_ = std::move(v);
  Touch(kDirtyTangents);
}
void Mesh::SetUVs(int channel, std::vector<Vector2> v) {
  if (channel == 0) {
    uv_ = std::move(v);
    Touch(kDirtyUV0);
  } else if (channel == 1) {
    uv2_ = std::move(v);
    Touch(kDirtyUV1);
  } else
    Debug::LogWarningFormat("Mesh '{}': UV channel {} is not kept", name, channel);
}
void Mesh::SetColors(std::vector<Color> v) {
  colors_ = std::move(v);
  Touch(kDirtyColors);
}
void Mesh::SetBoneWeights(std::vector<BoneWeight> v) {
  boneWeights_ = std::move(v);
  Touch(kDirtyBones);
}
void Mesh::SetBindposes(std::vector<Matrix4x4> v) {
  bindposes_ = std::move(v);
  // Bind poses have no GPU buffer here, so no bit is set. The version still has to rise, since
  // Validate takes its default bone count from them.
  Touch(0);
}

void Mesh::setSubMeshCount(int count) {
  // A negative count is treated as 0. Shrinking drops the last sub-meshes with their indices;
  // growing adds empty triangle ones.
  subMeshes_.resize(static_cast<size_t>(std::max(count, 0)));
  Touch(kDirtyIndices);
}

void Mesh::SetIndices(std::vector<int> indices, MeshTopology topology, int submesh, bool calculateBounds) {
  if (submesh < 0) {
    Debug::LogErrorFormat("Mesh '{}': sub-mesh {} refused", name, submesh);
    return;
  }
  // Any gap is filled with empty triangle sub-meshes: writing sub-mesh 3 of a mesh that has one
  // leaves four, with 1 and 2 empty.
  if (submesh >= subMeshCount()) subMeshes_.resize(static_cast<size_t>(submesh) + 1);
  subMeshes_[static_cast<size_t>(submesh)] = {topology, std::move(indices)};
  Touch(kDirtyIndices);
  if (calculateBounds) RecalculateBounds();
}

const std::vector<int>& Mesh::GetIndices(int submesh) const {
  if (submesh < 0 || submesh >= subMeshCount()) return kNoIndices;
  return subMeshes_[static_cast<size_t>(submesh)].indices;
}

MeshTopology Mesh::GetTopology(int submesh) const {
  if (submesh < 0 || submesh >= subMeshCount()) return MeshTopology::Triangles;
  return subMeshes_[static_cast<size_t>(submesh)].topology;
}

// Sub-meshes of other topologies are left out, so positions in the result need not match the index
// buffer built by gpu().
std::vector<int> Mesh::triangles() const {
  std::vector<int> out;
  for (const auto& s : subMeshes_)
    if (s.topology == MeshTopology::Triangles) out.insert(out.end(), s.indices.begin(), s.indices.end());
  return out;
}

// Appends a frame to the shape of that name, or starts a new shape at the end of the list. Both
// checks come before any change, so a refused frame leaves the mesh as it was.
bool Mesh::AddBlendShapeFrame(const std::string& shapeName, float frameWeight, std::vector<Vector3> dv,
                              std::vector<Vector3> dn, std::vector<Vector3> dt) {
  size_t n = vertices_.size();
  if (dv.size() != n || (!dn.empty() && dn.size() != n) || (!dt.empty() && dt.size() != n)) {
    Debug::LogErrorFormat("Mesh '{}': blend shape '{}' has {} deltas for {} vertices", name, shapeName, dv.size(), n);
    return false;
  }
  auto it = std::find_if(shapes_.begin(), shapes_.end(), [&](const BlendShape& s) { return s.name == shapeName; });
  if (it == shapes_.end()) {
    shapes_.push_back({shapeName, {}});
    // The push_back may move the storage, so the iterator is taken again.
    it = shapes_.end() - 1;
  } else if (!it->frames.empty() && frameWeight <= it->frames.back().weight) {
    Debug::LogErrorFormat("Mesh '{}': frame weight {} of blend shape '{}' must grow", name, frameWeight, shapeName);
    return false;
  }
  it->frames.push_back({frameWeight, std::move(dv), std::move(dn), std::move(dt)});
  Touch(kDirtyShapes);
  return true;
}

const std::string& Mesh::GetBlendShapeName(int i) const {
  if (i < 0 || i >= blendShapeCount()) return kNoName;
  return shapes_[static_cast<size_t>(i)].name;
}

// Linear search with an exact, case-sensitive match.
int Mesh::GetBlendShapeIndex(std::string_view shapeName) const {
  for (size_t i = 0; i < shapes_.size(); ++i)
    if (shapes_[i].name == shapeName) return static_cast<int>(i);
  return -1;
}

int Mesh::GetBlendShapeFrameCount(int i) const {
  if (i < 0 || i >= blendShapeCount()) return 0;
  return static_cast<int>(shapes_[static_cast<size_t>(i)].frames.size());
}

float Mesh::GetBlendShapeFrameWeight(int i, int f) const {
  // An invalid shape index gives a frame count of 0, so this one test covers both indices.
  if (f < 0 || f >= GetBlendShapeFrameCount(i)) return 0;
  return shapes_[static_cast<size_t>(i)].frames[static_cast<size_t>(f)].weight;
}

// Null outputs are skipped. With an invalid shape or frame index the outputs keep their old
// contents.
void Mesh::GetBlendShapeFrameVertices(int i, int f, std::vector<Vector3>* dv, std::vector<Vector3>* dn,
                                      std::vector<Vector3>* dt) const {
  if (f < 0 || f >= GetBlendShapeFrameCount(i)) return;
  const auto& fr = shapes_[static_cast<size_t>(i)].frames[static_cast<size_t>(f)];
  if (dv) *dv = fr.deltaVertices;
  if (dn) *dn = fr.deltaNormals;
  if (dt) *dt = fr.deltaTangents;
}

void Mesh::ClearBlendShapes() {
  shapes_.clear();
  Touch(kDirtyShapes);
}

// Uses every vertex, including those no index refers to. An empty mesh gets default bounds.
// Neither the version nor the dirty bits change.
void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const auto& v : vertices_) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  bounds_.SetMinMax(lo, hi);
}

// Each triangle adds its unnormalised cross product to its three corners. That vector is twice the
// triangle's area long, so an area of 2 adds length 4 and an area of 0.5 adds length 1. Vertices
// are shared by index, so duplicated positions along a seam keep separate normals.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size());
  int count = vertexCount();
  for (const auto& s : subMeshes_) {
    if (s.topology != MeshTopology::Triangles) continue;
    // One or two indices left over at the end are ignored: with 7 indices, only the first 6 form
    // triangles.
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      int a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
      // Bad indices are still possible here, since SetIndices stores them unchecked.
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      // Clockwise as seen from the front in left-handed space: (b-a)×(c-a) points to the viewer.
      Vector3 fn = Vector3::Cross(vertices_[static_cast<size_t>(b)] - vertices_[static_cast<size_t>(a)],
                                  vertices_[static_cast<size_t>(c)] - vertices_[static_cast<size_t>(a)]);
      n[static_cast<size_t>(a)] += fn;
      n[static_cast<size_t>(b)] += fn;
      n[static_cast<size_t>(c)] += fn;
    }
  }
  for (auto& v : n) v = v.normalized();
  normals_ = std::move(n);
  Touch(kDirtyNormals);
}

void Mesh::UploadMeshData() { gpu(); }

void Mesh::Clear(bool) {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  uv_.clear();
  uv2_.clear();
  colors_.clear();
  boneWeights_.clear();
  subMeshes_.clear();
  shapes_.clear();
  bounds_ = {};
  // With everything marked, the next gpu() call also drops the old attribute buffers.
  Touch(kDirtyAll);
}

bool Mesh::Validate(int boneCount) {
  // The default is resolved before the cache test, so -1 and the same count passed explicitly
  // share one cached answer.
  if (boneCount == -1) boneCount = static_cast<int>(bindposes_.size());
  if (validatedVersion_ == version_ && validatedBones_ == boneCount) return validResult_;
  // The key is stored before the checks, so a failing mesh is remembered as well and its errors
  // are not logged on each call.
  validatedVersion_ = version_;
  validatedBones_ = boneCount;
  validResult_ = true;
  int count = vertexCount();
  for (size_t s = 0; s < subMeshes_.size(); ++s) {
    for (size_t i = 0; i < subMeshes_[s].indices.size(); ++i) {
      int idx = subMeshes_[s].indices[i];
      if (idx < 0 || idx >= count) {
        Debug::LogErrorFormat(
            "Mesh '{}': index {} at position {} of sub-mesh {} is out of range (vertex count {}); "
            "the mesh is not drawn",
            name, idx, i, s, count);
        validResult_ = false;
        // Leaves only this sub-mesh, so each sub-mesh reports its first bad index.
        break;
      }
    }
  }
  // An empty array means the attribute is absent and passes. Otherwise the size must match
  // exactly: 6 normals for 8 vertices fail.
  auto attrBad = [&](size_t size, const char* what) {
    if (size != 0 && size != vertices_.size()) {
      Debug::LogErrorFormat("Mesh '{}': {} {} for {} vertices; the mesh is not drawn", name, size, what, count);
      validResult_ = false;
    }
  };
  attrBad(normals_.size(), "normals");
  attrBad(tangents_.size(), "tangents");
  attrBad(uv_.size(), "UVs");
  attrBad(uv2_.size(), "second UVs");
  attrBad(colors_.size(), "colours");
  attrBad(boneWeights_.size(), "bone weights");
  if (boneCount > 0) {
    for (size_t v = 0; v < boneWeights_.size(); ++v) {
      const BoneWeight& w = boneWeights_[v];
      const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
      const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
      for (int k = 0; k < 4; ++k) {
        // A slot with zero weight has no influence, so its index may hold anything.
        if (wt[k] != 0 && (idx[k] < 0 || idx[k] >= boneCount)) {
          Debug::LogErrorFormat(
              "Mesh '{}': bone index {} of vertex {} is past the bone count {}; the mesh is not drawn", name, idx[k], v,
              boneCount);
          validResult_ = false;
          // Moving v to the end also stops the outer loop once the inner one breaks, so just the
          // first bad bone index is logged.
          v = boneWeights_.size();
          break;
        }
      }
    }
  }
  return validResult_;
}

// Creates the GPU copy on first use and refreshes the marked parts. Returns null without a
// context, and the marks then stay for a later call.
detail::MeshGPU* Mesh::gpu() {
  if (!RenderDevice::EnsureContext()) return nullptr;
  if (!gpu_) {
    gpu_ = std::make_unique<detail::MeshGPU>();
    glGenVertexArrays(1, &gpu_->vao);
    // The new object holds nothing, so all parts are needed whatever was marked.
    dirty_ = kDirtyAll;
  }
  if (!dirty_) return gpu_.get();
  detail::MeshGPU& g = *gpu_;
  glBindVertexArray(g.vao);
  size_t n = vertices_.size();
  if (dirty_ & kDirtyPositions) UploadAttrib(g, detail::kAttribPosition, vertices_, 3, dynamic_, n);
  // A position change also rechecks the other attributes, since each must match the vertex count.
  // Going from 100 to 120 vertices switches off 100 old normals until new ones are set.
  if (dirty_ & (kDirtyNormals | kDirtyPositions)) UploadAttrib(g, detail::kAttribNormal, normals_, 3, dynamic_, n);
  if (dirty_ & (kDirtyTangents | kDirtyPositions)) UploadAttrib(g, detail::kAttribTangent, tangents_, 4, dynamic_, n);
  if (dirty_ & (kDirtyUV0 | kDirtyPositions)) UploadAttrib(g, detail::kAttribUV0, uv_, 2, dynamic_, n);
  if (dirty_ & (kDirtyUV1 | kDirtyPositions)) UploadAttrib(g, detail::kAttribUV1, uv2_, 2, dynamic_, n);
  if (dirty_ & (kDirtyColors | kDirtyPositions)) UploadAttrib(g, detail::kAttribColor, colors_, 4, dynamic_, n);
  if (dirty_ & (kDirtyBones | kDirtyPositions)) {
    // Indices and weights are removed as a pair first, so neither can remain without the other.
    for (GLuint loc : {GLuint(detail::kAttribBoneIndices), GLuint(detail::kAttribBoneWeights)}) {
      if (g.buffers[loc]) glDeleteBuffers(1, &g.buffers[loc]);
      g.buffers[loc] = 0;
      glDisableVertexAttribArray(loc);
    }
    g.hasBones = !boneWeights_.empty() && boneWeights_.size() == n;
    if (g.hasBones) {
      std::vector<uint32_t> idx(n * 4);
      std::vector<float> wt(n * 4);
      for (size_t v = 0; v < n; ++v) {
        const BoneWeight& w = boneWeights_[v];
        // Negative indices only pass validation with a zero weight; keep them harmless.
        idx[v * 4 + 0] = static_cast<uint32_t>(std::max(w.boneIndex0, 0));
        idx[v * 4 + 1] = static_cast<uint32_t>(std::max(w.boneIndex1, 0));
        idx[v * 4 + 2] = static_cast<uint32_t>(std::max(w.boneIndex2, 0));
        idx[v * 4 + 3] = static_cast<uint32_t>(std::max(w.boneIndex3, 0));
        wt[v * 4 + 0] = w.weight0;
        wt[v * 4 + 1] = w.weight1;
        wt[v * 4 + 2] = w.weight2;
        wt[v * 4 + 3] = w.weight3;
      }
      GLenum usage = dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
      glGenBuffers(1, &g.buffers[detail::kAttribBoneIndices]);
      glBindBuffer(GL_ARRAY_BUFFER, g.buffers[detail::kAttribBoneIndices]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), usage);
      glEnableVertexAttribArray(detail::kAttribBoneIndices);
      glVertexAttribIPointer(detail::kAttribBoneIndices, 4, GL_UNSIGNED_INT, 16, nullptr);
      glGenBuffers(1, &g.buffers[detail::kAttribBoneWeights]);
      glBindBuffer(GL_ARRAY_BUFFER, g.buffers[detail::kAttribBoneWeights]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(wt.size() * 4), wt.data(), usage);
      glEnableVertexAttribArray(detail::kAttribBoneWeights);
      glVertexAttribPointer(detail::kAttribBoneWeights, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    }
  }
  if (dirty_ & kDirtyIndices) {
    std::vector<uint32_t> all;
    g.subMeshes.clear();
    for (const auto& s : subMeshes_) {
      // Sub-meshes share one index buffer, and the offset is in bytes: after a first sub-mesh of
      // 36 indices, the second starts at 144.
      size_t offset = all.size() * 4;
      // A negative index would turn into a huge unsigned one, so it becomes 0.
      for (int i : s.indices) all.push_back(static_cast<uint32_t>(std::max(i, 0)));
      g.subMeshes.push_back({GLMode(s.topology), static_cast<GLsizei>(s.indices.size()), offset});
    }
    if (!g.ebo) glGenBuffers(1, &g.ebo);
    // The vertex array records this binding, so it has to happen before the array is unbound
    // below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * 4), all.data(),
                 dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  }
  glBindVertexArray(0);
  if (dirty_ & kDirtyShapes) {
    if (g.shapeTex) glDeleteTextures(1, &g.shapeTex);
    g.shapeTex = 0;
    g.frameOffsets.clear();
    size_t frames = 0;
    for (const auto& s : shapes_) frames += s.frames.size();
    if (frames > 0 && n > 0) {
      // Each frame takes two texels per vertex: a block of position deltas, then a block of normal
      // deltas. Tangent deltas are not uploaded.
      size_t texels = frames * 2 * n;
      int maxSize = RenderDevice::MaxTextureSize();
      int width = std::min(4096, maxSize);
      // Rounds up to whole rows. Three frames of 1000 vertices need 6000 texels, which makes 2
      // rows at a width of 4096.
      size_t rows = (texels + static_cast<size_t>(width) - 1) / static_cast<size_t>(width);
      // When the shapes do not fit, the texture stays 0 and the offsets stay empty, while the rest
      // of the mesh is still uploaded.
      if (rows > static_cast<size_t>(maxSize)) {
        Debug::LogErrorFormat(
            "Mesh '{}': {} blend-shape frames of {} vertices do not fit on the GPU; shapes are ignored", name, frames,
            n);
      } else {
        // The zero fill matters: a frame without normal deltas then reads as no change, and so
        // does the unused end of the last row.
        std::vector<float> texData(rows * static_cast<size_t>(width) * 4, 0.0f);
        size_t base = 0;
        for (const auto& s : shapes_) {
          g.frameOffsets.emplace_back();
          for (const auto& f : s.frames) {
            // Offsets count texels, listed by shape and then by frame. With 1000 vertices,
            // successive frames start at 0, 2000 and 4000.
            g.frameOffsets.back().push_back(static_cast<int>(base));
            for (size_t v = 0; v < n; ++v) {
              // Texels are numbered row after row, so texel 5000 at width 4096 lies in row 1,
              // column 904.
              float* p = &texData[(base + v) * 4];
              p[0] = f.deltaVertices[v].x;
              p[1] = f.deltaVertices[v].y;
              p[2] = f.deltaVertices[v].z;
              if (!f.deltaNormals.empty()) {
                float* q = &texData[(base + n + v) * 4];
                q[0] = f.deltaNormals[v].x;
                q[1] = f.deltaNormals[v].y;
                q[2] = f.deltaNormals[v].z;
              }
            }
            base += 2 * n;
          }
        }
        glGenTextures(1, &g.shapeTex);
        glBindTexture(GL_TEXTURE_2D, g.shapeTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, static_cast<GLsizei>(rows), 0, GL_RGBA, GL_FLOAT,
                     texData.data());
        // The default minifying filter expects mipmaps, which this texture lacks. Nearest also
        // keeps deltas of neighbouring vertices from being mixed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        g.shapeTexWidth = width;
      }
    }
  }
  // Cleared even when the shapes did not fit, so that error is not repeated until the shapes are
  // marked again.
  dirty_ = 0;
  // The raw GL calls above changed bindings directly, so cached GL state can no longer be relied
  // on.
  gl::Cache().Invalidate();
  gl::CheckErrors("Mesh upload");
  return gpu_.get();
}

}  // namespace engine
