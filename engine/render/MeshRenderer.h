#pragma once

#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter;

// Draws the MeshFilter's mesh of its object with the object's transform.
class MeshRenderer : public Renderer {
 public:
  Bounds bounds() const override;
  void CollectDraws(detail::DrawList& list, const detail::CameraState& cam) override;

 private:
  MeshFilter* Filter() const;
  mutable Ref<MeshFilter> filter_;  // looked up again once it goes
};

}  // namespace engine
