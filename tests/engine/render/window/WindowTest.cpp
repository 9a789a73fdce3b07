#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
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
  Screen::Reset();
  auto display = Display::Create({false, 96, 128, "render test"});
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(display->headless());
  EXPECT_TRUE(display->portrait());

  GameObject* cam = GameObject::Create("camera");
  auto* camera = cam->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color::blue;
  auto mesh = Mesh::Create("quad");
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
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 96 + static_cast<size_t>(x)) * 4]; };
  EXPECT_EQ(at(48, 64)[0], 255);  // quad in the middle
  EXPECT_EQ(at(1, 1)[2], 255);    // background in the corner
  // The screen turns: the framebuffer, engine::Screen and the window's shape follow at once.
  display->Resize(128, 96);
  EXPECT_FALSE(display->portrait());
  EXPECT_EQ(Screen::width(), 128);
  EXPECT_EQ(Screen::height(), 96);
  EXPECT_EQ(display->ReadScreen().size(), 128u * 96u * 4u);
  EXPECT_GT(display->windowWidth(), display->windowHeight()) << "the window turned with the screen";

  // A window wider than the picture: the picture is centred, the mouse maps through the same fit, and the black
  // beside it is no part of the screen.
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 256, 96);
  for (int i = 0; i < 100 && display->windowWidth() != 256; ++i) {
    SDL_Delay(10);
    display->PollEvents();
  }
  ASSERT_EQ(display->windowWidth(), 256) << "no size event from the window system";
  EXPECT_EQ(Screen::width(), 128) << "the screen keeps its size";
  struct Case {
    float wx, wy;
    bool inside;
    float sx, sy;
  };
  const Case cases[] = {{128, 48, true, 64, 48},
                        {64, 0, true, 0, 96},
                        {191, 95, true, 127, 1},
                        {10, 48, false, 0, 0},
                        {250, 48, false, 0, 0}};
  for (const Case& c : cases) {
    float x = -1, y = -1;
    EXPECT_EQ(display->WindowToScreen(c.wx, c.wy, &x, &y), c.inside) << c.wx << "," << c.wy;
    if (!c.inside) continue;
    EXPECT_NEAR(x, c.sx, 0.01f) << c.wx << "," << c.wy;
    EXPECT_NEAR(y, c.sy, 0.01f) << c.wx << "," << c.wy;
  }
  // The never-sleep setting's effect: the desktop's screen saver is held off, and allowed again.
  display->SetScreenSaverAllowed(false);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  display->SetScreenSaverAllowed(true);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());

  display->PollEvents();
  PlayerLoop::Step(1);
  display->Present();
  PlayerLoop::Reset();
  display.reset();
  EXPECT_FALSE(Screen::hasDisplay());
  Screen::Reset();
}

}  // namespace
}  // namespace engine
