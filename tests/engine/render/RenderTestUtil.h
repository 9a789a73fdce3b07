/*
 * Builds small scenes for render tests and reads the result back as pixels. SetUp makes a 64×64
 * target and a camera that clears to black and draws into it. A test then adds quads, calls
 * RenderAndRead and compares single pixels with At and ExpectColor. GameObjects are handed out as
 * raw pointers that nothing here deletes; TearDown ends each test with PlayerLoop::Reset.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine::test {

// A quad in the XY plane facing -Z (towards a camera at the origin looking down +Z), clockwise from the front.
inline std::shared_ptr<Mesh> Quad(float halfW, float halfH, float z = 0) {
  auto m = Mesh::Create("quad");
  m->SetVertices({{-halfW, -halfH, z}, {-halfW, halfH, z}, {halfW, halfH, z}, {halfW, -halfH, z}});
  m->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  // Both triangles share the 0-2 diagonal and wind the same way, so the whole quad faces one side.
  m->SetTriangles({0, 1, 2, 0, 2, 3});
  return m;
}

inline std::shared_ptr<Material> Unlit(const Color& c) {
  auto m = Material::Create(Shader::Find("Unlit/Texture"));
  m->SetColor("_Color", c);
  return m;
}

inline GameObject* AddMesh(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat,
                           const Vector3& pos = {}) {
  GameObject* g = GameObject::Create("mesh");
  g->transform()->setPosition(pos);
  g->AddComponent<MeshFilter>()->setSharedMesh(mesh);
  g->AddComponent<MeshRenderer>()->setSharedMaterial(mat);
  return g;
}

// Renders into a W×H target and reads it back: pixels as Color32, row 0 at the bottom.
class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 64;
  void SetUp() override {
    // A failed ASSERT leaves SetUp at once, with target and camera still null. googletest then
    // skips the test body but still runs TearDown.
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    RenderDevice::SetScreenSize(W, H);
    target = RenderTexture::Create(W, H, 24);
    GameObject* g = GameObject::Create("camera");
    camera = g->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    camera->setTargetTexture(target);
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 100;
  }
  void TearDown() override {
    RenderTexture::setActive(nullptr);
    PlayerLoop::Reset();
  }
  // Renders the camera and reads its target back.
  std::shared_ptr<Texture2D> RenderAndRead() {
    camera->Render();
    return ReadBack(target);
  }
  static std::shared_ptr<Texture2D> ReadBack(const std::shared_ptr<RenderTexture>& rt) {
    // ReadPixels is given no source, so rt has to be made active first. Afterwards the active
    // target is null, not whatever was active before.
    RenderTexture::setActive(rt);
    auto tex = Texture2D::Create(rt->width(), rt->height(), TextureFormat::RGBA32);
    tex->ReadPixels(Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
    RenderTexture::setActive(nullptr);
    return tex;
  }
  static Color32 At(const Texture2D& t, float x, float y) {
    // The casts drop the fraction, so a screen point of (32.9, 10.2) reads pixel (32, 10), the one
    // that contains it.
    return Color32(t.GetPixel(static_cast<int>(x), static_cast<int>(y)));
  }
  std::shared_ptr<RenderTexture> target;
  Camera* camera = nullptr;
};

// Alpha is not compared. A mismatch does not stop the test, and the label tells which probe
// failed.
inline void ExpectColor(Color32 got, Color32 want, int tolerance, const char* where) {
  EXPECT_NEAR(got.r, want.r, tolerance) << where;
  EXPECT_NEAR(got.g, want.g, tolerance) << where;
  EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

}  // namespace engine::test
