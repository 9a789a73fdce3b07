/*
 * Tests how the static Screen class derives orientation, size and safe area from what a driver and
 * the app tell it. By default the orientation follows the window's shape; after
 * SetOrientationFollowsSize(false) it follows the device, filtered by the allowed rotations or
 * overridden by a fixed request. A change of orientation swaps width and height, turns the safe
 * area and notifies the attached display before the call returns.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/platform/Screen.h"

using namespace engine;
using SO = ScreenOrientation;

namespace {

// Screen is static, so the mode, size and display of one test would carry over to the next without
// both resets.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::Reset(); }
  void TearDown() override { Screen::Reset(); }
};

TEST_F(ScreenTest, DesktopOrientationFollowsTheWindowAspect) {
  struct Case {
    int w, h;
    SO expected;
  };
  // Portrait needs a height strictly greater than the width: 600x601 is portrait by one pixel,
  // while the square 800x800 counts as landscape.
  const Case cases[] = {{1080, 1920, SO::Portrait},
                        {1920, 1080, SO::LandscapeLeft},
                        {800, 800, SO::LandscapeLeft},
                        {600, 601, SO::Portrait}};
  for (const auto& c : cases) {
    Screen::SetSize(c.w, c.h);
    EXPECT_EQ(Screen::orientation(), c.expected) << c.w << "x" << c.h;
    EXPECT_EQ(Screen::width(), c.w);
    EXPECT_EQ(Screen::height(), c.h);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{c.w, c.h, 60}));
    // With no safe area set, the whole window is reported and follows each resize.
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, static_cast<float>(c.w), static_cast<float>(c.h)));
  }
}

TEST_F(ScreenTest, AutoRotationPassesOnlyAllowedDeviceOrientations) {
  // Switches to device mode; otherwise the size would decide the orientation.
  Screen::SetOrientationFollowsSize(false);
  Screen::SetDeviceOrientation(SO::LandscapeRight);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeRight);

  // Head-mounted mode: landscape only.
  Screen::setAutorotateToPortrait(false);
  Screen::setAutorotateToPortraitUpsideDown(false);
  Screen::SetDeviceOrientation(SO::Portrait);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeRight) << "a forbidden orientation is not taken";
  Screen::SetDeviceOrientation(SO::LandscapeLeft);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft);
  // Not taken, but remembered: the screen stays in LandscapeLeft while the device's own
  // orientation is now PortraitUpsideDown. The last step of this test relies on it.
  Screen::SetDeviceOrientation(SO::PortraitUpsideDown);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft);

  // Allowing portrait again lets the device's current orientation through at once.
  Screen::setAutorotateToPortraitUpsideDown(true);
  EXPECT_EQ(Screen::orientation(), SO::PortraitUpsideDown);
}

TEST_F(ScreenTest, FixedRequestsApplyAndAutoRotationHandsBackToTheDevice) {
  Screen::SetOrientationFollowsSize(false);
  Screen::SetDeviceOrientation(SO::Portrait);
  Screen::setOrientation(SO::LandscapeLeft);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft);
  EXPECT_EQ(Screen::requestedOrientation(), SO::LandscapeLeft);
  // The device's turn is recorded behind the fixed request. That is why returning to AutoRotation
  // below gives LandscapeRight and not the earlier Portrait.
  Screen::SetDeviceOrientation(SO::LandscapeRight);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeLeft) << "a fixed request ignores the device";

  Screen::setOrientation(SO::Unknown);
  EXPECT_EQ(Screen::requestedOrientation(), SO::LandscapeLeft) << "Unknown is not a request";

  Screen::setOrientation(SO::AutoRotation);
  EXPECT_EQ(Screen::orientation(), SO::LandscapeRight);
}

TEST_F(ScreenTest, DeviceRotationTurnsTheScreenSize) {
  Screen::SetOrientationFollowsSize(false);
  Screen::SetSize(1080, 1920);
  Screen::SetDeviceOrientation(SO::LandscapeLeft);
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
  // A turn from one landscape to the other is half a circle, so width and height must not swap
  // again.
  Screen::SetDeviceOrientation(SO::LandscapeRight);
  EXPECT_EQ(Screen::width(), 1920);
  Screen::SetDeviceOrientation(SO::PortraitUpsideDown);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
}

TEST_F(ScreenTest, DriverValues) {
  EXPECT_EQ(Screen::dpi(), 0.0f);
  Screen::SetDpi(420);
  EXPECT_EQ(Screen::dpi(), 420.0f);
  Screen::SetSafeArea(Rect(0, 80, 1080, 1760));
  // An area set by the driver outlasts a new size in the same orientation. Only clearing it brings
  // back the full screen, here 1000x2000.
  Screen::SetSize(1000, 2000);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 80, 1080, 1760));
  Screen::ClearSafeArea();
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1000, 2000));
}

TEST_F(ScreenTest, DeviceModeTakesTheSizeInEitherOrderAndTurnsItWithTheOrientation) {
  Screen::SetOrientationFollowsSize(false);
  // The current orientation decides which side is the width, so 1920x1080 in portrait is stored as
  // 1080x1920. A driver may report either order.
  Screen::SetSize(1920, 1080);
  EXPECT_EQ(Screen::width(), 1080) << "portrait device: a landscape size is turned";
  EXPECT_EQ(Screen::height(), 1920);
  Screen::SetDeviceOrientation(SO::LandscapeLeft);
  Screen::SetSize(720, 1280);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
}

// The display hears every change of the size before the call returns: the frame drawn after a turn has the
// turned size, and nothing else tells it twice.
TEST_F(ScreenTest, TheAttachedDisplayFollowsEveryTurnAtOnce) {
  std::vector<std::pair<int, int>> told;
  Screen::SetOrientationFollowsSize(false);
  Screen::SetSize(720, 1280);
  // Attaching does not report the current size: the first entry expected below comes from the
  // first turn. The inner checks show that Screen already holds the new size when the callback
  // runs.
  Screen::AttachDisplay([&](int w, int h) {
    told.emplace_back(w, h);
    EXPECT_EQ(Screen::width(), w);
    EXPECT_EQ(Screen::height(), h);
  });
  EXPECT_TRUE(Screen::hasDisplay());
  Screen::SetDeviceOrientation(SO::LandscapeRight);
  Screen::SetDeviceOrientation(SO::LandscapeLeft);  // same shape: nothing to tell
  Screen::setOrientation(SO::Portrait);             // an app's request
  Screen::setAutorotateToPortrait(true);            // no change
  Screen::setOrientation(SO::AutoRotation);         // back to the device: landscape
  Screen::SetSize(800, 600);                        // a new device size in the current orientation
  // The calls that leave the size unchanged add no entry, so each listed pair differs from the one
  // before it.
  const std::vector<std::pair<int, int>> expected = {{1280, 720}, {720, 1280}, {1280, 720}, {800, 600}};
  EXPECT_EQ(told, expected);
  // The callback refers to the local vector, so it must be detached before the test returns; the
  // fixture's Reset runs only after that.
  Screen::AttachDisplay(nullptr);
  EXPECT_FALSE(Screen::hasDisplay());
}

TEST_F(ScreenTest, ASetSafeAreaTurnsWithTheScreen) {
  Screen::SetOrientationFollowsSize(false);
  Screen::SetSize(1000, 2000);
  // A notch of 100 px at the portrait top, 50 px of gesture bar at the bottom.
  Screen::SetSafeArea(Rect(0, 50, 1000, 1850));
  struct Case {
    SO orientation;
    Rect expected;
  };
  // The margins are 100 at the top (2000 - 50 - 1850) and 50 at the bottom, with y counted from
  // the bottom. In LandscapeLeft the top margin becomes x = 100, and 2000 - 100 - 1850 leaves 50
  // on the right.
  const Case cases[] = {
      {SO::LandscapeLeft, Rect(100, 0, 1850, 1000)},       // the top went to the left
      {SO::PortraitUpsideDown, Rect(0, 100, 1000, 1850)},  // the top went to the bottom
      {SO::LandscapeRight, Rect(50, 0, 1850, 1000)},       // the top went to the right
      {SO::Portrait, Rect(0, 50, 1000, 1850)},
  };
  for (const Case& c : cases) {
    // Each case turns on from the previous one, and the last returns to portrait, so an error that
    // built up over the turns would show.
    Screen::SetDeviceOrientation(c.orientation);
    EXPECT_EQ(Screen::safeArea(), c.expected) << static_cast<int>(c.orientation);
    const Rect a = Screen::safeArea();
    EXPECT_LE(a.x + a.width, static_cast<float>(Screen::width()));
    EXPECT_LE(a.y + a.height, static_cast<float>(Screen::height()));
  }
}

}  // namespace
