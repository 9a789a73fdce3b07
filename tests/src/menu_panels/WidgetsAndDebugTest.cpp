/*
 * Drives small menu widgets through whole frames and checks what a user would see or trigger:
 * opened addresses, label text, icon alpha and laid-out sizes. The fixture puts a recording
 * launcher into Application and adds an event system, so a tap fed to Input reaches a widget
 * during the frames that follow. The tests build their widgets under root, which the UI test base
 * provides, and run frames where a widget does its work in frame callbacks or layout. Application
 * holds global state, so the fixture resets it both before and after a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/platform/Application.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/Toggle.h"
#include "src/menu/AutoLayoutDebug.h"
#include "src/menu/AutoLayoutDebug2.h"
#include "src/menu/DebugMessage.h"
#include "src/menu/DebugMessageManager.h"
#include "src/menu/LayoutElementFromOther.h"
#include "src/menu/OpenableLinkText.h"
#include "src/menu/ShowHideMarkerOnOff.h"
#include "src/menu/SliderValueToText.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace quillora;

using namespace engine;

namespace {

// Takes the URLs the app opens; no browser starts.
class RecordingLauncher : public IUrlLauncher {
 public:
  // Reports success for any address. The order of urls is the order of the calls, so a test can
  // compare the whole list.
  bool Launch(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

class WidgetsTest : public test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Application::Reset();
    launcher = std::make_shared<RecordingLauncher>();
    // Installed after the reset, so that the reset cannot undo it.
    Application::SetUrlLauncher(launcher);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override {
    Application::Reset();
    UITest::TearDown();
  }
  // A fed tap is input for the frames that follow, so two of them run before the caller looks at
  // the result.
  static void Tap(Vector2 p) {
    Input::FeedTap(0, p);
    Frame();
    Frame();
  }
  // Kept here as well as handed to Application, so that a test can read the recorded addresses
  // after its taps.
  std::shared_ptr<RecordingLauncher> launcher;
};

TEST_F(WidgetsTest, LinkTextOpensExactlyTheTappedAddress) {
  RectTransform* r = Child(root, "links", {W, 40}, {0, 0});
  // The tap points below are measured from the left edge of the text, so the rect is pinned by its
  // lower-left corner.
  r->setPivot({0, 0});
  auto* t = r->gameObject()->AddComponent<LinkText>();
  t->setFontSize(14);
  // The first address carries a query with =, & and %, characters at which a narrower pattern
  // would cut it short.
  const std::string text = "a https://x.example.com/p/q?id=3&k=%20 b http://y.org end";
  t->setText(text);
  auto* opener = r->gameObject()->AddComponent<OpenableLinkText>();
  // Reset finds the LinkText on its own object, so the text has to be added first.
  opener->Reset();
  EXPECT_EQ(opener->text.get(), t);
  Frame();  // first enable registers the pattern
  auto links = t->FindLinks();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text, "https://x.example.com/p/q?id=3&k=%20");
  EXPECT_EQ(links[1].text, "http://y.org");

  TextGenerator g;
  auto settings = t->GetGenerationSettings({0, 0});
  // The width of the text before a byte offset, plus 2 so that the point falls inside the next
  // glyph and not on its edge. The text is ASCII, so byte offsets are also character offsets.
  auto xOf = [&](size_t byte) { return g.GetPreferredWidth(text.substr(0, byte), settings) + 2; };
  Tap({xOf(text.find("example")), 40 - 8});
  Tap({xOf(text.find(" b ")) + 4, 40 - 8});  // between the links: nothing
  // Comparing the whole list proves two things at once: the first tap opened the full address, and
  // the second added nothing.
  EXPECT_EQ(launcher->urls, (std::vector<std::string>{"https://x.example.com/p/q?id=3&k=%20"}));
}

// One text component serves all rows. The pattern registered in the single frame must therefore
// hold for each new text, with no frame between setText and FindLinks. The last row shows that an
// address in capitals is not matched.
TEST_F(WidgetsTest, WhatCountsAsAWebLink) {
  auto* t = Child(root, "t")->gameObject()->AddComponent<LinkText>();
  t->gameObject()->AddComponent<OpenableLinkText>()->Reset();
  Frame();
  struct Row {
    const char* text;
    std::vector<std::string> links;
  } rows[] = {
      {"ftp://files.example.com/a", {}},
      {"http://localhost/x", {}},                              // no dot in the host
      {"https://a.b:8080/path", {"https://a.b"}},              // the port ends it
      {"see http://a.b/c d/e", {"http://a.b/c"}},              // a blank ends the path
      {"http://a-b.c_d.e/x-y.z", {"http://a-b.c_d.e/x-y.z"}},  // hyphens and dots stand for themselves
      {"HTTP://A.B", {}},
  };
  for (const Row& r : rows) {
    t->setText(r.text);
    std::vector<std::string> got;
    for (const auto& m : t->FindLinks()) got.push_back(m.text);
    EXPECT_EQ(got, r.links) << r.text;
  }
}

TEST_F(WidgetsTest, MarkerIconDimsWithItsToggle) {
  RectTransform* r = Child(root, "icon");
  auto* image = r->gameObject()->AddComponent<RawImage>();
  image->setColor(Color(1, 1, 1, 1));
  auto* dim = r->gameObject()->AddComponent<ShowHideMarkerOnOff>();
  auto* toggle = Child(root, "toggle")->gameObject()->AddComponent<Toggle>();
  toggle->onValueChanged.Add(dim, &ShowHideMarkerOnOff::OnToggle);
  Frame();
  toggle->setIsOn(false);
  // 0.3 is the alphaInDisable the component starts with; the test does not change it until further
  // down.
  EXPECT_FLOAT_EQ(image->color().a, 0.3f);
  EXPECT_FLOAT_EQ(image->color().r, 1);
  EXPECT_FLOAT_EQ(image->color().g, 1);
  EXPECT_FLOAT_EQ(image->color().b, 1);
  toggle->setIsOn(true);
  EXPECT_FLOAT_EQ(image->color().a, 1.0f);
  // A colour with unequal channels shows that OnToggle writes the alpha alone: green is still 0.4
  // afterwards.
  image->setColor(Color(0.2f, 0.4f, 0.6f, 1));
  dim->alphaInDisable = 0;
  // Called directly while the toggle itself is still on, so the result depends on the argument and
  // not on the toggle's state.
  dim->OnToggle(false);
  EXPECT_FLOAT_EQ(image->color().a, 0);
  EXPECT_FLOAT_EQ(image->color().g, 0.4f);
}

TEST_F(WidgetsTest, SliderValueShowsAsFormattedText) {
  auto* label = Child(root, "label")->gameObject()->AddComponent<Text>();
  label->setText("before");
  auto* shown = label->gameObject()->AddComponent<SliderValueToText>();
  shown->text = label;
  shown->scale = 100;
  auto* slider = Child(root, "slider")->gameObject()->AddComponent<Slider>();
  slider->onValueChanged.Add(shown, &SliderValueToText::SetValue);
  slider->setValue(0.5f);
  // 0.5 × 100 = 50, and the format the component starts with gives two decimals.
  EXPECT_EQ(label->text(), "50.00");
  shown->prefix = "IPD ";
  shown->suffix = " mm";
  shown->scale = 1000;
  shown->format = "F1";
  slider->setValue(0.0645f);
  // 0.0645 × 1000 = 64.5, which F1 prints with one decimal between the prefix and the suffix.
  EXPECT_EQ(label->text(), "IPD 64.5 mm");

  // The rows fix the finer points of the formats: F without a digit count gives two decimals, N
  // groups thousands, and the exponent has at least three digits, in the case of the format
  // letter. With n0 the tie -1234.5 becomes -1,234, so it is not rounded away from zero.
  struct Row {
    double v;
    const char* format;
    const char* text;
  } rows[] = {{1.005, "f0", "1"},
              {-2.5, "F3", "-2.500"},
              {1234567.891, "N2", "1,234,567.89"},
              {-1234.5, "n0", "-1,234"},
              {12345.678, "E2", "1.23E+004"},
              {0.00012, "e3", "1.200e-004"},
              {0.25, "G", "0.25"},
              {2, "F", "2.00"}};
  // A rejected format yields an empty optional. It turns into "?", which equals no expected text,
  // so the row fails instead of throwing.
  for (const Row& r : rows) EXPECT_EQ(SliderValueToText::FormatNumber(r.v, r.format).value_or("?"), r.text) << r.format;

  // An unknown format leaves the label as it was, with an error, and the slider goes on.
  shown->format = "zz";
  // The capture starts just before the change, so the count of one belongs to this single failure.
  LogCapture log;
  slider->setValue(0.1f);
  EXPECT_EQ(label->text(), "IPD 64.5 mm");
  EXPECT_EQ(log.Count(LogLevel::Error, "number format"), 1u);
  EXPECT_FLOAT_EQ(slider->value(), 0.1f);
}

TEST_F(WidgetsTest, LayoutGroupSizesABorrowingElementLikeTheText) {
  auto* source = Child(root, "source", {300, 50})->gameObject()->AddComponent<Text>();
  source->setFontSize(20);
  source->setText("Borrowed size");
  RectTransform* row = Child(root, "row", {400, 200});
  auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
  // With forced expansion on, the item could be stretched into the spare space of the 400×200 row,
  // and its size would no longer show what the element reports.
  group->setChildForceExpandWidth(false);
  group->setChildForceExpandHeight(false);
  RectTransform* item = Child(row, "item", {10, 10});
  auto* borrow = item->gameObject()->AddComponent<LayoutElementFromOther>();
  borrow->layoutElement = source;
  borrow->priority = 3;
  EXPECT_EQ(borrow->layoutPriority(), 3);
  Frame();
  EXPECT_GT(source->preferredWidth(), 0);
  // The item began at 10×10, so a match means the group took the borrowed size.
  EXPECT_NEAR(item->rect().width, source->preferredWidth(), 1e-3f);
  EXPECT_NEAR(item->rect().height, source->preferredHeight(), 1e-3f);
  // Without a text it reports nothing, and the pass goes on.
  borrow->layoutElement = nullptr;
  // Marked by hand, so that the next frame lays the row out again now that the source is gone.
  LayoutRebuilder::MarkLayoutForRebuild(row);
  Frame();
  // -1 stands for "no value" here, and the group then gives the item no width.
  EXPECT_EQ(borrow->preferredWidth(), -1);
  EXPECT_NEAR(item->rect().width, 0, 1e-3f);
}

TEST_F(WidgetsTest, DebugLineHidesAtStartAndShowsTheDensity) {
  RectTransform* line = Child(root, "DebugLine");
  auto* text = line->gameObject()->AddComponent<Text>();
  line->gameObject()->AddComponentWith<DebugMessageManager>([&](DebugMessageManager& m) { m.debugTextField = text; });
  auto* message = line->gameObject()->AddComponent<DebugMessage>();
  Frame();
  EXPECT_FALSE(line->gameObject()->activeSelf());
  // A density of 0 is shown as "0", a whole number without decimals, and 401.5 keeps its one. All
  // three are exact as floats, so the == comparisons below hold. The line hid itself in the first
  // frame and has to be activated before it can show anything.
  for (float dpi : {0.0f, 326.0f, 401.5f}) {
    Screen::SetDpi(dpi);
    line->gameObject()->SetActive(true);
    Frame();
    EXPECT_EQ(message->manager->text(), dpi == 0 ? "0" : dpi == 326 ? "326" : "401.5");
  }
}

// Sets the probe's callback in its Update and, from LateUpdate, runs one more horizontal pass in that frame.
class ProbeDriver : public Behaviour {
 public:
  Ref<AutoLayoutDebug> probe;
  bool setNow = false;
  int* runs = nullptr;
  void Update() override {
    // The lambda copies the pointer to the counter, so it does not reach back into the driver when
    // layout calls it.
    if (setNow) probe->setAction([r = runs] { ++*r; });
    // Runs in each frame, also when no callback is set. Without it a frame might have no layout
    // pass, and an unchanged count would prove nothing.
    LayoutRebuilder::MarkLayoutForRebuild(probe->GetComponent<RectTransform>());
  }
  void LateUpdate() override {
    if (setNow) LayoutRebuilder::ForceRebuildLayoutImmediate(probe->GetComponent<RectTransform>());
    // Cleared here and not in Update, because both methods must see the flag in the same frame.
    setNow = false;
  }
};

TEST_F(WidgetsTest, LayoutProbeCallbackLivesForTheFrameItWasSetIn) {
  RectTransform* r = Child(root, "probe", {200, 40});
  auto* text = r->gameObject()->AddComponent<Text>();
  text->setText("probe text");
  auto* probe = r->gameObject()->AddComponent<AutoLayoutDebug>();
  probe->Reset();
  EXPECT_FALSE(probe->action());
  // After Reset the probe passes on the sizes of the text beside it, and reports -1 where the text
  // has no say.
  EXPECT_EQ(probe->preferredWidth(), text->preferredWidth());
  EXPECT_EQ(probe->preferredHeight(), text->preferredHeight());
  EXPECT_EQ(probe->flexibleWidth(), -1);
  EXPECT_EQ(AutoLayoutDebug::DebugReturn(7, "tag", true), 7);
  int runs = 0;
  auto* driver = GameObject::Create("driver")->AddComponent<ProbeDriver>();
  driver->probe = probe;
  driver->runs = &runs;
  Frame();
  EXPECT_EQ(runs, 0);
  driver->setNow = true;
  Frame();
  EXPECT_EQ(runs, 2);  // the forced pass and the frame's own pass
  EXPECT_FALSE(probe->action());
  Frame();
  // The driver marked the layout in this frame too, so a count still at 2 means that the callback
  // was gone.
  EXPECT_EQ(runs, 2);
  // The second probe is inert.
  auto* other = r->gameObject()->AddComponent<AutoLayoutDebug2>();
  other->id = "second";
  Frame();
  EXPECT_EQ(runs, 2);
}

}  // namespace
