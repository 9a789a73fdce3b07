/*
 * Keeps a mesh in step with the outline of a detected plane. Update compares the current outline
 * with the one last built and calls Rebuild only when they differ, so an unchanged plane costs one
 * comparison per frame. The same Mesh object is refilled each time.
 */
#include "src/arview/ARPlaneMeshVisualizer.h"

#include "engine/ar/ARPlane.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace quillora {

using engine::Vector2;
using engine::Vector3;

void ARPlaneMeshVisualizer::OnEnable() {
  if (auto* r = GetComponent<engine::Renderer>()) r->setEnabled(true);
  Update();
}

void ARPlaneMeshVisualizer::OnDisable() {
  if (auto* r = GetComponent<engine::Renderer>()) r->setEnabled(false);
}

void ARPlaneMeshVisualizer::Update() {
  const engine::ARPlane* plane = GetComponent<engine::ARPlane>();
  if (!plane) return;
  // An empty outline equals the initial empty built_, so the mesh_ test is what lets the first
  // build happen.
  if (mesh_ && plane->boundary() == built_) return;
  Rebuild(*plane);
}

void ARPlaneMeshVisualizer::Rebuild(const engine::ARPlane& plane) {
  built_ = plane.boundary();
  if (!mesh_) mesh_ = engine::Mesh::Create("ARPlane mesh");
  engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
  if (!filter) filter = AddComponent<engine::MeshFilter>();
  const size_t n = built_.size();
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<int> triangles;
  if (n >= 3) {
    for (const Vector2& p : built_) {
      vertices.emplace_back(p.x, 0.0f, p.y);
      normals.push_back(Vector3::up);
      uvs.push_back(p);
    }
    // A fan over the convex boundary, once in each winding so either side shows.
    for (size_t i = 1; i + 1 < n; ++i) {
      // Four corners give i = 1 and 2: (0,1,2), (0,2,1), (0,2,3), (0,3,2), 12 indices in all.
      int a = 0, b = static_cast<int>(i), c = static_cast<int>(i + 1);
      triangles.insert(triangles.end(), {a, b, c, a, c, b});
    }
  }
  // Under three points the lists are empty, so the old shape disappears.
  mesh_->Clear();
  mesh_->SetVertices(std::move(vertices));
  mesh_->SetNormals(std::move(normals));
  mesh_->SetUVs(0, std::move(uvs));
  mesh_->SetTriangles(std::move(triangles));
  filter->setSharedMesh(mesh_);
}

}  // namespace quillora
