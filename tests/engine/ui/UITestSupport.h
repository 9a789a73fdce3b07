#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine::test {

// A fresh scene with an overlay canvas covering a W×H screen.
class UITest : public ::testing::Test {
 protected:
  static constexpr int W = 400, H = 300;
  void SetUp() override {
    PlayerLoop::Reset();
    Input::Reset();
    Screen::Reset();
    Screen::SetSize(W, H);
    GameObject* go = GameObject::Create("Canvas");
    canvas = go->AddComponent<Canvas>();
    root = go->GetComponent<RectTransform>();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Input::Reset();
    Screen::Reset();
  }
  // A child rectangle at fixed anchors (both at `anchor`), pivot and size.
  static RectTransform* Child(RectTransform* parent, const std::string& name, Vector2 size = {100, 100},
                              Vector2 anchor = {0.5f, 0.5f}) {
    GameObject* g = GameObject::Create(name, parent->transform());
    RectTransform* r = RectTransform::Ensure(g);
    r->setAnchorMin(anchor);
    r->setAnchorMax(anchor);
    r->setSizeDelta(size);
    return r;
  }
  // The rectangle in screen pixels (overlay canvas world space).
  static Rect ScreenRectOf(RectTransform* r) {
    Vector3 c[4];
    r->GetWorldCorners(c);
    return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
  }
  // One frame with the input fed so far.
  static void Frame() {
    Input::BeginFrame();
    PlayerLoop::Step(1);
  }

  Canvas* canvas = nullptr;
  RectTransform* root = nullptr;
};

inline void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

// What the layout passes left, rectangle by rectangle (`rects()` reads them), is what a whole rebuild of `root` makes.
template <class Rects>
void ExpectLikeWholeRebuild(RectTransform* root, Rects rects, const std::string& step) {
  const std::vector<Rect> incremental = rects();
  LayoutRebuilder::ForceRebuildLayoutImmediate(root);
  const std::vector<Rect> whole = rects();
  ASSERT_EQ(incremental.size(), whole.size()) << step;
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_NEAR(incremental[i].x, whole[i].x, 1e-3f) << step << ", rect " << i;
    EXPECT_NEAR(incremental[i].y, whole[i].y, 1e-3f) << step << ", rect " << i;
    EXPECT_NEAR(incremental[i].width, whole[i].width, 1e-3f) << step << ", rect " << i;
    EXPECT_NEAR(incremental[i].height, whole[i].height, 1e-3f) << step << ", rect " << i;
  }
}

}  // namespace engine::test
