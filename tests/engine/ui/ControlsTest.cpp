#include "UITestSupport.h"

#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::test {

class ControlsTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  // An image-backed control at a screen rect (bottom-left pivot).
  template <class T>
  T* Control(Rect r, RectTransform* parent = nullptr) {
    RectTransform* rt = Child(parent ? parent : root, "control", r.size(), {0, 0});
    rt->setPivot({0, 0});
    rt->setAnchoredPosition(r.position());
    rt->gameObject()->AddComponent<Image>();
    return rt->gameObject()->AddComponent<T>();
  }
  static void Tap(Vector2 p) {
    Input::FeedTap(0, p);
    Frame();  // began
    Frame();  // ended
  }
  static void Drag(Vector2 from, Vector2 to, int steps = 4) {
    Input::FeedTouchDown(0, from);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      Input::FeedTouchMove(0, Vector2::Lerp(from, to, static_cast<float>(i) / steps));
      Frame();
    }
    Input::FeedTouchUp(0, to);
    Frame();
  }
};

TEST_F(ControlsTest, ClickReachesOnlyTheTopmostGraphic) {
  auto* below = Control<Button>(Rect(0, 0, 100, 100));
  auto* above = Control<Button>(Rect(50, 50, 100, 100));
  int belowClicks = 0, aboveClicks = 0;
  below->onClick += [&] { ++belowClicks; };
  above->onClick += [&] { ++aboveClicks; };
  Tap({75, 75});  // overlap: the later sibling is on top
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 0);
  Tap({25, 25});
  EXPECT_EQ(belowClicks, 1);
  Tap({300, 250});  // nothing there
  EXPECT_EQ(aboveClicks + belowClicks, 2);

  // A label child that does not take pointers lets the click through to its button; one that does, passes it
  // up to the button as the nearest handler.
  RectTransform* label = Child(above->GetComponent<RectTransform>(), "label", {20, 20});
  auto* text = label->gameObject()->AddComponent<Text>();
  text->setText("x");
  Tap({100, 100});
  EXPECT_EQ(aboveClicks, 2);
  text->raycastTarget = false;
  Tap({100, 100});
  EXPECT_EQ(aboveClicks, 3);

  // Released elsewhere: no click. A group that blocks nothing lets the press fall to what lies below.
  Input::FeedTouchDown(0, {75, 75});
  Frame();
  Input::FeedTouchUp(0, {300, 250});
  Frame();
  EXPECT_EQ(aboveClicks, 3);
  above->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Tap({75, 75});
  EXPECT_EQ(belowClicks, 2);
  EXPECT_EQ(aboveClicks, 3);
}

TEST_F(ControlsTest, ButtonInteractableAndAwaitableClick) {
  auto* b = Control<Button>(Rect(0, 0, 100, 100));
  int clicks = 0;
  b->onClick += [&] { ++clicks; };
  Task<void> next = b->OnClickAsync();
  EXPECT_FALSE(next.IsCompleted());
  b->setInteractable(false);
  Tap({10, 10});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(next.IsCompleted());
  b->setInteractable(true);
  auto* group = b->gameObject()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap({10, 10});
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  Tap({10, 10});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(next.IsCompletedSuccessfully());
  // A wait pending when the button goes away ends as canceled.
  Task<void> never = b->OnClickAsync();
  Object::DestroyImmediate(b->gameObject());
  EXPECT_EQ(never.Status(), TaskStatus::Canceled);
}

TEST_F(ControlsTest, ToggleAndGroup) {
  auto* groupGo = GameObject::Create("group");
  auto* group = groupGo->AddComponent<ToggleGroup>();
  auto* a = Control<Toggle>(Rect(0, 0, 50, 50));
  auto* b = Control<Toggle>(Rect(100, 0, 50, 50));
  a->SetIsOnWithoutNotify(true);
  b->SetIsOnWithoutNotify(false);
  a->setGroup(group);
  b->setGroup(group);
  std::vector<std::string> events;
  a->onValueChanged += [&](bool v) { events.push_back(std::string("a=") + (v ? "1" : "0")); };
  b->onValueChanged += [&](bool v) { events.push_back(std::string("b=") + (v ? "1" : "0")); };
  Tap({110, 10});
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  EXPECT_EQ(events, (std::vector<std::string>{"a=0", "b=1"}));
  events.clear();
  // The one that is on stays on and reports nothing.
  Tap({110, 10});
  EXPECT_TRUE(b->isOn());
  EXPECT_TRUE(events.empty());
  group->allowSwitchOff = true;
  Tap({110, 10});
  EXPECT_FALSE(b->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_EQ(events, (std::vector<std::string>{"b=0"}));

  // Without a group a click flips it, and the check mark fades with it.
  auto* c = Control<Toggle>(Rect(200, 0, 50, 50));
  auto* mark = Child(c->GetComponent<RectTransform>(), "mark")->gameObject()->AddComponent<Image>();
  mark->raycastTarget = false;
  c->graphic = mark;
  c->setIsOn(true);
  Tap({210, 10});
  EXPECT_FALSE(c->isOn());
  EXPECT_EQ(mark->tintColor().a, 0);
}

TEST_F(ControlsTest, SliderClampsAndNotifiesOnlyOnChange) {
  auto* s = Control<Slider>(Rect(0, 0, 200, 20));
  std::vector<float> seen;
  s->onValueChanged += [&](float v) { seen.push_back(v); };
  s->setMaxValue(20);
  s->setMinValue(10);  // value 0 is clamped up to 10: a change
  struct Step {
    float set;
    float expect;
  } steps[] = {{15, 15}, {15, 15}, {25, 20}, {30, 20}, {-5, 10}, {12.5f, 12.5f}};
  for (const Step& st : steps) {
    s->setValue(st.set);
    EXPECT_EQ(s->value(), st.expect);
  }
  EXPECT_EQ(seen, (std::vector<float>{10, 15, 20, 10, 12.5f}));
  seen.clear();
  s->setWholeNumbers(true);  // 12.5 rounds to the nearest, halves away from zero
  EXPECT_EQ(s->value(), 13);
  s->SetValueWithoutNotify(17.2f);
  EXPECT_EQ(s->value(), 17);
  EXPECT_EQ(seen, (std::vector<float>{13}));
  EXPECT_NEAR(s->normalizedValue(), 0.7f, 1e-5f);

  // Pressing and dragging sets the value from the pointer along the slider.
  s->setWholeNumbers(false);
  seen.clear();
  Input::FeedTouchDown(0, {50, 10});
  Frame();
  EXPECT_NEAR(s->value(), 12.5f, 1e-4f);
  Input::FeedTouchMove(0, {150, 10});
  Frame();
  EXPECT_NEAR(s->value(), 17.5f, 1e-4f);
  Input::FeedTouchMove(0, {500, 10});  // past the end: clamped
  Frame();
  EXPECT_EQ(s->value(), 20);
  Input::FeedTouchMove(0, {600, 10});  // still at the end: no event
  Frame();
  Input::FeedTouchUp(0, {600, 10});
  Frame();
  EXPECT_EQ(seen.size(), 3u);

  // The fill follows the value.
  RectTransform* fill = Child(s->GetComponent<RectTransform>(), "fill", {0, 0});
  s->fillRect = fill;
  s->setValue(15);
  EXPECT_NEAR(fill->anchorMax().x, 0.5f, 1e-5f);
}

TEST_F(ControlsTest, InputFieldTakesKeysAndEndsEdit) {
  auto* f = Control<InputField>(Rect(0, 0, 200, 30));
  RectTransform* label = Child(f->GetComponent<RectTransform>(), "text", {200, 30});
  auto* text = label->gameObject()->AddComponent<Text>();
  text->raycastTarget = false;
  f->textComponent = text;
  f->characterLimit = 5;
  std::vector<std::string> changed, ended;
  f->onValueChanged += [&](const std::string& s) { changed.push_back(s); };
  f->onEndEdit += [&](const std::string& s) { ended.push_back(s); };

  Tap({10, 10});
  ASSERT_TRUE(f->isFocused());
  Input::FeedKey(KeyCode::LeftShift, true);
  Input::FeedKey(KeyCode::H, true);
  Frame();
  Input::FeedKey(KeyCode::LeftShift, false);
  Input::FeedKey(KeyCode::H, false);
  Input::FeedKey(KeyCode::I, true);
  Frame();
  Input::FeedKey(KeyCode::I, false);
  Frame();
  EXPECT_EQ(f->text(), "Hi");
  EXPECT_EQ(text->text(), "Hi");
  f->ProcessText("12345");  // cut at the limit
  EXPECT_EQ(f->text(), "Hi123");
  Input::FeedKey(KeyCode::Backspace, true);
  Frame();
  Input::FeedKey(KeyCode::Backspace, false);
  EXPECT_EQ(f->text(), "Hi12");
  Input::FeedKey(KeyCode::Return, true);
  Frame();
  Input::FeedKey(KeyCode::Return, false);
  EXPECT_FALSE(f->isFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"Hi12"}));
  EXPECT_EQ(changed.back(), "Hi12");

  // Escape restores the text from before the edit; tapping elsewhere also ends it.
  Tap({10, 10});
  f->ProcessText("x");
  Input::FeedKey(KeyCode::Escape, true);
  Frame();
  Input::FeedKey(KeyCode::Escape, false);
  EXPECT_EQ(f->text(), "Hi12");
  EXPECT_EQ(ended.back(), "Hi12");
  Tap({10, 10});
  Tap({390, 290});
  EXPECT_FALSE(f->isFocused());
  EXPECT_EQ(ended.size(), 3u);

  f->contentType = InputField::ContentType::IntegerNumber;
  f->setText("");
  f->ProcessText("-1a2-");
  EXPECT_EQ(f->text(), "-12");
}

TEST_F(ControlsTest, DropdownPicksAnOption) {
  auto* d = Control<Dropdown>(Rect(50, 200, 100, 30));
  RectTransform* cap = Child(d->GetComponent<RectTransform>(), "caption", {100, 30});
  auto* caption = cap->gameObject()->AddComponent<Text>();
  caption->raycastTarget = false;
  d->captionText = caption;
  d->AddOptions({"Alpha", "Beta", "Gamma"});
  std::vector<int> seen;
  d->onValueChanged += [&](int v) { seen.push_back(v); };
  EXPECT_EQ(caption->text(), "Alpha");
  Tap({60, 210});
  ASSERT_TRUE(d->IsExpanded());
  // Rows hang below: row 2 spans y 110 to 140.
  Tap({60, 125});
  EXPECT_FALSE(d->IsExpanded());
  EXPECT_EQ(d->value(), 2);
  EXPECT_EQ(caption->text(), "Gamma");
  EXPECT_EQ(seen, (std::vector<int>{2}));
  // Picking the same one again, or clicking beside the list, changes nothing.
  Tap({60, 210});
  Tap({60, 125});
  Tap({60, 210});
  Tap({350, 20});
  EXPECT_FALSE(d->IsExpanded());
  EXPECT_EQ(seen.size(), 1u);
  d->setValue(99);
  EXPECT_EQ(d->value(), 2);
  d->setValue(-3);
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(seen, (std::vector<int>{2, 0}));
}

TEST_F(ControlsTest, ScrollRectDragsContentVertically) {
  // A 100 × 100 view over a 100 × 400 column of content anchored at its top.
  auto* view = Control<ScrollRect>(Rect(0, 0, 100, 100));
  view->horizontal = false;
  view->movementType = ScrollRect::MovementType::Clamped;
  view->inertia = false;
  RectTransform* content = Child(view->GetComponent<RectTransform>(), "content", {100, 400}, {0, 1});
  content->setPivot({0, 1});
  content->gameObject()->AddComponent<Image>()->raycastTarget = false;
  view->content = content;
  PlayerLoop::Step(1);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 1, 1e-4f);  // at the top
  std::vector<Vector2> seen;
  view->onValueChanged += [&](Vector2 v) { seen.push_back(v); };

  // Up by 150 px in four moves; the drag starts at the first move past the threshold (37.5 px), so the
  // content follows the remaining 112.5 px.
  Drag({50, 20}, {50, 170});
  EXPECT_NEAR(content->anchoredPosition().y, 112.5f, 1e-3f);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 1 - 112.5f / 300, 1e-4f);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back().y, 1 - 112.5f / 300, 1e-4f);
  Drag({50, 20}, {50, 300});  // beyond the end: clamped at the bottom
  EXPECT_NEAR(content->anchoredPosition().y, 300, 1e-3f);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, 1e-4f);
  view->setVerticalNormalizedPosition(0.25f);
  EXPECT_NEAR(content->anchoredPosition().y, 225, 1e-3f);

  // Inertia carries it on after release and slows down, frame by frame.
  view->inertia = true;
  view->setVerticalNormalizedPosition(1);
  Input::FeedTouchDown(0, {50, 20});
  Frame();
  for (int i = 1; i <= 3; ++i) {
    Input::FeedTouchMove(0, {50, 20.0f + 20 * i});
    Frame();
  }
  Input::FeedTouchUp(0, {50, 80});
  Frame();
  float released = content->anchoredPosition().y;
  Frame();
  float later = content->anchoredPosition().y;
  EXPECT_GT(later, released);
  EXPECT_GT(view->velocity().y, 0);
  for (int i = 0; i < 600; ++i) Frame();
  EXPECT_EQ(view->velocity().y, 0);
}

}  // namespace engine::test

namespace engine::test {

// Menu lists are made by instantiating a row template: the copy keeps its own references and lays out.
TEST_F(ControlsTest, InstantiatedRowsKeepTheirOwnWiring) {
  RectTransform* list = Child(root, "list", {200, 300}, {0, 0});
  list->setPivot({0, 0});
  auto* column = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->setChildForceExpandHeight(false);
  column->setChildControlHeight(false);
  auto* templ = Control<Button>(Rect(0, 0, 200, 50), list);
  RectTransform* label = Child(templ->GetComponent<RectTransform>(), "label", {200, 50});
  auto* text = label->gameObject()->AddComponent<Text>();
  text->setText("template");
  text->raycastTarget = false;
  templ->targetGraphic = templ->GetComponent<Graphic>();
  GameObject* copyGo = Instantiate(templ->gameObject(), list->transform());
  auto* copy = copyGo->GetComponent<Button>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->targetGraphic.get(), copyGo->GetComponent<Graphic>());
  copyGo->GetComponentInChildren<Text>()->setText("copy");
  EXPECT_EQ(text->text(), "template");
  int clicks = 0;
  copy->onClick += [&] { ++clicks; };
  PlayerLoop::Step(1);
  // Stacked from the top: template at y 250..300, copy at 200..250.
  ExpectRect(ScreenRectOf(copyGo->GetComponent<RectTransform>()), 0, 200, 200, 50);
  Tap({10, 210});
  EXPECT_EQ(clicks, 1);
}

}  // namespace engine::test

namespace engine::test {

TEST_F(ControlsTest, LinkTextOpensTheTappedLink) {
  RectTransform* r = Child(root, "links", {400, 40}, {0, 0});
  r->setPivot({0, 0});
  auto* t = r->gameObject()->AddComponent<LinkText>();
  t->setFontSize(14);
  const std::string text = "see http://a.io/x?q=1 or https://b.org:80 ok";
  t->setText(text);
  std::vector<std::string> opened;
  ASSERT_TRUE(t->AddLink(R"(http(s)?://([\w-]+\.)+[\w-]+(/[\w-./?%&=]*)?)", Color::blue,
                         [&](const std::string& url) { opened.push_back(url); }));
  {
    LogCapture log;
    EXPECT_FALSE(t->AddLink("(", Color::blue, nullptr));
    EXPECT_EQ(log.Count(LogLevel::Error, "bad pattern"), 1u);
  }
  auto links = t->FindLinks();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text, "http://a.io/x?q=1");
  EXPECT_EQ(links[1].text, "https://b.org");  // the port ends it

  // Screen x of a character: the width of the text before it (one line, upper left).
  TextGenerator g;
  auto settings = t->GetGenerationSettings({0, 0});
  auto xOf = [&](size_t byte) { return g.GetPreferredWidth(text.substr(0, byte), settings) + 2; };
  float y = 40 - 8;
  Tap({xOf(text.find("a.io")), y});
  Tap({xOf(text.find("b.org")), y});
  Tap({xOf(text.find("see")), y});
  EXPECT_EQ(opened, (std::vector<std::string>{"http://a.io/x?q=1", "https://b.org"}));
}

}  // namespace engine::test

namespace engine::test {

TEST_F(ControlsTest, ElasticScrollSpringsBack) {
  auto* view = Control<ScrollRect>(Rect(0, 0, 100, 100));
  view->horizontal = false;
  view->inertia = false;
  RectTransform* content = Child(view->GetComponent<RectTransform>(), "content", {100, 400}, {0, 1});
  content->setPivot({0, 1});
  view->content = content;
  PlayerLoop::Step(1);
  // Pulled down past the top: it follows with resistance, less than the pointer moved.
  Input::FeedTouchDown(0, {50, 90});
  Frame();
  for (int i = 1; i <= 4; ++i) {
    Input::FeedTouchMove(0, {50, 90.0f - 20 * i});
    Frame();
  }
  float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -(80 - 20));
  Input::FeedTouchUp(0, {50, 10});
  Frame();
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);
}

}  // namespace engine::test
