#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Bounds.h"

namespace engine {

enum class MeshTopology { Triangles = 0, Lines = 3, LineStrip = 4, Points = 5 };

// Up to four bones per vertex.
struct BoneWeight {
  float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
};

namespace detail {
struct MeshGPU;
}

// Geometry asset, shared by renderers through shared_ptr. Setters keep the data on the CPU; the GPU copy is
// refreshed on the next draw (only the parts that changed).
class Mesh {
 public:
  static std::shared_ptr<Mesh> Create(std::string name = {});
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;
  // Creation order, for a draw order that is the same in every run (addresses are not).
  uint64_t serial() const { return serial_; }

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Vector2>& uv2() const { return uv2_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
  const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::vector<Vector3> v);
  void SetNormals(std::vector<Vector3> v);
  void SetTangents(std::vector<Vector4> v);
  void SetUVs(int channel, std::vector<Vector2> v);  // channel 0 or 1
  void SetColors(std::vector<Color> v);
  void SetBoneWeights(std::vector<BoneWeight> v);
  void SetBindposes(std::vector<Matrix4x4> v);

  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void setSubMeshCount(int count);
  // Indices of one sub-mesh (the count grows to hold it). Out-of-range indices are kept here and reported when
  // drawn: the sub-mesh is then not drawn.
  void SetIndices(std::vector<int> indices, MeshTopology topology, int submesh = 0, bool calculateBounds = true);
  void SetTriangles(std::vector<int> triangles, int submesh = 0, bool calculateBounds = true) {
    SetIndices(std::move(triangles), MeshTopology::Triangles, submesh, calculateBounds);
  }
  const std::vector<int>& GetIndices(int submesh) const;
  MeshTopology GetTopology(int submesh) const;
  // Every triangle sub-mesh, one after another.
  std::vector<int> triangles() const;

  // Blend shapes: frames by weight (0..100 usually); deltas per vertex (normals/tangents may be empty).
  int blendShapeCount() const { return static_cast<int>(shapes_.size()); }
  // False with an error when the delta counts do not match the vertex count or the frame weight does not
  // grow.
  bool AddBlendShapeFrame(const std::string& shapeName, float frameWeight, std::vector<Vector3> deltaVertices,
                          std::vector<Vector3> deltaNormals = {}, std::vector<Vector3> deltaTangents = {});
  const std::string& GetBlendShapeName(int shapeIndex) const;
  int GetBlendShapeIndex(std::string_view shapeName) const;  // -1 when missing
  int GetBlendShapeFrameCount(int shapeIndex) const;
  float GetBlendShapeFrameWeight(int shapeIndex, int frameIndex) const;
  void GetBlendShapeFrameVertices(int shapeIndex, int frameIndex, std::vector<Vector3>* deltaVertices,
                                  std::vector<Vector3>* deltaNormals, std::vector<Vector3>* deltaTangents) const;
  void ClearBlendShapes();

  const Bounds& bounds() const { return bounds_; }
  void setBounds(const Bounds& b) { bounds_ = b; }
  void RecalculateBounds();
  // Area-weighted smooth normals from the triangle sub-meshes (left-handed: clockwise faces face the viewer).
  void RecalculateNormals();
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }
  // Sends the data to the GPU now (otherwise on the first draw).
  void UploadMeshData();
  void Clear(bool keepVertexLayout = true);

  // Checks indices against the vertex count and bone indices against `boneCount` (-1: bind pose count; 0: the
  // mesh is not skinned). Logs each problem once per change of the mesh and returns false when the mesh must
  // not be drawn.
  bool Validate(int boneCount = -1);

  // Renderer internals.
  detail::MeshGPU* gpu();
  uint64_t version() const { return version_; }

  struct BlendShapeFrame {
    float weight;
    std::vector<Vector3> deltaVertices, deltaNormals, deltaTangents;
  };
  struct BlendShape {
    std::string name;
    std::vector<BlendShapeFrame> frames;
  };
  const std::vector<BlendShape>& blendShapes() const { return shapes_; }

 private:
  Mesh();
  uint64_t serial_ = 0;
  struct SubMesh {
    MeshTopology topology = MeshTopology::Triangles;
    std::vector<int> indices;
  };
  enum Dirty : uint32_t {
    kDirtyPositions = 1,
    kDirtyNormals = 2,
    kDirtyTangents = 4,
    kDirtyUV0 = 8,
    kDirtyUV1 = 16,
    kDirtyColors = 32,
    kDirtyBones = 64,
    kDirtyIndices = 128,
    kDirtyShapes = 256,
    kDirtyAll = 511
  };
  void Touch(uint32_t bits);

  std::vector<Vector3> vertices_, normals_;
  std::vector<Vector4> tangents_;
  std::vector<Vector2> uv_, uv2_;
  std::vector<Color> colors_;
  std::vector<BoneWeight> boneWeights_;
  std::vector<Matrix4x4> bindposes_;
  std::vector<SubMesh> subMeshes_;
  std::vector<BlendShape> shapes_;
  Bounds bounds_;
  bool dynamic_ = false;
  uint32_t dirty_ = kDirtyAll;
  uint64_t version_ = 1;
  uint64_t validatedVersion_ = 0;
  int validatedBones_ = -2;
  bool validResult_ = false;
  std::unique_ptr<detail::MeshGPU> gpu_;
};

}  // namespace engine
