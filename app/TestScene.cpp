/*
 * Builds a small fixed scene in code: a camera, a light, and a floor, sphere and box that all use
 * the VRM/MToon shader. Two helpers generate the meshes around their own origin, a third wraps a
 * mesh and two colours into a placed object, and the entry point calls them with hand-picked sizes
 * and positions. Nothing is returned or kept here, and nothing already in the scene is cleared, so
 * each call adds another full set.
 */
#include "app/TestScene.h"

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

namespace quillora {
namespace {

using engine::Vector2;
using engine::Vector3;

std::shared_ptr<engine::Mesh> Sphere(int rings, int segments) {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> tri;
  // Both loops run one past the count: the last column repeats the first one's positions so that u
  // can reach 1 at the seam instead of jumping back to 0. With 24 rings and 48 segments that makes
  // 25 × 49 = 1225 vertices.
  for (int r = 0; r <= rings; ++r) {
    float phi = engine::Mathf::PI * r / rings;
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * engine::Mathf::PI * s / segments;
      Vector3 p(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      // The unit vector p serves as the normal as it is; halving it gives a sphere of diameter 1.
      v.push_back(p * 0.5f);
      n.push_back(p);
      uv.push_back({static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // A row holds segments + 1 vertices, so b lies directly below a, one ring further down.
      int a = r * (segments + 1) + s, b = a + segments + 1;
      tri.insert(tri.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
  auto mesh = engine::Mesh::Create("Sphere");
  mesh->SetVertices(std::move(v));
  mesh->SetNormals(std::move(n));
  mesh->SetUVs(0, std::move(uv));
  mesh->SetTriangles(std::move(tri));
  return mesh;
}

std::shared_ptr<engine::Mesh> Box(Vector3 size) {
  std::vector<Vector3> v, n;
  std::vector<int> tri;
  const Vector3 axes[3] = {Vector3::right, Vector3::up, Vector3::forward};
  for (int a = 0; a < 3; ++a)
    for (float sign : {1.0f, -1.0f}) {
      Vector3 normal = axes[a] * sign;
      Vector3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      // Swapping the two in-plane axes on the negative side keeps the winding counter to the
      // flipped normal's, so one index pattern serves all six faces. Each face has its own four
      // corners because a shared corner could hold only one normal.
      if (sign < 0) std::swap(u, w);
      int base = static_cast<int>(v.size());
      for (auto [i, j] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        Vector3 p = (normal + u * static_cast<float>(i) + w * static_cast<float>(j)) * 0.5f;
        v.push_back(Vector3::Scale(p, size));
        n.push_back(normal);
      }
      tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  auto mesh = engine::Mesh::Create("Box");
  mesh->SetVertices(std::move(v));
  mesh->SetNormals(std::move(n));
  mesh->SetTriangles(std::move(tri));
  return mesh;
}

void AddShape(const char* name, std::shared_ptr<engine::Mesh> mesh, engine::Color color, engine::Color shade,
              Vector3 at) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->setPosition(at);
  go->AddComponent<engine::MeshFilter>()->setSharedMesh(std::move(mesh));
  auto material = engine::Material::Create(engine::Shader::Find("VRM/MToon"));
  material->SetColor("_Color", color);
  material->SetColor("_ShadeColor", shade);
  go->AddComponent<engine::MeshRenderer>()->setSharedMaterial(material);
}

}  // namespace

void BuildLitTestScene() {
  auto* cameraObject = engine::GameObject::Create("Main Camera");
  cameraObject->setTag("MainCamera");
  cameraObject->transform()->setPosition({0, 1.2f, -2.6f});
  cameraObject->transform()->setRotation(engine::Quaternion::Euler(12, 0, 0));
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  camera->backgroundColor = {0.55f, 0.62f, 0.70f, 1};

  auto* sun = engine::GameObject::Create("Directional Light");
  sun->transform()->setRotation(engine::Quaternion::Euler(50, -30, 0));
  sun->AddComponent<engine::Light>();

  // Heights are chosen so that everything meets at y = 0: the floor's top is -0.025 + 0.05 / 2 =
  // 0, the sphere's bottom 0.5 - 0.5 and the box's bottom 0.25 - 0.25. Changing a size means
  // changing its y as well.
  AddShape("Floor", Box({4, 0.05f, 4}), {0.80f, 0.76f, 0.70f, 1}, {0.55f, 0.50f, 0.48f, 1}, {0, -0.025f, 0.8f});
  AddShape("Sphere", Sphere(24, 48), {0.95f, 0.55f, 0.60f, 1}, {0.60f, 0.30f, 0.45f, 1}, {-0.35f, 0.5f, 0.5f});
  AddShape("Box", Box({0.5f, 0.5f, 0.5f}), {0.45f, 0.70f, 0.95f, 1}, {0.25f, 0.35f, 0.65f, 1}, {0.45f, 0.25f, 0.9f});
}

}  // namespace quillora
