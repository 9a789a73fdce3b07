#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws a skinned and morphing mesh. Skinning runs in the vertex shader from a bone-matrix texture
// (bone i: bones[i].localToWorld × bindposes[i]); blend-shape deltas live on the GPU and a draw applies only the
// shapes whose weight is not zero. Per frame the CPU does O(bones + changed weights), never O(vertices).
class SkinnedMeshRenderer : public Renderer {
 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer& o);
  ~SkinnedMeshRenderer() override;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void setSharedMesh(std::shared_ptr<Mesh> m);
  const std::vector<Ref<Transform>>& bones() const { return bones_; }
  void setBones(std::vector<Ref<Transform>> b) { bones_ = std::move(b); }
  Transform* rootBone() const { return rootBone_.get(); }
  void setRootBone(Transform* t) { rootBone_ = t; }

  // Weights are on the 0–100 scale of the shape's frames; a missing shape index is ignored with a warning.
  float GetBlendShapeWeight(int index) const;
  void SetBlendShapeWeight(int index, float weight);

  // When false (default) a renderer no camera sees is neither skinned nor drawn; when true it is kept up to date
  // every frame and never culled.
  bool updateWhenOffscreen = false;
  // Box in the root bone's space (or this object's) used for culling; the mesh's bounds when never set.
  Bounds localBounds() const;
  void setLocalBounds(const Bounds& b) {
    localBounds_ = b;
    hasLocalBounds_ = true;
  }

  Bounds bounds() const override;
  void CollectDraws(detail::DrawList& list, const detail::CameraState& cam) override;

  // Renderer internals: brings the GPU data up to date for one render pass (once per pass).
  void PrepareFrame(uint64_t pass);
  uint32_t boneTexture() const { return boneTex_; }
  int activeShapeCount() const { return static_cast<int>(activeOffsets_.size()); }
  const int* activeShapeOffsets() const { return activeOffsets_.data(); }
  const float* activeShapeWeights() const { return activeWeights_.data(); }
  // Statistics for benchmarks: shape entries rebuilt by the last PrepareFrame.
  int lastShapeWork() const { return lastShapeWork_; }

 private:
  void RebuildShape(int index);
  std::shared_ptr<Mesh> mesh_;
  std::vector<Ref<Transform>> bones_;
  Ref<Transform> rootBone_;
  std::vector<float> weights_;
  std::vector<int> dirtyShapes_;
  std::vector<bool> dirtyFlag_;
  // Per shape: its active entries (frame texel offset, factor); flattened into the arrays below when they change.
  std::vector<std::vector<std::pair<int, float>>> shapeEntries_;
  std::vector<int> activeOffsets_;
  std::vector<float> activeWeights_;
  bool activeDirty_ = true;
  uint64_t meshVersion_ = 0;
  Bounds localBounds_;
  bool hasLocalBounds_ = false;
  uint32_t boneTex_ = 0;
  int boneTexCapacity_ = 0;
  std::vector<float> boneData_;
  uint64_t preparedPass_ = 0;
  int lastShapeWork_ = 0;
};

}  // namespace engine
