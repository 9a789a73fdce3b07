/*
 * Checks developer aids on a simulated UI: a scene picker bound to a dropdown, a layout element
 * that mirrors a text's preferred size, a frame rate overlay and a few small helpers. The tests
 * build their objects by hand, advance time with Frame or PlayerLoop::Step, and then read back
 * what the components computed. The scene loader and the target frame rate live outside the scene,
 * which is why the fixture puts them back after each of its tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ar/ARSession.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "src/common/ComponentRestrictionAttribute.h"
#include "src/common/UniFPSCounter.h"
#include "src/common/tumi_r/ArrayExtensions.h"
#include "src/common/vandreck/SceneObject.h"
#include "src/common/ZanthMerlis/SelectSceneManager.h"
#include "src/common/kalven/AsPreferred.h"
#include "tests/engine/ui/UITestSupport.h"

using namespace quillora;

using namespace engine;

namespace {

class DevToolsTest : public test::UITest {
 protected:
  void TearDown() override {
    // The loader is static, while the lambda installed by the picker test holds a reference to a
    // local vector, so it has to be dropped before another test could call it.
    ZanthMerlis::SelectSceneManager::SetSceneLoader(nullptr);
    Application::Reset();
    UITest::TearDown();
  }
};

TEST_F(DevToolsTest, ScenePickerOffersTheNamesAndLoadsTheShownOne) {
  RectTransform* r = Child(root, "picker", {200, 30});
  auto* dropdown = r->gameObject()->AddComponent<Dropdown>();
  auto* caption = Child(r, "caption")->gameObject()->AddComponent<Text>();
  dropdown->captionText = caption;
  auto* picker = r->gameObject()->AddComponent<ZanthMerlis::SelectSceneManager>();
  picker->scenes = {"Main", "MotionViewer", "QRTest"};
  EXPECT_TRUE(picker->AutoUpdate());
  std::vector<std::string> loaded;
  // Refusing one name plays the part of a scene that cannot be loaded; the picker turns that false
  // into the error checked at the end.
  ZanthMerlis::SelectSceneManager::SetSceneLoader([&](const std::string& n) {
    loaded.push_back(n);
    return n != "QRTest";
  });
  Frame();
  ASSERT_EQ(dropdown->options.size(), 3u);
  EXPECT_EQ(dropdown->options[1].text, "MotionViewer");
  EXPECT_EQ(caption->text(), "Main");
  dropdown->setValue(1);
  picker->startScene();
  EXPECT_EQ(loaded, std::vector<std::string>{"MotionViewer"});

  // New names replace the array but not the options.
  picker->SetScenes({"Other"});
  EXPECT_EQ(picker->scenes, std::vector<std::string>{"Other"});
  EXPECT_EQ(dropdown->options.size(), 3u);
  LogCapture log;
  // Index 2 lies outside the new one-name array, yet still means QRTest in the three old options:
  // startScene goes by the shown option, not by the array.
  dropdown->setValue(2);
  picker->startScene();
  EXPECT_EQ(log.Count(LogLevel::Error, "no scene named \"QRTest\""), 1u);
}

TEST_F(DevToolsTest, AsPreferredAsksForTheTextsPreferredSizeAndNeverFlexes) {
  RectTransform* column = Child(root, "column", {300, 300});
  auto* group = column->gameObject()->AddComponent<VerticalLayoutGroup>();
  // With forced expansion left on, the group would share out its 300 x 300 among its children, and
  // the item's rect would no longer show its preferred size.
  group->setChildForceExpandWidth(false);
  group->setChildForceExpandHeight(false);
  RectTransform* item = Child(column, "item");
  auto* text = item->gameObject()->AddComponent<Text>();
  text->setFontSize(18);
  text->setText("As preferred");
  auto* element = item->gameObject()->AddComponent<kalven::AsPreferred>();
  element->Reset();
  EXPECT_EQ(element->layoutPriority(), 2);
  Frame();
  EXPECT_EQ(element->minWidth(), text->preferredWidth());
  EXPECT_EQ(element->minHeight(), element->preferredHeight());
  EXPECT_EQ(element->flexibleWidth(), -1);
  EXPECT_NEAR(item->rect().height, text->preferredHeight(), 1e-3f);
  EXPECT_NEAR(item->rect().width, text->preferredWidth(), 1e-3f);
  // Without its text it reports nothing and the group falls back to the text's own element.
  element->text = nullptr;
  EXPECT_EQ(element->preferredWidth(), -1);
}

TEST_F(DevToolsTest, FrameRateOverlayCountsHalfSecondsAndSizesFromTheLargerSide) {
  Screen::SetSize(1080, 1920);
  GameObject::Create("AR")->AddComponent<ARSession>();
  auto* counter = GameObject::Create("UniFPSCounter")->AddComponent<UniFPSCounter>();
  EXPECT_TRUE(counter->arSession);
  EXPECT_EQ(counter->overlaySide(), 1920);
  Application::setTargetFrameRate(30);
  // The rate is taken once more than 0.5 s have gathered, and counting starts again.
  PlayerLoop::Step(29, 1.0f / 60);
  // 29 frames of 1/60 s make about 0.483 s, still short of the limit; two more make about 0.517 s,
  // and the rate then taken is 60.
  EXPECT_EQ(counter->fps(), 0);
  PlayerLoop::Step(2, 1.0f / 60);
  EXPECT_FLOAT_EQ(counter->fps(), 60.0f);
  EXPECT_FLOAT_EQ(counter->maxInterval(), 1.0f / 60);
  PlayerLoop::Step(1, 0.1f);
  // The longest interval rises with the slow frame at once, while the text below still shows the
  // 60 fps of the last completed count.
  EXPECT_FLOAT_EQ(counter->maxInterval(), 0.1f);
  const std::string text = counter->OverlayText();
  EXPECT_EQ(text.rfind(" 60fps, MaxInterval 0.100s, target 30fps, \n match FR True, FR ", 0), 0u) << text;
  auto* box = counter->GetComponentInChildren<Image>()->rectTransform();
  // The box is a tenth of the larger side wide and a thirtieth high: 1920 gives 192 x 64, and 3000
  // gives 300 x 100.
  EXPECT_EQ(box->sizeDelta(), Vector2(192, 64));
  EXPECT_EQ(counter->GetComponentInChildren<Text>()->fontSize(), 52);

  // A larger screen is picked up at the next half second.
  Screen::SetSize(3000, 1200);
  PlayerLoop::Step(40, 1.0f / 60);
  EXPECT_EQ(counter->overlaySide(), 3000);
  EXPECT_EQ(box->sizeDelta(), Vector2(300, 100));
}

// A scene change takes the scene's objects and its AR session, not the overlay: it keeps counting and finds the
// next scene's session.
TEST_F(DevToolsTest, FrameRateOverlaySurvivesASceneChange) {
  GameObject* first = GameObject::Create("AR");
  first->AddComponent<ARSession>();
  GameObject* holder = GameObject::Create("Holder");
  auto* counter = GameObject::Create("UniFPSCounter", holder->transform())->AddComponent<UniFPSCounter>();
  // Refs turn false once their object is destroyed, which a raw pointer cannot show; counter may
  // be used after the change only because kept is asserted first.
  const Ref<UniFPSCounter> kept(counter);
  const Ref<GameObject> other(first);
  PlayerLoop::Step(31, 1.0f / 60);
  ASSERT_FLOAT_EQ(counter->fps(), 60.0f);

  Scene::active().UnloadForSceneChange();
  EXPECT_FALSE(other) << "the scene's own objects go";
  ASSERT_TRUE(kept) << "the overlay, kept through its root, stays";
  EXPECT_FALSE(counter->arSession);
  GameObject::Create("Next AR")->AddComponent<ARSession>();
  // 31 frames of 1/30 s last over a second, long enough for a rate taken wholly at the new pace.
  PlayerLoop::Step(31, 1.0f / 30);
  EXPECT_FLOAT_EQ(counter->fps(), 30.0f);
  EXPECT_TRUE(counter->arSession) << "the next scene's session is found";
  EXPECT_TRUE(counter->GetComponentInChildren<Text>()->isActiveAndEnabled());
}

TEST(DevToolsHelpers, SceneNameHolderAndForEach) {
  vandreck::SceneObject scene = std::string("Main");
  const std::string& name = scene;
  EXPECT_EQ(name, "Main");
  std::vector<int> seen;
  // Unsorted input shows that elements are visited in their stored order.
  tumi_r::ArrayExtensions::ForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
  ComponentRestrictionAttribute restriction(typeid(Text), "Text source");
  EXPECT_EQ(restriction.type, std::type_index(typeid(Text)));
}

}  // namespace
