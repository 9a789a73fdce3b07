/*
 * Opens a real window, runs three frames of a red quad on a blue background and checks one pixel
 * of each colour. Each frame polls events, steps the player loop and then presents. The window is
 * then resized to check its orientation and the event it queues. Without a display server the test
 * is skipped, not failed.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Draws a frame in an SDL window, presents it and reads it back.
TEST(WindowDisplay, OpensDrawsAndReadsBack) {
  if (!Display::WindowAvailable()) GTEST_SKIP() << "no display server";
  auto display = Display::Create({false, 96, 128, "render test"});
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(display->headless());
  EXPECT_TRUE(display->portrait());

  GameObject* cam = GameObject::Create("camera");
  auto* camera = cam->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color::blue;
  auto mesh = Mesh::Create("quad");
  // The depth of 5 is in the vertices, so neither the quad's object nor the camera has to be
  // moved.
  mesh->SetVertices({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  GameObject* q = GameObject::Create("quad");
  q->AddComponent<MeshFilter>()->setSharedMesh(mesh);
  auto mat = Material::Create(Shader::Find("Unlit/Texture"));
  mat->SetColor("_Color", Color::red);
  q->AddComponent<MeshRenderer>()->setSharedMaterial(mat);

  for (int i = 0; i < 3; ++i) {
    display->PollEvents();
    PlayerLoop::Step(1);
    display->Present();
  }
  std::vector<uint8_t> px = display->ReadScreen();
  ASSERT_EQ(px.size(), 96u * 128u * 4u);
  // Four bytes per pixel in rows of 96, so (48, 64) starts at byte (64 × 96 + 48) × 4 = 24768. The
  // picture is symmetric, so both probes hold whichever end row 0 is at.
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 96 + static_cast<size_t>(x)) * 4]; };
  EXPECT_EQ(at(48, 64)[0], 255);  // quad in the middle
  EXPECT_EQ(at(1, 1)[2], 255);    // background in the corner
  display->Resize(128, 96);
  EXPECT_FALSE(display->portrait());
  auto events = display->TakeEvents();
  ASSERT_FALSE(events.empty());
  // Only the newest event is checked, which leaves room for others queued before it.
  EXPECT_EQ(events.back().type, DisplayEventType::Resized);
  PlayerLoop::Reset();
}

}  // namespace
}  // namespace engine
