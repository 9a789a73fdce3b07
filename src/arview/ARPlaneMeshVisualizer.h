#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

namespace engine {
class ARPlane;
class Mesh;
class MeshFilter;
class Renderer;
}  // namespace engine

namespace quillora {

// The plane's visualiser: builds the plane's mesh from its boundary (a fan in the plane's local X-Z, drawn from
// both sides) into the MeshFilter of its object and shows it with that object's renderer. Disabling it hides
// the plane; enabling it shows it again. On an object without a plane (a template) it draws nothing.
class ARPlaneMeshVisualizer : public engine::Behaviour {
 public:
  ARPlaneMeshVisualizer() = default;
  // A clone builds its own mesh.
  ARPlaneMeshVisualizer(const ARPlaneMeshVisualizer& o) : engine::Behaviour(o) {}

  const std::shared_ptr<engine::Mesh>& mesh() const { return mesh_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Rebuild(const engine::ARPlane& plane);
  std::shared_ptr<engine::Mesh> mesh_;
  std::vector<engine::Vector2> built_;
};

}  // namespace quillora
