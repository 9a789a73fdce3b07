/*
 * Proves that a texture filled on a worker thread can be drawn by the window's own context. Two
 * threads each create one texture and are joined, then the main thread draws a quad with each in
 * turn through one material and reads the screen back. The pixel at the centre tells which texture
 * was drawn.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// A window shares its objects with worker contexts: textures two worker threads upload in theirs are drawn by the
// window's context. The main thread gets none (it has the window's).
TEST(WindowWorkers, TexturesUploadedOnWorkersAreDrawnInTheWindow) {
  if (!Display::WindowAvailable()) GTEST_SKIP() << "no display server";
  auto display = Display::Create({false, 64, 64, "worker test"});
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(RenderDevice::MakeWorkerContextCurrent());

  std::shared_ptr<Texture2D> textures[2];
  // Each thread writes its own slot of the array, so no lock is needed; the joins come before the
  // main thread reads either slot.
  auto upload = [&](int i, uint8_t green) {
    std::vector<uint8_t> px(8 * 8 * 4);
    // Red and blue stay 0, so a blue value of 0 at the centre also shows that the quad covers the
    // blue background.
    for (size_t p = 0; p < px.size(); p += 4) px[p + 1] = green, px[p + 3] = 255;
    textures[i] = Texture2D::CreateOnWorkerContext(8, 8, TextureFormat::RGBA32, std::move(px), {});
  };
  std::thread a(upload, 0, 200), b(upload, 1, 100);
  a.join();
  b.join();
  ASSERT_TRUE(textures[0] && textures[0]->valid()) << "no worker context in the window";
  ASSERT_TRUE(textures[1] && textures[1]->valid()) << "no second worker context in the window";

  GameObject* cam = GameObject::Create("camera");
  auto* camera = cam->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color::blue;
  auto mesh = Mesh::Create("quad");
  mesh->SetVertices({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  mesh->SetUVs(0, std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  GameObject* q = GameObject::Create("quad");
  q->AddComponent<MeshFilter>()->setSharedMesh(mesh);
  auto mat = Material::Create(Shader::Find("Unlit/Texture"));
  q->AddComponent<MeshRenderer>()->setSharedMaterial(mat);
  for (int i = 0; i < 2; ++i) {
    mat->SetTexture("_MainTex", textures[i]);
    display->PollEvents();
    PlayerLoop::Step(1);
    display->Present();
    std::vector<uint8_t> px = display->ReadScreen();
    // Row 32, column 32 of a 64 pixel wide image at 4 bytes a pixel: byte 8320.
    const uint8_t* centre = &px[(32 * 64 + 32) * 4];
    EXPECT_EQ(centre[1], i == 0 ? 200 : 100) << "texture " << i;
    EXPECT_EQ(centre[2], 0) << "texture " << i;
  }
  PlayerLoop::Reset();
}

}  // namespace
}  // namespace engine
