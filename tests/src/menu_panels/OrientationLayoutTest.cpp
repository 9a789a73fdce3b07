/*
 * Checks the menu components that react to a turn of the screen. Some copy a stored portrait or
 * landscape record onto a component or move an object under another parent; others work out
 * anchors from the safe area, a fixed ratio or margins. The tests build a few objects, call
 * OnScreenRotated directly, where the first argument decides the result, and read the target back;
 * one leaves the call to ScreenOrientationManager and PlayerLoop::Step. PlayerLoop and Screen are
 * static and reset around each test, so a test must set any screen size it relies on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/math/Quaternion.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/menu/AnchorMinMargin.h"
#include "src/menu/FixedRaitoFitter.h"
#include "src/menu/SafeAreaRectFitter.h"
#include "src/menu/SafeAreaRectFitterSymmetry.h"
#include "src/menu/SwichableLayoutGroup.h"
#include "src/menu/UICanvasScalerChanger.h"
#include "src/menu/UILayoutElementChanger.h"
#include "src/menu/UIParentChanger.h"
#include "src/menu/UIRectChanger.h"
#include "src/menu/UIRotationChanger.h"
#include "src/menu/UIScaler.h"
#include "src/menu/UISwichableLayoutChanger.h"

using namespace quillora;

using namespace engine;

namespace {

// Unknown and AutoRotation belong to neither kind, so the rectangle changer must leave its target
// alone for them.
constexpr ScreenOrientation kAll[] = {
    ScreenOrientation::Unknown,       ScreenOrientation::Portrait,       ScreenOrientation::PortraitUpsideDown,
    ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight, ScreenOrientation::AutoRotation};

// Compares within 1e-4 because anchors such as 0.95 come out of float arithmetic. A failure is
// reported inside this helper, so callers in a loop can pass what to tell which row it was.
void ExpectVec(Vector2 v, float x, float y, const std::string& what = "") {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
}

class OrientationLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Screen::Reset();
  }
  // A plain rectangle (no canvas) with its anchors together and a size.
  static RectTransform* Rect(const char* name, Transform* parent, Vector2 size) {
    // While the anchors are together the size delta is the size itself. Once a test spreads them,
    // the same value is added to the anchored span and may be negative.
    RectTransform* r = RectTransform::Ensure(GameObject::Create(name, parent));
    r->setSizeDelta(size);
    return r;
  }
};

// ---- property changers

TEST_F(OrientationLayoutTest, RectChangerAppliesTheRecordOfTheOrientationKind) {
  RectTransform* r = Rect("panel", nullptr, {10, 10});
  auto* changer = r->gameObject()->AddComponent<UIRectChanger>();
  RectTransformParams portrait{{1, 1}, {0, 0}, {5, 6, 7, 8}, {0, 1}};
  RectTransformParams landscape{{0.5f, 1}, {0.5f, 0}, {-5, -6, 70, 80}, {1, 0}};
  changer->orientationRectTransformParamsPair = OrientationRectTransformParamsPair(portrait, landscape);
  for (ScreenOrientation o : kAll) {
    // Start from other anchors each time: the result depends only on the record.
    UIRectChanger::SetRectTransformParams(r, {{0.3f, 0.3f}, {0.2f, 0.2f}, {1, 2, 3, 4}, {0.5f, 0.5f}});
    changer->OnScreenRotated(o, ScreenOrientation::AutoRotation);
    RectTransformParams got = UIRectChanger::GetRectTransformParams(r);
    // One arm is a temporary, so the whole expression yields a copy, and the const reference keeps
    // it alive for the loop body. That last arm repeats the starting values: nothing may change
    // for the two orientations of neither kind.
    const RectTransformParams& want =
        (o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown) ? portrait
        : (o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight)
            ? landscape
            : RectTransformParams{{0.3f, 0.3f}, {0.2f, 0.2f}, {1, 2, 3, 4}, {0.5f, 0.5f}};
    std::string what = "orientation " + std::to_string(static_cast<int>(o));
    ExpectVec(got.anchorMax, want.anchorMax.x, want.anchorMax.y, what);
    ExpectVec(got.anchorMin, want.anchorMin.x, want.anchorMin.y, what);
    // The record's rect is no area on screen: x and y are the anchored position, width and height
    // the size delta, which is why landscape may hold -5 and -6.
    ExpectVec(r->anchoredPosition(), want.rect.x, want.rect.y, what);
    ExpectVec(r->sizeDelta(), want.rect.width, want.rect.height, what);
    ExpectVec(got.pivot, want.pivot.x, want.pivot.y, what);
  }
  // The properties read and write the pair in place.
  changer->setPortraitObjectParams(landscape);
  EXPECT_EQ(changer->orientationRectTransformParamsPair.portraitValue.rect.width, 70);
}

TEST_F(OrientationLayoutTest, WatcherDrivesChangersAtStartAndOnRotation) {
  // The screen stays 1080 by 1920 throughout, so the later turn comes from SetDeviceOrientation
  // alone. The test never calls OnScreenRotated itself; the values have to arrive through the
  // manager on the parent object.
  Screen::SetOrientationFollowsSize(false);
  Screen::SetSize(1080, 1920);
  Screen::SetDeviceOrientation(ScreenOrientation::Portrait);
  GameObject* watcher = GameObject::Create("Canvas");
  watcher->AddComponent<ScreenOrientationManager>();
  GameObject* row = GameObject::Create("row", watcher->transform());
  auto* element = row->AddComponent<LayoutElement>();
  auto* changer = row->AddComponent<UILayoutElementChanger>();
  // Both lists run ignoreLayout, minWidth, minHeight, preferredWidth, preferredHeight,
  // flexibleWidth, flexibleHeight, layoutPriority. Landscape holds ten times the portrait numbers,
  // so a value from the wrong field or record shows.
  changer->orientationLayoutElementParamsPair =
      OrientationLayoutElementParamsPair({false, 1, 2, 3, 4, 5, 6, 7}, {true, 10, 20, 30, 40, 50, 60, 70});
  // Nothing has turned yet: this first step must already apply the portrait record, or a scene
  // would keep its authored values until the first rotation.
  PlayerLoop::Step();
  LayoutElementParams p = UILayoutElementChanger::GetLayoutElementParams(element);
  EXPECT_FALSE(p.ignoreLayout);
  EXPECT_EQ(p.minWidth, 1);
  EXPECT_EQ(p.flexibleHeight, 6);
  EXPECT_EQ(p.layoutPriority, 7);
  Screen::SetDeviceOrientation(ScreenOrientation::LandscapeRight);
  PlayerLoop::Step();
  p = UILayoutElementChanger::GetLayoutElementParams(element);
  EXPECT_TRUE(p.ignoreLayout);
  EXPECT_EQ(p.minHeight, 20);
  EXPECT_EQ(p.preferredWidth, 30);
  EXPECT_EQ(p.preferredHeight, 40);
  EXPECT_EQ(p.flexibleWidth, 50);
  EXPECT_EQ(p.layoutPriority, 70);
}

TEST_F(OrientationLayoutTest, CanvasScalerChangerResizesItsRectangleByALinearBlend) {
  Screen::SetSize(1000, 2000);
  GameObject* canvas = GameObject::Create("Canvas");
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  RectTransform* target = Rect("content", canvas->transform(), {1, 1});
  auto* changer =
      canvas->AddComponentWith<UICanvasScalerChanger>([&](UICanvasScalerChanger& c) { c.rectTransform = target; });
  using Mode = CanvasScaler::ScreenMatchMode;
  // One formula gives every MatchWidthOrHeight size: scale = lerp(W, H, match) / lerp(rx, ry,
  // match), size = (W, H) / scale. For match 0.5 that is 1500 / 700, about 2.143, and a size of
  // about 466.7 by 933.3. Blending the ratios 1.25 and 3.33 logarithmically would give about 490
  // by 980 instead.
  struct Row {
    CanvasScalerParam param;
    float w, h;
  } rows[] = {
      {{{800, 600}, Mode::MatchWidthOrHeight, 0}, 800, 1600},  // (rx, H·rx/W)
      {{{800, 600}, Mode::MatchWidthOrHeight, 1}, 300, 600},   // (W·ry/H, ry)
      {{{800, 600}, Mode::MatchWidthOrHeight, 0.5f}, 1000.0f / (1500.0f / 700), 2000.0f / (1500.0f / 700)},
      {{{400, 400}, Mode::Expand, 0.5f}, 300, 600},  // untouched: the previous row's... below
  };
  Vector2 before{};
  for (const Row& r : rows) {
    changer->orientationMatchParamsPair = OrientationMatchParamsPair(r.param);
    // Taken before the call because in Expand mode the rectangle must keep what the row before
    // left there, while the scaler still takes all three values.
    before = target->sizeDelta();
    changer->OnScreenRotated(ScreenOrientation::Portrait, ScreenOrientation::AutoRotation);
    EXPECT_EQ(scaler->referenceResolution, r.param.referenceResolution);
    EXPECT_EQ(scaler->screenMatchMode, r.param.screenMatchMode);
    EXPECT_EQ(scaler->matchWidthOrHeight, r.param.match);
    if (r.param.screenMatchMode == Mode::MatchWidthOrHeight) {
      ExpectVec(target->sizeDelta(), r.w, r.h);
    } else {
      EXPECT_EQ(target->sizeDelta(), before);
    }
  }
  CanvasScalerParam read = changer->GetObjectPrams(scaler);
  EXPECT_EQ(read.screenMatchMode, Mode::Expand);
  EXPECT_EQ(read.referenceResolution, Vector2(400, 400));

  // Without its rectangle the MatchWidthOrHeight step fails in that call.
  changer->rectTransform = nullptr;
  // Back to MatchWidthOrHeight, the mode that writes the rectangle, so that the null reference
  // matters and reaches the direct caller as std::logic_error.
  changer->orientationMatchParamsPair = OrientationMatchParamsPair(rows[0].param);
  EXPECT_THROW(changer->OnScreenRotated(ScreenOrientation::Portrait, ScreenOrientation::Unknown), std::logic_error);
}

TEST_F(OrientationLayoutTest, RotationChangerSetsWorldRotationAndReadsBackInZeroTo360) {
  GameObject* parent = GameObject::Create("parent");
  // The tilted parent tells world from local rotation: a world angle of 90 under a parent at 30
  // leaves 60 locally. Writing 90 as the local angle would end at 120 in the world.
  parent->transform()->setRotation(Quaternion::Euler(0, 0, 30));
  GameObject* child = GameObject::Create("icon", parent->transform());
  auto* changer = child->AddComponent<UIRotationChanger>();
  changer->orientationObjectRotationPair = OrientationObjectRotationPair({0, 0, 90}, {0, 0, -90});
  changer->OnScreenRotated(ScreenOrientation::PortraitUpsideDown, ScreenOrientation::Portrait);
  EXPECT_NEAR(Quaternion::Angle(child->transform()->rotation(), Quaternion::Euler(0, 0, 90)), 0, 1e-2f);
  EXPECT_NEAR(child->transform()->localEulerAngles().z, 60, 1e-3f);
  changer->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  // Landscape asked for -90, read back as 270. This is the world angle; the local one would be 240
  // under the parent's 30.
  Vector3 e = changer->GetObjectPrams(child->transform());
  EXPECT_NEAR(e.z, 270, 1e-3f);
  EXPECT_GE(e.x, 0);
  EXPECT_LT(e.x, 360);
}

TEST_F(OrientationLayoutTest, SwichableLayoutReLaysAlongTheNewAxisAtTheNextPass) {
  Screen::SetSize(400, 400);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  RectTransform* groupRect = Rect("buttons", canvas->transform(), {200, 200});
  auto* group = groupRect->gameObject()->AddComponent<SwichableLayoutGroup>();
  EXPECT_TRUE(group->isVertical());
  // The group is vertical by default, so it is first made a row. With control and expansion off
  // the children keep their 50 by 50 size, and the distances below come from the axis alone.
  group->setIsVertical(false);
  group->setChildForceExpandHeight(false);
  group->setChildForceExpandWidth(false);
  group->setChildControlWidth(false);
  group->setChildControlHeight(false);
  RectTransform* a = Rect("a", groupRect->transform(), {50, 50});
  RectTransform* b = Rect("b", groupRect->transform(), {50, 50});
  // Positions are worked out during the step. Comparing b with a, not with fixed coordinates,
  // keeps alignment and padding out of the expected values.
  PlayerLoop::Step();
  // A row: b right of a at the same height.
  EXPECT_NEAR(b->transform()->localPosition().x - a->transform()->localPosition().x, 50, 1e-3f);
  EXPECT_NEAR(b->transform()->localPosition().y, a->transform()->localPosition().y, 1e-3f);

  auto* changer = groupRect->gameObject()->AddComponent<UISwichableLayoutChanger>();
  // Starting from the group's own values means that the switch of axis has to trigger the new
  // layout by itself, with no change of spacing or padding to help it.
  LayoutGroupParams record = UISwichableLayoutChanger::GetSwichableLayoutGroupPrams(group);
  record.isVertical = true;  // only the axis differs from what the group has
  changer->orientationLayoutGroupParamsPair = OrientationLayoutGroupParamsPair(record);
  changer->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  EXPECT_TRUE(group->isVertical());
  PlayerLoop::Step();
  // A column: b below a, same x.
  EXPECT_NEAR(a->transform()->localPosition().y - b->transform()->localPosition().y, 50, 1e-3f);
  EXPECT_NEAR(b->transform()->localPosition().x, a->transform()->localPosition().x, 1e-3f);

  // Each width flag is the opposite of its height twin and the four paddings differ, so a setter
  // or getter that swapped two of them would fail.
  LayoutGroupParams full{false, RectOffset(1, 2, 3, 4), 7, TextAnchor::LowerRight, false, true, true, false, true,
                         false};
  UISwichableLayoutChanger::SetSwichableLayoutGroupPrams(group, full);
  LayoutGroupParams back = UISwichableLayoutChanger::GetSwichableLayoutGroupPrams(group);
  EXPECT_FALSE(back.isVertical);
  EXPECT_EQ(back.padding, RectOffset(1, 2, 3, 4));
  EXPECT_EQ(back.spacing, 7);
  EXPECT_EQ(back.childAlignment, TextAnchor::LowerRight);
  EXPECT_FALSE(back.childControlWidth);
  EXPECT_TRUE(back.childControlHeight);
  EXPECT_TRUE(back.childScaleWidth);
  EXPECT_FALSE(back.childScaleHeight);
  EXPECT_TRUE(back.childForceExpandWidth);
  EXPECT_FALSE(back.childForceExpandHeight);
}

TEST_F(OrientationLayoutTest, ChangerWithoutItsComponentFailsThatCall) {
  // The object has no LayoutElement. A portrait turn needs one and throws; Unknown picks no
  // record, so the missing component does not matter.
  auto* changer = GameObject::Create("bare")->AddComponent<UILayoutElementChanger>();
  EXPECT_THROW(changer->OnScreenRotated(ScreenOrientation::Portrait, ScreenOrientation::Unknown), std::logic_error);
  EXPECT_NO_THROW(changer->OnScreenRotated(ScreenOrientation::Unknown, ScreenOrientation::Portrait));
}

// ---- fitters

TEST_F(OrientationLayoutTest, SafeAreaFittersPlainAndSymmetric) {
  // Anchors are the safe area divided by the screen size: x 100 and width 1900 of 2000 give 0.05
  // to 1. The symmetric fitter uses the larger inset of an axis on both sides, so it gives 0.05 to
  // 0.95. In the last row the insets 0.1 below and 0.05 above both become 0.1.
  Screen::SetSize(2000, 1000);
  RectTransform* plain = Rect("plain", nullptr, {5, 5});
  RectTransform* sym = Rect("sym", nullptr, {5, 5});
  auto* f1 = plain->gameObject()->AddComponent<SafeAreaRectFitter>();
  auto* f2 = sym->gameObject()->AddComponent<SafeAreaRectFitterSymmetry>();
  struct Row {
    // Needs the engine:: prefix because inside this fixture plain Rect is the helper function.
    engine::Rect safe;
    float pMinX, pMinY, pMaxX, pMaxY, sMinX, sMinY, sMaxX, sMaxY;
  } rows[] = {
      {{0, 0, 2000, 1000}, 0, 0, 1, 1, 0, 0, 1, 1},
      {{100, 0, 1900, 1000}, 0.05f, 0, 1, 1, 0.05f, 0, 0.95f, 1},    // a notch on the left
      {{0, 50, 2000, 900}, 0, 0.05f, 1, 0.95f, 0, 0.05f, 1, 0.95f},  // bars top and bottom
      {{0, 100, 2000, 850}, 0, 0.1f, 1, 0.95f, 0, 0.1f, 1, 0.9f},    // the larger inset wins
  };
  for (const Row& r : rows) {
    Screen::SetSafeArea(r.safe);
    f1->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
    f2->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
    ExpectVec(plain->anchorMin(), r.pMinX, r.pMinY, "plain min");
    ExpectVec(plain->anchorMax(), r.pMaxX, r.pMaxY, "plain max");
    ExpectVec(sym->anchorMin(), r.sMinX, r.sMinY, "sym min");
    ExpectVec(sym->anchorMax(), r.sMaxX, r.sMaxY, "sym max");
    // Both started with a size delta of 5 by 5. Unless it is zeroed, the rectangle is larger than
    // the span of its anchors.
    EXPECT_EQ(plain->sizeDelta(), Vector2(0, 0));
    EXPECT_EQ(sym->sizeDelta(), Vector2(0, 0));
  }
  // The static form fits any object with a rectangle.
  RectTransform* other = Rect("other", nullptr, {5, 5});
  // No fitter is attached to this object, and the safe area is still the last row's: y 100 of 1000
  // gives the 0.1.
  SafeAreaRectFitterSymmetry::Fit(other->gameObject());
  ExpectVec(other->anchorMin(), 0, 0.1f);
}

TEST_F(OrientationLayoutTest, FixedRatioCarvesACentredBand) {
  RectTransform* parent = Rect("screen", nullptr, {1080, 2400});
  RectTransform* window = Rect("window", parent->transform(), {3, 3});
  auto* fitter = window->gameObject()->AddComponent<FixedRaitoFitter>();
  // The 1080 by 2400 parent is taller than 9:16, so the window keeps the full width and takes 1080
  // · 16 / 9 = 1920 of the height. That is 0.8 of 2400, with 0.1 left below and above. The
  // expected scale of 120 equals both 1080 / 9 and 1920 / 16.
  fitter->enableScale = true;
  fitter->OnScreenRotated(ScreenOrientation::Portrait, ScreenOrientation::AutoRotation);
  ExpectVec(window->anchorMin(), 0, 0.1f);
  ExpectVec(window->anchorMax(), 1, 0.9f);
  EXPECT_EQ(window->sizeDelta(), Vector2(0, 0));
  EXPECT_NEAR(window->transform()->localScale().x, 120, 1e-3f);

  parent->setSizeDelta({2400, 1080});
  fitter->enableScale = false;
  // The parent's size decides the shape, not the orientation: unlike the record changers, this
  // fitter also acts on Unknown. The band is 1920 of 2400 wide, so 0.1 stays free on each side.
  for (ScreenOrientation o : {ScreenOrientation::LandscapeRight, ScreenOrientation::Unknown}) {
    window->transform()->setLocalScale({2, 2, 2});
    fitter->OnScreenRotated(o, ScreenOrientation::Portrait);
    ExpectVec(window->anchorMin(), 0.1f, 0);
    ExpectVec(window->anchorMax(), 0.9f, 1);
    EXPECT_EQ(window->transform()->localScale().x, 2);  // left alone without enableScale
  }
  // Exactly the ratio counts as tall: a full-width band of full height.
  parent->setSizeDelta({1600, 900});
  // 1600 · 9 / 16 is 900, the whole height, so nothing is cut off.
  fitter->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  ExpectVec(window->anchorMin(), 0, 0);
  ExpectVec(window->anchorMax(), 1, 1);
}

TEST_F(OrientationLayoutTest, FixedRatioSeesTheScreenBeforeTheFramesLayoutStep) {
  // Rotated in Update: the canvas has not taken the new screen size yet when the watcher calls.
  Screen::SetSize(1080, 2400);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  // Gives the canvas its 1080 by 2400 size. No step follows the next SetSize, so a fitter that
  // measured the canvas would still see the tall shape and answer (0, 0.1) to (1, 0.9).
  PlayerLoop::Step();
  Screen::SetSize(2400, 1080);
  RectTransform* window = Rect("window", canvas->transform(), {0, 0});
  auto* fitter = window->gameObject()->AddComponent<FixedRaitoFitter>();
  fitter->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  ExpectVec(window->anchorMin(), 0.1f, 0);
  ExpectVec(window->anchorMax(), 0.9f, 1);
}

TEST_F(OrientationLayoutTest, GetRectSizeWalksUpToAParentWithFixedSize) {
  RectTransform* top = Rect("top", nullptr, {800, 600});
  RectTransform* x = Rect("x", top->transform(), {-20, 0});
  x->setAnchorMin({0.25f, 0});
  x->setAnchorMax({0.75f, 1});
  // Half of 800 plus the size delta of -20 is 380; the height spans the full 600.
  ExpectVec(FixedRaitoFitter::GetRectSize(x), 380, 600);
  // One more stretched level: the parent's own size is worked out first.
  RectTransform* y = Rect("y", x->transform(), {0, -100});
  y->setAnchorMin({0, 0});
  y->setAnchorMax({0.5f, 1});
  // Based on x's resolved 380 by 600: 0.5 · 380 = 190 and 600 - 100 = 500.
  ExpectVec(FixedRaitoFitter::GetRectSize(y), 190, 500);
  // Without a parent rectangle: its own rectangle.
  ExpectVec(FixedRaitoFitter::GetRectSize(top), 800, 600);
}

TEST_F(OrientationLayoutTest, AnchorMarginOnlyNarrows) {
  RectTransform* r = Rect("panel", nullptr, {10, 10});
  r->setAnchorMin({0, 0});
  r->setAnchorMax({1, 1});
  auto* margin = r->gameObject()->AddComponent<AnchorMinMargin>();
  // The margins work on the anchors as they stand: each part of anchorMin becomes the larger of
  // its current value and the margin's. Portrait gives (0, 0.1); landscape then asks for (0.1, 0)
  // and the result is (0.1, 0.1). A turn does not give back what an earlier one took, so the
  // margins collect until something sets the anchors anew.
  margin->orientationMarginPair =
      OrientationMarginPair(AnchorMinMargin::Margin{{0, 0.1f}, {1, 1}}, AnchorMinMargin::Margin{{0.1f, 0}, {1, 1}});
  margin->OnScreenRotated(ScreenOrientation::Portrait, ScreenOrientation::AutoRotation);
  ExpectVec(r->anchorMin(), 0, 0.1f);
  ExpectVec(r->anchorMax(), 1, 1);
  margin->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  ExpectVec(r->anchorMin(), 0.1f, 0.1f);
  margin->OnScreenRotated(ScreenOrientation::Unknown, ScreenOrientation::LandscapeLeft);
  ExpectVec(r->anchorMin(), 0.1f, 0.1f);
  ExpectVec(r->anchorMax(), 1, 1);
  EXPECT_EQ(r->sizeDelta(), Vector2(0, 0));
}

TEST_F(OrientationLayoutTest, ParentChangerMovesUnderThePairsParentAsFirstChild) {
  GameObject* portraitParent = GameObject::Create("portrait");
  GameObject* landscapeParent = GameObject::Create("landscape");
  // The offset tells two ways of reparenting apart. Keeping the local pose puts the item at world
  // x 101; keeping the world pose would leave it at 1, with a local x of -99.
  landscapeParent->transform()->setPosition({100, 0, 0});
  // With a child already there, appending the item would give it index 1, so index 0 proves that
  // it was put in front.
  GameObject::Create("existing", landscapeParent->transform());
  GameObject* item = GameObject::Create("item", portraitParent->transform());
  item->transform()->setLocalPosition({1, 2, 0});
  auto* changer = item->AddComponent<UIParentChanger>();
  changer->orientationTransformPair =
      OrientationTransformPair(portraitParent->transform(), landscapeParent->transform());

  changer->OnScreenRotated(ScreenOrientation::Unknown, ScreenOrientation::Portrait);
  EXPECT_EQ(item->transform()->parent(), portraitParent->transform());
  changer->OnScreenRotated(ScreenOrientation::LandscapeRight, ScreenOrientation::Portrait);
  EXPECT_EQ(item->transform()->parent(), landscapeParent->transform());
  EXPECT_EQ(item->transform()->GetSiblingIndex(), 0);
  EXPECT_EQ(item->transform()->localPosition(), Vector3(1, 2, 0));  // the local pose stays
  EXPECT_NEAR(item->transform()->position().x, 101, 1e-4f);
  changer->OnScreenRotated(ScreenOrientation::PortraitUpsideDown, ScreenOrientation::LandscapeRight);
  EXPECT_EQ(item->transform()->parent(), portraitParent->transform());
}

TEST_F(OrientationLayoutTest, UIScalerTakesTheScalerValuesAtSetUpAndAppliesNothing) {
  GameObject* canvas = GameObject::Create("Canvas");
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0.25f;
  auto* ui = GameObject::Create("ui", canvas->transform())->AddComponent<UIScaler>();
  // Reset finds the scaler on the parent object, and both weights start from its one match value.
  ui->Reset();
  EXPECT_EQ(ui->canvasScaler.get(), scaler);
  EXPECT_EQ(ui->referenceResolution, Vector2(1080, 1920));
  EXPECT_EQ(ui->weightInPortrait, 0.25f);
  EXPECT_EQ(ui->weightInLandscape, 0.25f);
  ui->weightInLandscape = 1;
  // The landscape weight is 1 while the scaler holds 0.25, so a turn that passed the weight on
  // would show.
  ui->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  EXPECT_EQ(scaler->matchWidthOrHeight, 0.25f);
}

}  // namespace
