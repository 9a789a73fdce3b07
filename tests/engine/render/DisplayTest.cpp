#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/RenderDevice.h"

namespace engine {
namespace {

// The headless display owns the screen's size: engine::Screen, the framebuffer and the cameras agree after
// every turn, at once, and a resize goes through the screen's orientation.
TEST(HeadlessDisplay, TheScreenAndTheFramebufferTurnTogether) {
  const int oldW = RenderDevice::screenWidth(), oldH = RenderDevice::screenHeight();
  PlayerLoop::Reset();
  Screen::Reset();
  Screen::SetOrientationFollowsSize(false);
  auto display = Display::Create({true, 100, 200, "test"});
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(Screen::hasDisplay());
  auto* camera = GameObject::Create("camera")->AddComponent<Camera>();
  auto agree = [&](int w, int h) {
    EXPECT_EQ(Screen::width(), w);
    EXPECT_EQ(Screen::height(), h);
    EXPECT_EQ(display->width(), w);
    EXPECT_EQ(RenderDevice::screenWidth(), w);
    EXPECT_EQ(RenderDevice::screenHeight(), h);
    EXPECT_EQ(camera->pixelWidth(), w);
    EXPECT_EQ(display->ReadScreen().size(), static_cast<size_t>(w) * h * 4);
  };
  agree(100, 200);
  Screen::SetDeviceOrientation(ScreenOrientation::LandscapeLeft);
  agree(200, 100);
  Screen::setOrientation(ScreenOrientation::Portrait);  // an app's request
  agree(100, 200);
  Screen::setOrientation(ScreenOrientation::AutoRotation);
  agree(200, 100);
  // A new size, in either order, is the phone's: it keeps the current orientation.
  display->Resize(150, 300);
  agree(300, 150);

  // Headless, the "window" is the screen: positions map one to one, rows counted from the top.
  float x = 0, y = 0;
  EXPECT_TRUE(display->WindowToScreen(10, 20, &x, &y));
  EXPECT_FLOAT_EQ(x, 10);
  EXPECT_FLOAT_EQ(y, 130);
  EXPECT_FALSE(display->WindowToScreen(-1, 20, &x, &y));

  PlayerLoop::Reset();
  display.reset();
  EXPECT_FALSE(Screen::hasDisplay());
  Screen::Reset();
  RenderDevice::SetScreenSize(oldW, oldH);
}

}  // namespace
}  // namespace engine
