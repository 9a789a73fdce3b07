/*
 * Feeds raw key, mouse and touch events to the static Input class and checks what its queries
 * report after BeginFrame. Fed events are queued: they take effect at the next BeginFrame, so each
 * test alternates feeding, starting a frame and reading. Down and up edges last one frame, while
 * held state and live touches carry over. Input also drives Application, where an Escape press can
 * request a quit, and so the fixture resets both.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/platform/Application.h"
#include "engine/platform/Input.h"

using namespace engine;

namespace {

// Input and Application keep static state that outlives a test. Resetting both before and after
// means neither a held key nor the quit setting reaches another test, whatever the order.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    Application::Reset();
  }
  void TearDown() override {
    Input::Reset();
    Application::Reset();
  }
};

// One reading of the three key queries, taken together so that a test compares a whole frame's
// state.
struct KeyFrame {
  bool held, down, up;
};

KeyFrame Space() {
  return {Input::GetKey(KeyCode::Space), Input::GetKeyDown(KeyCode::Space), Input::GetKeyUp(KeyCode::Space)};
}

// A macro rather than a function, so a failure is reported at the line of the calling test. The
// frame expression is evaluated once, and the do/while makes the whole a single statement.
#define EXPECT_KEY(frame, h, d, u)   \
  do {                               \
    KeyFrame f_ = (frame);           \
    EXPECT_EQ(f_.held, h) << "held"; \
    EXPECT_EQ(f_.down, d) << "down"; \
    EXPECT_EQ(f_.up, u) << "up";     \
  } while (0)

TEST_F(InputTest, KeyEdgesLastOneFrame) {
  Input::FeedKey(KeyCode::Space, true);
  EXPECT_KEY(Space(), false, false, false);  // nothing before the frame starts
  Input::BeginFrame();
  EXPECT_KEY(Space(), true, true, false);
  // A second press without a release in between keeps the key held but gives no new down edge.
  Input::FeedKey(KeyCode::Space, true);  // key repeat
  Input::BeginFrame();
  EXPECT_KEY(Space(), true, false, false);
  Input::FeedKey(KeyCode::Space, false);
  Input::BeginFrame();
  EXPECT_KEY(Space(), false, false, true);
  Input::BeginFrame();
  EXPECT_KEY(Space(), false, false, false);
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
}

TEST_F(InputTest, APressBetweenTwoFramesIsStillSeen) {
  // Both edges fall into the same frame, so down and up are true together while held is already
  // false. Code that polls only GetKey would miss this press.
  Input::FeedKey(KeyCode::Return, true);
  Input::FeedKey(KeyCode::Return, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Return));
  EXPECT_FALSE(Input::GetKey(KeyCode::Return));
  EXPECT_TRUE(Input::anyKeyDown());
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
  EXPECT_FALSE(Input::anyKeyDown());
}

TEST_F(InputTest, EscapeIsTheBackButton) {
  Input::FeedKey(KeyCode::Escape, true);
  Input::BeginFrame();
  EXPECT_FALSE(Application::isQuitRequested());
  // The release is needed: without it the next press would count as a repeat and give no down
  // edge.
  Input::FeedKey(KeyCode::Escape, false);
  Input::BeginFrame();
  Application::setQuitOnBackButton(true);
  Input::FeedKey(KeyCode::Escape, true);
  Input::BeginFrame();
  EXPECT_TRUE(Application::isQuitRequested());
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
  Input::FeedTouchDown(3, {10, 20});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(10, 20));

  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  Input::FeedTouchMove(3, {12, 25});
  // Moves within one frame are merged. The delta runs from the last frame's position, (10,20) to
  // (15,30), so it is (5,10) and not the final step of (3,5).
  Input::FeedTouchMove(3, {15, 30});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 10));

  Input::FeedTouchUp(3, {15, 30});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // An ended touch is reported for one frame and then dropped, after which index 0 is out of
  // range.
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, ATapBetweenFramesBeginsThenEnds) {
  Input::FeedTap(0, {5, 5});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  // The same finger taps again before its end was seen: the second tap follows, nothing is lost.
  Input::FeedTap(0, {7, 7});
  // A touch shows one phase per frame, so a tap needs two. The frames read Began (5,5), Ended
  // (5,5), Began (7,7), Ended (7,7), then no touch.
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(5, 5));
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(7, 7));
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MultipleFingersAndCancel) {
  Input::FeedTouchDown(0, {1, 1});
  Input::FeedTouchDown(1, {2, 2});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  Input::FeedTouchCancel(0);
  Input::FeedTouchMove(1, {3, 2});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  // The canceled finger leaves the list and finger 1 moves down to index 0. An index is valid for
  // one frame only; fingerId is what identifies a touch.
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, TheLeftMouseButtonActsAsATouch) {
  Input::FeedMouseMove({50, 50});  // hovering touches nothing
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vector2(50, 50));

  Input::FeedMouseButton(0, true, {50, 50});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, Input::kMouseFingerId);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));

  Input::FeedMouseMove({60, 40});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -10));
  EXPECT_TRUE(Input::GetMouseButton(0));

  Input::FeedMouseButton(1, true, {60, 40});  // the right button is not a touch
  Input::FeedMouseButton(0, false, {60, 40});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);

  // This turns off only the touch made from the mouse; the button queries still report the press.
  Input::SetMouseAsTouch(false);
  Input::FeedMouseButton(0, true, {1, 1});
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::GetMouseButton(0));
}

}  // namespace
