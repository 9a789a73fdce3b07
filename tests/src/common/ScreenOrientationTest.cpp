/*
 * Tests how screen rotation reaches listeners, and the helpers that choose a value or action by
 * orientation. A manager gathers the listeners below its own object at start, then compares the
 * screen's orientation with the last one it knew on each frame and calls the listeners when they
 * differ. Listeners append to one global list, so a test can compare who was called, in what order
 * and with which arguments. Since the manager notices changes only when the loop steps, the tests
 * set an orientation, step, and then read the list.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/Screen.h"
#include "src/common/OrientationValuePair.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/common/ScreenOrientationUtil.h"

using namespace quillora;

namespace {

using engine::GameObject;
using engine::PlayerLoop;
using engine::Screen;
using O = engine::ScreenOrientation;

// The defaulted comparison covers all three fields, which lets whole call lists be compared with a
// single EXPECT_EQ.
struct Call {
  std::string who;
  O current;
  O last;
  bool operator==(const Call&) const = default;
};
// Shared by all listeners so that the order between them is kept. SetUp clears it for the
// fixture's tests.
std::vector<Call> gCalls;

class RecordingListener : public engine::Behaviour, public IScreenRotaionListener {
 public:
  bool throws = false;
  void OnScreenRotated(O currentOrientation, O lastOrientation) override {
    // Recorded before the throw, so a failing listener still appears in the list.
    gCalls.push_back({name(), currentOrientation, lastOrientation});
    if (throws) throw std::runtime_error("listener failed");
  }
};

class ScreenOrientationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    // Gives every test a known starting orientation, so the "last" value of the first rotation is
    // predictable.
    Screen::setOrientation(O::Portrait);
    gCalls.clear();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Screen::Reset();
  }

  static RecordingListener* AddListener(const char* name, engine::Transform* parent) {
    return GameObject::Create(name, parent)->AddComponent<RecordingListener>();
  }
  // A watcher on "root" with listeners root, a, a/a1 (inactive a), b; "other" lies outside its hierarchy.
  ScreenOrientationManager* BuildScene(bool invokeAtStart) {
    GameObject* root = GameObject::Create("root");
    // The flag is set while the component is being added, so it is in place before the first step
    // runs the manager's start.
    auto* manager = root->AddComponentWith<ScreenOrientationManager>(
        [&](ScreenOrientationManager& m) { m.invokeAtStart = invokeAtStart; });
    root->AddComponent<RecordingListener>();
    GameObject* a = AddListener("a", root->transform())->gameObject();
    AddListener("a1", a->transform());
    // Switched off after a1 is attached, which leaves both inactive in the hierarchy. Both are
    // still expected to be called.
    a->SetActive(false);
    AddListener("b", root->transform());
    AddListener("other", nullptr);
    return manager;
  }
  // The expected order is depth first, each parent before its children, so a1 comes before b. The
  // listener "other" is left out because it is not below the root.
  static std::vector<Call> CallsFor(O current, O last) {
    std::vector<Call> out;
    for (const char* who : {"root", "a", "a1", "b"}) out.push_back({who, current, last});
    return out;
  }
};

TEST_F(ScreenOrientationManagerTest, InvokeAtStartCallsEveryListenerInHierarchyOrderThenOnlyOnChange) {
  auto* manager = BuildScene(true);
  PlayerLoop::Step();
  // No orientation was known before the start, so the first call reports AutoRotation as the
  // previous one.
  EXPECT_EQ(gCalls, CallsFor(O::Portrait, O::AutoRotation));
  EXPECT_EQ(manager->screenRotaionListeners().size(), 4u);

  gCalls.clear();
  PlayerLoop::Step(3);
  EXPECT_TRUE(gCalls.empty());

  // Listeners that appear after start are not gathered.
  AddListener("late", manager->transform());
  // The call list below still has four names, so "late" is not called although it now sits under
  // the root.
  Screen::setOrientation(O::LandscapeLeft);
  PlayerLoop::Step();
  EXPECT_EQ(gCalls, CallsFor(O::LandscapeLeft, O::Portrait));
  EXPECT_EQ(manager->lastScreenOrientation(), O::LandscapeLeft);

  // There and back between two frames is no rotation.
  gCalls.clear();
  // Only the state at the next frame counts: it is LandscapeLeft again, equal to the last one
  // reported, so nothing is dispatched.
  Screen::setOrientation(O::Portrait);
  Screen::setOrientation(O::LandscapeLeft);
  PlayerLoop::Step(2);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(ScreenOrientationManagerTest, WithoutInvokeAtStartNothingIsCalledUntilTheFirstRotation) {
  auto* manager = BuildScene(false);
  PlayerLoop::Step(2);
  EXPECT_TRUE(gCalls.empty());
  // The starting orientation is stored even though nobody was told, and the first rotation then
  // reports Portrait as the previous one.
  EXPECT_EQ(manager->lastScreenOrientation(), O::Portrait);

  Screen::setOrientation(O::LandscapeRight);
  PlayerLoop::Step();
  EXPECT_EQ(gCalls, CallsFor(O::LandscapeRight, O::Portrait));
}

TEST_F(ScreenOrientationManagerTest, ThrowingListenerIsLoggedAndDestroyedListenerIsSkipped) {
  GameObject* root = GameObject::Create("root");
  root->AddComponentWith<ScreenOrientationManager>([](ScreenOrientationManager& m) { m.invokeAtStart = false; });
  // Placed before the others, so the call to "good" proves that an exception does not stop the
  // rest of the dispatch.
  AddListener("thrower", root->transform())->throws = true;
  RecordingListener* doomed = AddListener("doomed", root->transform());
  AddListener("good", root->transform());
  // Lets the manager gather all three listeners first. Destroying one afterwards leaves it with an
  // entry whose object is gone.
  PlayerLoop::Step();

  engine::Object::DestroyImmediate(doomed->gameObject());
  engine::LogCapture log;
  Screen::setOrientation(O::LandscapeLeft);
  PlayerLoop::Step();
  const std::vector<Call> expected = {{"thrower", O::LandscapeLeft, O::Portrait},
                                      {"good", O::LandscapeLeft, O::Portrait}};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "listener failed"), 1u);

  // The rotation was taken as dispatched: the next frames stay quiet.
  PlayerLoop::Step(2);
  // The list was not cleared, so equality with the same two calls means that the throwing listener
  // was not tried again.
  EXPECT_EQ(gCalls, expected);
}

TEST(ScreenOrientationManagerLimit, SetsTheFourPermissionsInOrder) {
  Screen::Reset();
  // Exactly one permission is on in each pass, so two swapped parameters would show up in the
  // checks.
  for (int on = 0; on < 4; ++on) {
    SCOPED_TRACE(on);
    ScreenOrientationManager::LimitOrientation(on == 0, on == 1, on == 2, on == 3);
    EXPECT_EQ(Screen::autorotateToPortrait(), on == 0);
    EXPECT_EQ(Screen::autorotateToLandscapeLeft(), on == 1);
    EXPECT_EQ(Screen::autorotateToLandscapeRight(), on == 2);
    EXPECT_EQ(Screen::autorotateToPortraitUpsideDown(), on == 3);
  }
  Screen::Reset();
}

TEST(OrientationValuePairAndUtil, PickByOrientationKind) {
  struct Case {
    O orientation;
    int value;          // GetValue with default -1
    const char* which;  // action run by InvokeByOrientation
  };
  // Both portrait kinds take the first value and both landscape kinds the second. Unknown and
  // AutoRotation are neither, so they give the default and run no action.
  const Case cases[] = {
      {O::Unknown, -1, ""},       {O::Portrait, 1, "p"},       {O::PortraitUpsideDown, 1, "p"},
      {O::LandscapeLeft, 2, "l"}, {O::LandscapeRight, 2, "l"}, {O::AutoRotation, -1, ""},
  };
  const OrientationValuePair<int> pair(1, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    EXPECT_EQ(pair.GetValue(c.orientation, -1), c.value);
    EXPECT_EQ(ScreenOrientationUtil::isPortrait(c.orientation), std::string(c.which) == "p");
    EXPECT_EQ(ScreenOrientationUtil::isLandScape(c.orientation), std::string(c.which) == "l");

    // Text is appended rather than assigned, so running both actions, or one of them twice, would
    // be noticed.
    std::string ran;
    ScreenOrientationUtil::InvokeByOrientation(
        c.orientation, [&] { ran += "p"; }, [&] { ran += "l"; });
    EXPECT_EQ(ran, c.which);

    std::vector<int> got;
    ScreenOrientationUtil::InvokeByOrientation(c.orientation, pair, [&](int v) { got.push_back(v); });
    // A negative value in the table stands for no match, where the callback must not run at all,
    // not even with a default.
    EXPECT_EQ(got, c.value < 0 ? std::vector<int>{} : std::vector<int>{c.value});
  }
  // A pair built without arguments holds zeros, and a portrait orientation returns that stored 0
  // instead of the default 5. With a single argument, both sides hold the same value.
  EXPECT_EQ(OrientationValuePair<int>().GetValue(O::Portrait, 5), 0);
  EXPECT_EQ(OrientationValuePair<std::string>("both").GetValue(O::LandscapeLeft, ""), "both");
}

}  // namespace
