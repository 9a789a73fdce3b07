#include "UITestSupport.h"

#include <algorithm>
#include <vector>

#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::test {

class LayoutTest : public UITest {
 protected:
  // A 300 × 100 group at the canvas's bottom-left, with children of given layout element sizes.
  template <class G>
  G* Group(Vector2 size = {300, 100}) {
    RectTransform* g = Child(root, "group", size, {0, 0});
    g->setPivot({0, 0});
    return g->gameObject()->AddComponent<G>();
  }
  RectTransform* Item(Component* group, float minW, float prefW, float flexW, float prefH = 20) {
    RectTransform* r = Child(group->GetComponent<RectTransform>(), "item", {10, 10});
    auto* le = r->gameObject()->AddComponent<LayoutElement>();
    le->setMinWidth(minW);
    le->setPreferredWidth(prefW);
    le->setFlexibleWidth(flexW);
    le->setPreferredHeight(prefH);
    le->setMinHeight(prefH);
    return r;
  }
  // Child rect relative to the group's bottom-left corner.
  static Rect InGroup(RectTransform* child) {
    Rect c = ScreenRectOf(child), g = ScreenRectOf(child->parentRect());
    return Rect(c.x - g.x, c.y - g.y, c.width, c.height);
  }
};

TEST_F(LayoutTest, HorizontalGroupTable) {
  struct Case {
    const char* name;
    RectOffset padding;
    float spacing;
    bool forceW, forceH, controlW, controlH;
    TextAnchor align;
    Rect a, b;  // expected, relative to the group (300 × 100)
  } cases[] = {
      // Preferred 50 + 70 fits; spare 180 - 10 spacing goes by flexibility (a: 0, b: 1).
      {"flex", {0, 0, 0, 0}, 10, false, false, true, true, TextAnchor::UpperLeft, {0, 80, 50, 20}, {60, 80, 240, 20}},
      // Force expand counts a as flexible 1 too: spare 170 split 85/85 (a flex max(0,1), b flex 1).
      {"force", {0, 0, 0, 0}, 10, true, false, true, true, TextAnchor::UpperLeft, {0, 80, 135, 20}, {145, 80, 155, 20}},
      // Padding shrinks the space; force expand height fills the inner height.
      {"padding",
       {5, 15, 10, 20},
       0,
       false,
       true,
       true,
       true,
       TextAnchor::UpperLeft,
       {5, 20, 50, 70},
       {55, 20, 230, 70}},
      // Children keep their own sizes (10 × 10); with nothing flexible the row of 20 is centred.
      {"nocontrol",
       {0, 0, 0, 0},
       0,
       false,
       false,
       false,
       false,
       TextAnchor::MiddleCenter,
       {140, 45, 10, 10},
       {150, 45, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerLoop::Reset();
    SetUp();
    auto* g = Group<HorizontalLayoutGroup>();
    g->setPadding(c.padding);
    g->setSpacing(c.spacing);
    g->setChildForceExpandWidth(c.forceW);
    g->setChildForceExpandHeight(c.forceH);
    g->setChildControlWidth(c.controlW);
    g->setChildControlHeight(c.controlH);
    g->setChildAlignment(c.align);
    RectTransform* a = Item(g, 20, 50, 0);
    RectTransform* b = Item(g, 30, 70, 1);
    PlayerLoop::Step(1);
    Rect ra = InGroup(a), rb = InGroup(b);
    ExpectRect(ra, c.a.x, c.a.y, c.a.width, c.a.height);
    ExpectRect(rb, c.b.x, c.b.y, c.b.width, c.b.height);
  }
}

TEST_F(LayoutTest, ShrinksBetweenMinAndPreferredAndAlignsWithoutFlex) {
  auto* g = Group<HorizontalLayoutGroup>({95, 100});
  g->setChildForceExpandWidth(false);
  g->setChildForceExpandHeight(false);
  RectTransform* a = Item(g, 20, 50, 0);
  RectTransform* b = Item(g, 30, 70, 0);
  PlayerLoop::Step(1);
  // 95 lies 45 / 70 of the way from total min 50 to total preferred 120.
  float t = 45.0f / 70.0f;
  EXPECT_NEAR(a->rect().width, 20 + 30 * t, 1e-3f);
  EXPECT_NEAR(b->rect().width, 30 + 40 * t, 1e-3f);

  g->GetComponent<RectTransform>()->setSizeDelta({220, 100});
  g->setChildAlignment(TextAnchor::UpperRight);
  PlayerLoop::Step(1);
  // No flexible child: the row keeps its preferred 120 and moves right.
  EXPECT_NEAR(InGroup(a).x, 100, 1e-3f);
  EXPECT_NEAR(InGroup(b).x, 150, 1e-3f);
  EXPECT_NEAR(g->preferredWidth(), 120, 1e-3f);
  EXPECT_NEAR(g->minWidth(), 50, 1e-3f);
}

TEST_F(LayoutTest, VerticalGroupStacksFromTheTopAndSkipsIgnoredAndInactive) {
  auto* g = Group<VerticalLayoutGroup>({100, 200});
  g->setSpacing(5);
  g->setChildForceExpandHeight(false);
  g->setPadding(RectOffset(0, 0, 10, 0));
  RectTransform* a = Item(g, 0, 0, 0, 30);
  RectTransform* hidden = Item(g, 0, 0, 0, 30);
  RectTransform* ignored = Item(g, 0, 0, 0, 30);
  RectTransform* b = Item(g, 0, 0, 0, 40);
  hidden->gameObject()->SetActive(false);
  ignored->GetComponent<LayoutElement>()->setIgnoreLayout(true);
  PlayerLoop::Step(1);
  ExpectRect(InGroup(a), 0, 200 - 10 - 30, 100, 30);
  ExpectRect(InGroup(b), 0, 200 - 10 - 30 - 5 - 40, 100, 40);
  EXPECT_NEAR(g->preferredHeight(), 10 + 30 + 5 + 40, 1e-3f);

  // Turning a child on re-lays the column at the next layout step.
  hidden->gameObject()->SetActive(true);
  PlayerLoop::Step(1);
  ExpectRect(InGroup(b), 0, 200 - 10 - 30 - 5 - 30 - 5 - 40, 100, 40);
}

// Later passes lay out only what a change reached, and end where a whole rebuild of the same tree ends: after a
// change deep in one row (the rows below move), after the column's width changes (every row re-lays its items)
// and after a row is switched off and on again.
TEST_F(LayoutTest, PassesAfterChangesMatchAWholeRebuild) {
  auto* column = Group<VerticalLayoutGroup>({200, 280});
  column->setChildForceExpandHeight(false);
  column->setSpacing(4);
  std::vector<RectTransform*> all;
  std::vector<LayoutElement*> inner;
  for (int i = 0; i < 5; ++i) {
    RectTransform* row = Child(column->GetComponent<RectTransform>(), "row", {10, 10});
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->setSpacing(3);
    all.push_back(row);
    RectTransform* fixed = Item(h, 20, 30, 0, 20);
    RectTransform* flexible = Item(h, 10, 40, 1, 10 + 5.0f * i);
    all.push_back(fixed);
    all.push_back(flexible);
    inner.push_back(flexible->GetComponent<LayoutElement>());
  }
  auto rects = [&] {
    std::vector<Rect> out;
    for (RectTransform* r : all) out.push_back(ScreenRectOf(r));
    return out;
  };
  auto expectLikeWholeRebuild = [&](const char* step) {
    ExpectLikeWholeRebuild(column->GetComponent<RectTransform>(), rects, step);
  };
  PlayerLoop::Step(1);
  expectLikeWholeRebuild("first pass");

  const float rowBelowY = ScreenRectOf(all[9]).y;
  inner[1]->setPreferredHeight(60);
  PlayerLoop::Step(1);
  EXPECT_NE(ScreenRectOf(all[9]).y, rowBelowY) << "the rows below the grown one move";
  expectLikeWholeRebuild("a row grew");

  const float flexibleWidth = ScreenRectOf(all[14]).width;
  column->GetComponent<RectTransform>()->setSizeDelta({260, 280});
  PlayerLoop::Step(1);
  EXPECT_GT(ScreenRectOf(all[14]).width, flexibleWidth) << "the last row's flexible item widens";
  expectLikeWholeRebuild("the column widened");

  all[3]->gameObject()->SetActive(false);
  PlayerLoop::Step(1);
  inner[3]->setPreferredHeight(45);  // changed while off
  all[3]->gameObject()->SetActive(true);
  PlayerLoop::Step(1);
  expectLikeWholeRebuild("a row off and on");
}

// A column much taller than its masked view: scrolling and rows that change out of view or while they come into
// it end where a whole rebuild ends, and a hit on each row shown in the view finds that row.
TEST_F(LayoutTest, ScrolledListMatchesAWholeRebuildAndItsHits) {
  RectTransform* viewRect = Child(root, "view", {200, 100}, {0, 0});
  viewRect->setPivot({0, 0});
  viewRect->gameObject()->AddComponent<RectMask2D>();
  auto* view = viewRect->gameObject()->AddComponent<ScrollRect>();
  view->horizontal = false;
  view->inertia = false;
  view->movementType = ScrollRect::MovementType::Clamped;
  RectTransform* content = Child(viewRect, "content", {0, 0}, {0, 1});
  content->setAnchorMax({1, 1});
  content->setPivot({0.5f, 1});
  auto* column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->setChildForceExpandHeight(false);
  column->setSpacing(2);
  content->gameObject()->AddComponent<ContentSizeFitter>()->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  view->content = content;
  std::vector<RectTransform*> rows;
  std::vector<LayoutElement*> heights;
  for (int i = 0; i < 30; ++i) {
    RectTransform* row = Child(content, "row", {10, 10});
    row->gameObject()->AddComponent<Image>();
    auto* le = row->gameObject()->AddComponent<LayoutElement>();
    le->setPreferredHeight(20 + static_cast<float>(i % 3) * 5);
    rows.push_back(row);
    heights.push_back(le);
  }
  auto rects = [&] {
    std::vector<Rect> out{ScreenRectOf(content)};
    for (RectTransform* r : rows) out.push_back(ScreenRectOf(r));
    return out;
  };
  auto expectLikeWholeRebuild = [&](const char* step) { ExpectLikeWholeRebuild(content, rects, step); };
  // Each row shown in the view, by its rectangle, is what a hit in the middle of its shown part finds.
  auto expectHitsOnShownRows = [&](const char* step) {
    int shown = 0;
    for (RectTransform* r : rows) {
      Rect rr = ScreenRectOf(r);
      float lo = std::max(rr.yMin(), 0.0f), hi = std::min(rr.yMax(), 100.0f);
      if (hi - lo < 1) continue;
      ++shown;
      std::vector<Graphic*> hits = UISystem::RaycastAll({100, (lo + hi) / 2});
      ASSERT_FALSE(hits.empty()) << step;
      EXPECT_EQ(hits.front()->gameObject(), r->gameObject()) << step;
    }
    EXPECT_GE(shown, 3) << step;
  };

  PlayerLoop::Step(1);
  expectLikeWholeRebuild("first pass");
  expectHitsOnShownRows("first pass");
  EXPECT_TRUE(UISystem::RaycastAll({100, 150}).empty()) << "rows outside the view are masked";

  const float firstY = ScreenRectOf(rows[0]).y;
  view->setVerticalNormalizedPosition(0.5f);
  PlayerLoop::Step(1);
  EXPECT_GT(ScreenRectOf(rows[0]).y, firstY + 100) << "the list scrolled";
  expectLikeWholeRebuild("scrolled halfway");
  expectHitsOnShownRows("scrolled halfway");

  // Rows far below change while out of view, then the list scrolls down to them.
  heights[27]->setPreferredHeight(60);
  heights[29]->setPreferredHeight(45);
  PlayerLoop::Step(1);
  expectLikeWholeRebuild("rows out of view changed");
  view->setVerticalNormalizedPosition(0);
  PlayerLoop::Step(1);
  expectLikeWholeRebuild("scrolled to the end");
  ExpectRect(ScreenRectOf(rows[29]), 0, 0, 200, 45);
  expectHitsOnShownRows("scrolled to the end");

  // A row grows in the same frame it scrolls into view.
  heights[12]->setPreferredHeight(50);
  view->setVerticalNormalizedPosition(0.55f);
  PlayerLoop::Step(1);
  expectLikeWholeRebuild("a row grew as it came into view");
  expectHitsOnShownRows("a row grew as it came into view");
}

TEST_F(LayoutTest, GridFillsRowsFromTheStartCorner) {
  auto* g = Group<GridLayoutGroup>({250, 200});
  g->setCellSize({50, 40});
  g->setSpacing({10, 5});
  g->setPadding(RectOffset(5, 0, 5, 0));
  std::vector<RectTransform*> items;
  for (int i = 0; i < 5; ++i) items.push_back(Child(g->GetComponent<RectTransform>(), "cell"));
  PlayerLoop::Step(1);
  // (250 − 5 + 10) / 60 → 4 columns.
  ExpectRect(InGroup(items[0]), 5, 200 - 5 - 40, 50, 40);
  ExpectRect(InGroup(items[3]), 5 + 180, 200 - 5 - 40, 50, 40);
  ExpectRect(InGroup(items[4]), 5, 200 - 5 - 40 - 5 - 40, 50, 40);

  g->setConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  g->setConstraintCount(2);
  g->setStartCorner(GridLayoutGroup::Corner::UpperRight);
  PlayerLoop::Step(1);
  // Two columns filled from the right: item 0 in the right column.
  EXPECT_NEAR(InGroup(items[0]).x, 5 + 60, 1e-3f);
  EXPECT_NEAR(InGroup(items[1]).x, 5, 1e-3f);
  EXPECT_NEAR(InGroup(items[4]).y, 200 - 5 - 3 * 40 - 2 * 5, 1e-3f);
  EXPECT_NEAR(g->minHeight(), 5 + 3 * 45 - 5, 1e-3f);
}

TEST_F(LayoutTest, FittersSizeTheirOwnRectangle) {
  auto* g = Group<VerticalLayoutGroup>({100, 10});
  g->setChildForceExpandHeight(false);
  auto* fitter = g->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  fitter->setHorizontalFit(ContentSizeFitter::FitMode::MinSize);
  Item(g, 60, 80, 0, 30);
  Item(g, 40, 90, 0, 25);
  PlayerLoop::Step(1);
  EXPECT_NEAR(g->GetComponent<RectTransform>()->rect().height, 55, 1e-3f);
  EXPECT_NEAR(g->GetComponent<RectTransform>()->rect().width, 60, 1e-3f);

  RectTransform* panel = Child(root, "panel", {200, 100});
  RectTransform* pic = Child(panel, "pic", {10, 10});
  auto* arf = pic->gameObject()->AddComponent<AspectRatioFitter>();
  arf->setAspectRatio(4);
  arf->setAspectMode(AspectRatioFitter::AspectMode::FitInParent);
  PlayerLoop::Step(1);
  ExpectRect(pic->rect(), -100, -25, 200, 50);
  arf->setAspectMode(AspectRatioFitter::AspectMode::EnvelopeParent);
  PlayerLoop::Step(1);
  ExpectRect(pic->rect(), -200, -50, 400, 100);
  // The parent growing re-fits it at the next layout step.
  arf->setAspectMode(AspectRatioFitter::AspectMode::FitInParent);
  PlayerLoop::Step(1);
  panel->setSizeDelta({400, 400});
  PlayerLoop::Step(1);
  ExpectRect(pic->rect(), -200, -50, 400, 100);
  arf->setAspectMode(AspectRatioFitter::AspectMode::WidthControlsHeight);
  pic->setSizeDelta({80, 0});
  pic->setAnchorMin({0.5f, 0.5f});
  pic->setAnchorMax({0.5f, 0.5f});
  LayoutRebuilder::ForceRebuildLayoutImmediate(pic);
  EXPECT_NEAR(pic->rect().height, 20, 1e-3f);
}

// Controllers of a layout pass see every horizontal step before any vertical one, parents first.
class Journal : public Behaviour, public ILayoutSelfController {
 public:
  std::string tag;
  std::vector<std::string>* log = nullptr;
  void SetLayoutHorizontal() override { log->push_back(tag + ".H"); }
  void SetLayoutVertical() override { log->push_back(tag + ".V"); }
};

TEST_F(LayoutTest, PassOrderAndRootMarking) {
  std::vector<std::string> log;
  auto* g = Group<VerticalLayoutGroup>();
  auto* jg = g->gameObject()->AddComponent<Journal>();
  jg->tag = "group";
  jg->log = &log;
  RectTransform* c = Child(g->GetComponent<RectTransform>(), "child");
  auto* jc = c->gameObject()->AddComponent<Journal>();
  jc->tag = "child";
  jc->log = &log;
  RectTransform* alone = Child(root, "alone");
  auto* ja = alone->gameObject()->AddComponent<Journal>();
  ja->tag = "alone";
  ja->log = &log;
  PlayerLoop::Step(1);
  log.clear();

  // Marking the child rebuilds from the group (its layout root); the other root is untouched.
  LayoutRebuilder::MarkLayoutForRebuild(c);
  PlayerLoop::Step(1);
  EXPECT_EQ(log, (std::vector<std::string>{"group.H", "child.H", "group.V", "child.V"}));
  log.clear();
  LayoutRebuilder::MarkLayoutForRebuild(c);
  LayoutRebuilder::MarkLayoutForRebuild(alone);
  PlayerLoop::Step(1);
  EXPECT_EQ(log, (std::vector<std::string>{"group.H", "child.H", "alone.H", "group.V", "child.V", "alone.V"}));
  log.clear();
  // Nothing dirty: no pass.
  PlayerLoop::Step(1);
  EXPECT_TRUE(log.empty());
  // A rect without controllers and no group above queues nothing.
  RectTransform* plain = Child(root, "plain");
  PlayerLoop::Step(1);
  LayoutRebuilder::MarkLayoutForRebuild(plain);
  EXPECT_EQ(LayoutRebuilder::pendingCount(), 0u);
}

}  // namespace engine::test
