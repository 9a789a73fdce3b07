/*
 * Checks how anchors, pivot, size delta and parent place a rectangle on the screen, and how a
 * CanvasScaler sizes the root of the canvas. The tests share the fixture's 400 × 300 overlay
 * canvas: they build rectangles under its root, step the player loop so that layout runs, then
 * compare screen or local rectangles. A few checks read straight after a setter with no step
 * between, so placement must also be up to date without a layout pass.
 */
#include "UITestSupport.h"

#include "engine/ui/CanvasScaler.h"

namespace engine::test {

using RectCanvasTest = UITest;

TEST_F(RectCanvasTest, RootCanvasCoversTheScreen) {
  PlayerLoop::Step(1);
  ExpectRect(ScreenRectOf(root), 0, 0, W, H);
}

TEST_F(RectCanvasTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
  RectTransform* a = Child(root, "a", {100, 50}, {0, 0});
  a->setPivot({0, 0});
  a->setAnchoredPosition({10, 20});
  PlayerLoop::Step(1);
  ExpectRect(ScreenRectOf(a), 10, 20, 100, 50);
  ExpectRect(a->rect(), 0, 0, 100, 50);

  // Stretched: 10 px in from every edge.
  RectTransform* s = Child(root, "s", {-20, -20});
  // Between anchors 0 and 1 the size delta is added to the parent's size: 400 - 20 = 380 wide and
  // 300 - 20 = 280 high.
  s->setAnchorMin({0, 0});
  s->setAnchorMax({1, 1});
  PlayerLoop::Step(1);
  ExpectRect(ScreenRectOf(s), 10, 10, W - 20, H - 20);
  EXPECT_NEAR(s->offsetMin().x, 10, 1e-4f);
  EXPECT_NEAR(s->offsetMax().y, -10, 1e-4f);

  // A child of the stretched rect at its top-right corner with a centred pivot.
  RectTransform* c = Child(s, "c", {40, 40}, {1, 1});
  PlayerLoop::Step(1);
  // The pivot lies on the corner (390, 290), so the 40 × 40 child starts at (370, 270) and half of
  // each side sticks out of its parent.
  ExpectRect(ScreenRectOf(c), W - 10 - 20, H - 10 - 20, 40, 40);

  s->SetInsetAndSizeFromParentEdge(RectTransformEdge::Top, 5, 30);
  PlayerLoop::Step(1);
  Rect sr = ScreenRectOf(s);
  EXPECT_NEAR(sr.yMax(), H - 5, 1e-3f);
  EXPECT_NEAR(sr.height, 30, 1e-3f);
  // The child moved with its parent's corner in the same call.
  EXPECT_NEAR(ScreenRectOf(c).yMax(), sr.yMax() + 20, 1e-3f);
}

TEST_F(RectCanvasTest, ScalerModes) {
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {800, 1200};  // screen 400 × 300: ratios 0.5 and 0.25
  struct Case {
    CanvasScaler::ScreenMatchMode mode;
    float match;
    float scale;
  } cases[] = {
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 0.5f},
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 0.25f},
      {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 0.35355339f},  // logarithmic blend
      {CanvasScaler::ScreenMatchMode::Expand, 0, 0.25f},
      {CanvasScaler::ScreenMatchMode::Shrink, 0, 0.5f},
  };
  // Match 0.5 averages the logarithms: 2^((-1 - 2) / 2) = 0.3536. Expand takes the smaller ratio,
  // giving a root of 1600 × 1200 units; Shrink takes the larger, giving 800 × 600.
  for (const Case& c : cases) {
    scaler->screenMatchMode = c.mode;
    scaler->matchWidthOrHeight = c.match;
    PlayerLoop::Step(1);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
    // Canvas units × scale = the whole screen.
    EXPECT_NEAR(root->rect().width * c.scale, W, 1e-2f);
    ExpectRect(ScreenRectOf(root), 0, 0, W, H);
  }
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  scaler->scaleFactor = 2;
  RectTransform* a = Child(root, "a", {10, 10}, {0, 0});
  a->setPivot({0, 0});
  PlayerLoop::Step(1);
  ExpectRect(ScreenRectOf(a), 0, 0, 20, 20);
  // The screen turning resizes the root at the next layout step.
  Screen::SetSize(300, 400);
  PlayerLoop::Step(1);
  // 300 × 400 pixels at scale 2 are 150 × 200 units, and the centred pivot puts the local origin
  // in the middle.
  ExpectRect(root->rect(), -75, -100, 150, 200);
}

TEST_F(RectCanvasTest, SizeWithCurrentAnchorsAndReparenting) {
  RectTransform* s = Child(root, "s", {0, 0});
  s->setAnchorMin({0.25f, 0});
  s->setAnchorMax({0.75f, 1});
  // The anchors already span half of the 400 px parent, 200, so a width of 150 needs a size delta
  // of -50.
  s->SetSizeWithCurrentAnchors(RectTransformAxis::Horizontal, 150);
  PlayerLoop::Step(1);
  EXPECT_NEAR(s->sizeDelta().x, -50, 1e-4f);
  EXPECT_NEAR(s->rect().width, 150, 1e-4f);

  RectTransform* other = Child(root, "other", {50, 50}, {0, 0});
  other->setPivot({0, 0});
  RectTransform* moved = Child(root, "moved", {10, 10}, {0, 0});
  moved->setPivot({0, 0});
  // Passing false keeps the local placement, so the child lands on the new parent's corner.
  moved->transform()->SetParent(other->transform(), false);
  PlayerLoop::Step(1);
  EXPECT_EQ(moved->parentRect(), other);
  ExpectRect(ScreenRectOf(moved), 0, 0, 10, 10);
  other->setAnchoredPosition({100, 100});
  // No step runs before this read: moving the parent must show in the child's world corners at
  // once.
  ExpectRect(ScreenRectOf(moved), 100, 100, 10, 10);
}

}  // namespace engine::test
