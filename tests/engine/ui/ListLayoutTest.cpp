// A long list keeps what its rows reported and where it put them: every change that could leave that stale must
// end where a whole rebuild of the same tree ends.
#include "UITestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::test {

namespace {

// A layout element of the app's kind: its height comes from a value elsewhere, and changing that value marks
// nothing. It also counts how often a pass asks it to gather its inputs.
class Borrowed : public Behaviour, public ILayoutElement {
 public:
  const float* height = nullptr;
  int calculations = 0;
  void CalculateLayoutInputHorizontal() override { ++calculations; }
  void CalculateLayoutInputVertical() override { ++calculations; }
  float minWidth() override { return -1; }
  float preferredWidth() override { return -1; }
  float flexibleWidth() override { return -1; }
  float minHeight() override { return height ? *height : -1; }
  float preferredHeight() override { return height ? *height : -1; }
  float flexibleHeight() override { return -1; }
  int layoutPriority() override { return 2; }
};

// Renames another row's label the first time a pass lays its own object out, as the app's name shortener sets
// texts from inside a layout pass.
class RenamesDuringLayout : public Behaviour, public ILayoutSelfController {
 public:
  Text* target = nullptr;
  void SetLayoutHorizontal() override {
    if (!target) return;
    target->setText(std::string(40, 'M') + " " + std::string(40, 'M'));
    target = nullptr;
  }
  void SetLayoutVertical() override {}
};

}  // namespace

// Public: the cases of the table below reach into it.
class ListLayoutTest : public UITest {
 public:
  static constexpr int kRows = 12;

  // A masked, scrolling view over a column of rows (icon and wrapping label; a borrowed height on the row), sized
  // by its content, under a scaled canvas: the app's model list in small.
  void SetUp() override {
    UITest::SetUp();
    scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    view = Child(root, "view", {0, 120}, {0, 0});
    view->setAnchorMax({1, 0});
    view->setPivot({0.5f, 0});
    view->gameObject()->AddComponent<RectMask2D>();
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    content = Child(view, "content", {0, 0}, {0, 1});
    content->setAnchorMax({1, 1});
    content->setPivot({0.5f, 1});
    auto* column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->setChildForceExpandHeight(false);
    column->setSpacing(2);
    column->setPadding(RectOffset(3, 3, 4, 4));
    content->gameObject()->AddComponent<ContentSizeFitter>()->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    scroll->content = content;
    for (int i = 0; i < kRows; ++i) rows.push_back(Row("Model " + std::to_string(i)));
    PlayerLoop::Step(1);
  }

  RectTransform* Row(const std::string& name) {
    RectTransform* row = Child(content, "row", {10, 10});
    row->gameObject()->AddComponent<Image>();
    auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->setPadding(RectOffset(4, 4, 2, 2));
    h->setSpacing(3);
    h->setChildForceExpandWidth(false);
    h->setChildForceExpandHeight(false);
    RectTransform* icon = Child(row, "icon", {10, 10});
    icon->gameObject()->AddComponent<Image>();
    auto* le = icon->gameObject()->AddComponent<LayoutElement>();
    le->setPreferredWidth(20);
    le->setPreferredHeight(20);
    RectTransform* label = Child(row, "label", {10, 10});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->setFontSize(14);
    text->setText(name);
    label->gameObject()->AddComponent<LayoutElement>()->setFlexibleWidth(1);
    row->gameObject()->AddComponent<Borrowed>();
    return row;
  }

  Text* Label(int row) { return rows[row]->transform()->GetChild(1)->gameObject()->GetComponent<Text>(); }
  LayoutElement* Icon(int row) {
    return rows[row]->transform()->GetChild(0)->gameObject()->GetComponent<LayoutElement>();
  }
  Borrowed* Probe(int row) { return rows[row]->gameObject()->GetComponent<Borrowed>(); }

  // The content, every row taking part and each of their children, in screen pixels.
  std::vector<Rect> Placement() {
    std::vector<Rect> out{ScreenRectOf(content)};
    for (Transform* r : content->transform()->children()) {
      if (!r->gameObject()->activeInHierarchy()) continue;
      out.push_back(ScreenRectOf(RectTransform::Of(r->gameObject())));
      for (Transform* c : r->children()) out.push_back(ScreenRectOf(RectTransform::Of(c->gameObject())));
    }
    return out;
  }

  void ExpectLikeWholeRebuild(const std::string& step) {
    engine::test::ExpectLikeWholeRebuild(
        content, [this] { return Placement(); }, step);
  }

  // A hit in the middle of each row shown whole in the view finds that row or one of its children.
  void ExpectHitsOnShownRows(const std::string& step) {
    Rect v = ScreenRectOf(view);
    int shown = 0;
    for (Transform* t : content->transform()->children()) {
      if (!t->gameObject()->activeInHierarchy()) continue;
      // A row left out of the layout stays where it was, under the rows drawn after it.
      if (auto* le = t->gameObject()->GetComponent<LayoutElement>(); le && le->ignoreLayout()) continue;
      Rect r = ScreenRectOf(RectTransform::Of(t->gameObject()));
      if (r.yMin() < v.yMin() || r.yMax() > v.yMax()) continue;
      ++shown;
      std::vector<Graphic*> hits = UISystem::RaycastAll(r.center());
      ASSERT_FALSE(hits.empty()) << step;
      EXPECT_TRUE(hits.front()->transform()->IsChildOf(t)) << step;
    }
    EXPECT_GE(shown, 2) << step;
  }

  CanvasScaler* scaler = nullptr;
  RectTransform* view = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  std::vector<RectTransform*> rows;
  float borrowedHeight = 30;
};

// Each change, made after the list settled, moves what it names and ends where a whole rebuild ends.
TEST_F(ListLayoutTest, ChangesEndLikeAWholeRebuild) {
  struct Case {
    const char* name;
    std::function<void(ListLayoutTest&)> change;
    // A rectangle the change must move or resize (so the comparison is not of two untouched layouts).
    std::function<RectTransform*(ListLayoutTest&)> moved;
  };
  const std::vector<Case> cases = {
      {"a label grows and wraps",
       [](ListLayoutTest& t) { t.Label(2)->setText(std::string(30, 'W') + " " + std::string(30, 'W')); },
       [](ListLayoutTest& t) { return t.rows[3]; }},
      {"a layout element grows", [](ListLayoutTest& t) { t.Icon(1)->setPreferredHeight(60); },
       [](ListLayoutTest& t) { return t.rows[2]; }},
      {"a row is added in the middle", [](ListLayoutTest& t) { t.Row("New model")->transform()->SetSiblingIndex(1); },
       [](ListLayoutTest& t) { return t.rows[1]; }},
      // As the app adds a model: a copy of a row, put last, its Transform zeroed.
      {"a row is cloned into the list",
       [](ListLayoutTest& t) {
         GameObject* clone = Object::Instantiate(t.rows[0]->gameObject(), t.content->transform());
         clone->transform()->SetAsLastSibling();
         clone->transform()->setLocalPosition(Vector3::zero);
       },
       [](ListLayoutTest& t) { return t.content; }},
      {"a row is destroyed", [](ListLayoutTest& t) { Object::DestroyImmediate(t.rows[0]->gameObject()); },
       [](ListLayoutTest& t) { return t.rows[1]; }},
      {"a row moves to the top", [](ListLayoutTest& t) { t.rows[4]->transform()->SetAsFirstSibling(); },
       [](ListLayoutTest& t) { return t.rows[4]; }},
      {"a row is switched off", [](ListLayoutTest& t) { t.rows[1]->gameObject()->SetActive(false); },
       [](ListLayoutTest& t) { return t.rows[2]; }},
      {"a row leaves the layout",
       [](ListLayoutTest& t) { t.rows[1]->gameObject()->AddComponent<LayoutElement>()->setIgnoreLayout(true); },
       [](ListLayoutTest& t) { return t.rows[2]; }},
      {"a row moves to another parent",
       [](ListLayoutTest& t) { t.rows[2]->transform()->SetParent(t.view->parentRect()->transform(), false); },
       [](ListLayoutTest& t) { return t.rows[3]; }},
      {"the column's spacing changes",
       [](ListLayoutTest& t) { t.content->GetComponent<VerticalLayoutGroup>()->setSpacing(9); },
       [](ListLayoutTest& t) { return t.rows[5]; }},
      {"a row's padding changes",
       [](ListLayoutTest& t) {
         t.rows[3]->GetComponent<HorizontalLayoutGroup>()->setPadding(RectOffset(10, 4, 12, 2));
       },
       [](ListLayoutTest& t) { return t.rows[4]; }},
      {"the list scrolls", [](ListLayoutTest& t) { t.scroll->setVerticalNormalizedPosition(0.4f); },
       [](ListLayoutTest& t) { return t.rows[0]; }},
      {"the screen widens", [](ListLayoutTest&) { Screen::SetSize(W + 150, H); },
       [](ListLayoutTest& t) { return t.rows[5]; }},
      {"the canvas scale doubles", [](ListLayoutTest& t) { t.scaler->scaleFactor = 2; },
       [](ListLayoutTest& t) { return t.rows[5]; }},
      // Its value changes unannounced; a mark elsewhere in the list rebuilds the column, which asks it again.
      {"a borrowed height changes",
       [](ListLayoutTest& t) {
         t.borrowedHeight = 50;
         t.Icon(0)->setPreferredWidth(24);
       },
       [](ListLayoutTest& t) { return t.rows[7]; }},
      // The rename is a mark made while a pass runs: the next pass lays that row out.
      {"a label is renamed during a pass",
       [](ListLayoutTest& t) {
         GameObject* label = t.rows[8]->transform()->GetChild(1)->gameObject();
         label->AddComponent<RenamesDuringLayout>()->target = t.Label(9);
         LayoutRebuilder::MarkLayoutForRebuild(label->GetComponent<RectTransform>());
       },
       [](ListLayoutTest& t) { return t.rows[10]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    rows.clear();
    SetUp();
    Probe(6)->height = &borrowedHeight;
    Icon(0)->setPreferredWidth(22);  // the column re-reads the probe once before the change
    PlayerLoop::Step(1);
    PlayerLoop::Step(1);
    ExpectLikeWholeRebuild(std::string(c.name) + ", before");
    RectTransform* watched = c.moved(*this);
    const Rect before = ScreenRectOf(watched);
    c.change(*this);
    PlayerLoop::Step(1);
    PlayerLoop::Step(1);
    const Rect after = ScreenRectOf(watched);
    EXPECT_FALSE(before.x == after.x && before.y == after.y && before.width == after.width &&
                 before.height == after.height)
        << "the change moved nothing";
    ExpectLikeWholeRebuild(c.name);
    ExpectHitsOnShownRows(c.name);
  }
}

// The app's menu strip: a row of items sized by its content both ways, items centred across it (here placed from
// the right). The row's height follows its tallest item, also when that one shrinks; an item that changes across
// the row alone is placed anew; one that widens moves those placed after it.
TEST_F(ListLayoutTest, FittedStripFollowsItsItemsAcross) {
  RectTransform* strip = Child(root, "strip", {10, 10}, {0, 1});
  strip->setPivot({0, 1});
  auto* h = strip->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->setSpacing(5);
  h->setChildForceExpandWidth(false);
  h->setChildForceExpandHeight(false);
  h->setChildAlignment(TextAnchor::MiddleLeft);
  h->setReverseArrangement(true);
  auto* fit = strip->gameObject()->AddComponent<ContentSizeFitter>();
  fit->setHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  fit->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  std::vector<LayoutElement*> items;
  for (int i = 0; i < 8; ++i) {
    RectTransform* item = Child(strip, "item", {10, 10});
    item->gameObject()->AddComponent<Image>();
    auto* le = item->gameObject()->AddComponent<LayoutElement>();
    le->setPreferredWidth(30 + 2.0f * i);
    le->setPreferredHeight(i == 3 ? 60 : 20 + 3.0f * i);
    items.push_back(le);
  }
  auto placement = [&] {
    std::vector<Rect> out{ScreenRectOf(strip)};
    for (LayoutElement* le : items) out.push_back(ScreenRectOf(le->GetComponent<RectTransform>()));
    return out;
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    float stripHeight;
  };
  const std::vector<Case> cases = {
      {"the tallest item shrinks", [&] { items[3]->setPreferredHeight(25); }, 41},
      {"a short item grows, still not the tallest", [&] { items[0]->setPreferredHeight(35); }, 41},
      {"an item becomes the tallest", [&] { items[5]->setPreferredHeight(70); }, 70},
      {"an item widens", [&] { items[6]->setPreferredWidth(90); }, 70},
  };
  PlayerLoop::Step(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    PlayerLoop::Step(1);
    EXPECT_NEAR(strip->rect().height, c.stripHeight, 1e-3f);
    engine::test::ExpectLikeWholeRebuild(strip, placement, c.name);
  }
}

// Switched off, changed while off and switched on: the row comes back with its new size; a row moved from outside
// goes back; and a change in one row makes a pass ask that row alone, a pass without changes no row at all.
TEST_F(ListLayoutTest, OnlyChangedRowsAreAskedAndChangesWhileOffCount) {
  PlayerLoop::Step(1);
  rows[3]->gameObject()->SetActive(false);
  PlayerLoop::Step(1);
  Icon(3)->setPreferredHeight(45);
  Label(3)->setText("Renamed while hidden");
  PlayerLoop::Step(1);
  rows[3]->gameObject()->SetActive(true);
  PlayerLoop::Step(1);
  EXPECT_NEAR(ScreenRectOf(rows[3]).height, 45 + 4, 1e-3f);
  ExpectLikeWholeRebuild("a row off, changed and on");

  // A row's Transform moved directly is put back by the next pass: the rectangle places its object.
  const Rect placed = ScreenRectOf(rows[4]);
  rows[4]->transform()->setLocalPosition({5, 7, 0});
  PlayerLoop::Step(1);
  ExpectRect(ScreenRectOf(rows[4]), placed.x, placed.y, placed.width, placed.height);

  PlayerLoop::Step(1);
  std::vector<int> counts;
  for (int i = 0; i < kRows; ++i) counts.push_back(Probe(i)->calculations);
  Label(5)->setText("Model 5 renamed");
  PlayerLoop::Step(1);
  for (int i = 0; i < kRows; ++i)
    EXPECT_EQ(Probe(i)->calculations - counts[static_cast<size_t>(i)], i == 5 ? 2 : 0) << "row " << i;
  PlayerLoop::Step(1);
  EXPECT_EQ(Probe(5)->calculations - counts[5], 2) << "a pass with nothing changed asks no row";
}

}  // namespace engine::test
