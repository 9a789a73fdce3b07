#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void setSharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  // The same mesh object as sharedMesh (meshes are shared assets here).
  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
