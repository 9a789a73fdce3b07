/*
 * Tests the helper library's state change notifier and its helpers that work on scene objects or
 * random numbers. The notifier tests need no scene and check the order of storing and raising. The
 * scene tests share a fixture that resets the player loop before and after, so objects from one
 * test cannot turn up in another's searches. A small counting component shows when it was
 * awakened, how often it was initialised and which objects a search finds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "src/common/ZanthMerlis/EngineObjectExtensions.h"
#include "src/common/ZanthMerlis/RandomEx.h"
#include "src/common/ZanthMerlis/StateChangeInvoker.h"
#include "src/common/ZanthMerlis/ZanthUtils.h"

namespace {

using namespace ZanthMerlis;
using engine::GameObject;
using engine::PlayerLoop;
using engine::Quaternion;
using engine::Vector3;

// The new state has to be stored before the event is raised. If it were stored afterwards, the
// subscriber's own report of the same value would look like a change and recurse without end.
TEST(StateChangeInvoker, RaisesOnlyOnChangeWithTheNewStateStoredFirst) {
  StateChangeInvoker<bool> invoker(false);
  std::vector<bool> seen;
  invoker.OnStateChanged() += [&](bool v) {
    seen.push_back(v);
    EXPECT_EQ(invoker.lastState(), v);
    invoker.TryInvoke(v);  // re-entrant report of the same value: no second event
  };
  invoker.TryInvoke(false);
  // Starting from false, the reports false, true, true, false hold two changes, so the events are
  // true and then false.
  for (bool v : {true, true, false}) invoker.TryInvoke(v);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// A throwing subscriber does not roll the state back. Repeating the same report is therefore no
// change and raises nothing, which is why the count stays at 1.
TEST(StateChangeInvoker, SubscriberExceptionReachesTheCallerAfterTheStateChanged) {
  enum class Display { CannotDisplay, CanDisplay, Displaying };
  StateChangeInvoker<Display> invoker(Display::CannotDisplay);
  invoker.TryInvoke(Display::CanDisplay);  // no subscriber: nothing to raise, state still moves
  EXPECT_EQ(invoker.lastState(), Display::CanDisplay);
  int raised = 0;
  invoker.OnStateChanged() += [&raised](Display) {
    ++raised;
    throw std::runtime_error("subscriber");
  };
  EXPECT_THROW(invoker.TryInvoke(Display::Displaying), std::runtime_error);
  EXPECT_EQ(invoker.lastState(), Display::Displaying);
  EXPECT_NO_THROW(invoker.TryInvoke(Display::Displaying));
  EXPECT_EQ(raised, 1);
}

class Counted : public engine::Behaviour {
 public:
  void Awake() override { awakened = true; }
  bool awakened = false;
  // Raised by the tests' init callback and never by the component itself, so it counts how often a
  // helper ran that callback.
  int initialised = 0;
};

class SceneHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerLoop::Reset(); }
  void TearDown() override { PlayerLoop::Reset(); }
};

TEST_F(SceneHelperTest, GetOrAddComponentAddsOnceAndInitialisesOnlyTheNewOne) {
  GameObject* go = GameObject::Create("avatar");
  const std::function<void(Counted*)> init = [](Counted* c) {
    EXPECT_TRUE(c->awakened);  // after AddComponent, as a freshly added component is
    ++c->initialised;
  };

  Counted* first = EngineObjectExtensions::GetOrAddComponent<Counted>(go, init);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->initialised, 1);
  EXPECT_EQ(EngineObjectExtensions::GetOrAddComponent<Counted>(go, init), first);
  EXPECT_EQ(EngineObjectExtensions::GetOrAddComponent<Counted>(go), first);
  // These forms return whether a component was added, so false means that one was already there.
  // The form with an output argument still fills it with the existing component.
  EXPECT_FALSE(EngineObjectExtensions::AddComponentIfNotExist<Counted>(go, init));
  EXPECT_FALSE(EngineObjectExtensions::AddComponentIfNotExist<Counted>(go));
  Counted* out = nullptr;
  EXPECT_FALSE(EngineObjectExtensions::GetOrAddComponent<Counted>(go, out));
  EXPECT_EQ(out, first);
  EXPECT_EQ(first->initialised, 1);
  EXPECT_EQ(go->GetComponents<Counted>().size(), 1u);

  // A destroyed component is absent.
  engine::Object::DestroyImmediate(first);
  EXPECT_TRUE(EngineObjectExtensions::AddComponentIfNotExist<Counted>(go, init));
  EXPECT_EQ(go->GetComponents<Counted>().size(), 1u);
  // A count of 1 on the replacement shows that it is a new object whose callback ran once.
  EXPECT_EQ(go->GetComponent<Counted>()->initialised, 1);
  GameObject* other = GameObject::Create("other");
  EXPECT_TRUE(EngineObjectExtensions::GetOrAddComponent<Counted>(other, out));
  EXPECT_EQ(out, other->GetComponent<Counted>());
  // This call was given no callback, so the new component stays uninitialised.
  EXPECT_EQ(out->initialised, 0);
}

TEST_F(SceneHelperTest, LookAtOnlyHorizontalYawsAboutWorldUp) {
  struct Case {
    Vector3 point;
    float yaw;  // expected world yaw in degrees
  };
  // The yaw is the angle of the point's x and z from the forward axis, with the height ignored:
  // (1, 0, -1) gives atan2(1, -1), or 135 degrees, and (0, 5, 3) gives 0.
  const Case cases[] = {
      {{1, 0, 0}, 90}, {{0, 5, 3}, 0}, {{-2, -1, 0}, -90}, {{1, 0, -1}, 135}, {{0, 0, -1}, 180},
  };
  GameObject* go = GameObject::Create("pointer");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaw);
    go->transform()->setRotation(Quaternion::Euler(30, 10, 20));  // pitch and roll are dropped
    EngineObjectExtensions::LookAtOnlyHorizontal(go->transform(), c.point);
    const Vector3 f = go->transform()->forward();
    // At yaw 0 forward is positive z, so x follows the sine and z the cosine: 90 degrees gives (1,
    // 0, 0).
    const float rad = c.yaw * 3.14159265f / 180.0f;
    EXPECT_NEAR(f.x, std::sin(rad), 1e-4f);
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    EXPECT_NEAR(f.z, std::cos(rad), 1e-4f);
    // An upright up vector rules out leftover roll, which the forward vector alone would not show.
    EXPECT_NEAR(go->transform()->up().y, 1.0f, 1e-4f);
  }

  // Straight above or below: unchanged.
  go->transform()->setPosition({2, 0, 3});
  const Quaternion before = Quaternion::Euler(30, 10, 20);
  for (const Vector3& p : {Vector3{2, 4, 3}, Vector3{2, -4, 3}}) {
    go->transform()->setRotation(before);
    EngineObjectExtensions::LookAtOnlyHorizontal(go->transform(), p);
    // Compared by angle because a quaternion and its negative stand for the same rotation, though
    // their components differ.
    EXPECT_NEAR(Quaternion::Angle(go->transform()->rotation(), before), 0.0f, 1e-3f);
  }
}

TEST_F(SceneHelperTest, SampleDrawsEveryElementUniformlyAndFailsWhenEmpty) {
  engine::Random::InitState(1234);
  // A list has no random access, so the helper must also work with containers that can only be
  // walked.
  const std::list<int> samples = {0, 1, 2, 3};
  std::array<int, 4> hits{};
  // With 4000 draws over four values, 1000 hits each are expected. The spread is about 27, so
  // limits 150 away hold for a fair draw, while leaving out an end element would fail. The fixed
  // seed makes the result repeatable.
  for (int i = 0; i < 4000; ++i) ++hits[static_cast<size_t>(RandomEx::Sample(samples))];
  for (int h : hits) {
    EXPECT_GT(h, 850);
    EXPECT_LT(h, 1150);
  }
  EXPECT_EQ(RandomEx::Sample(std::vector<std::string>{"only"}), "only");
  EXPECT_THROW(RandomEx::Sample(std::vector<int>{}), std::out_of_range);
}

// Near misses in case and trailing space must not match, and neither must an object with the right
// name but without the component.
TEST_F(SceneHelperTest, FindObjectsOfTypeByNameMatchesExactNamesWhenWalked) {
  GameObject* a1 = GameObject::Create("Target");
  a1->AddComponent<Counted>();
  GameObject* hidden = GameObject::Create("Target");
  hidden->AddComponent<Counted>();
  hidden->SetActive(false);
  GameObject::Create("target")->AddComponent<Counted>();
  GameObject::Create("Target ")->AddComponent<Counted>();
  GameObject* renamed = GameObject::Create("Other");
  renamed->AddComponent<Counted>();
  GameObject::Create("Target");  // no Counted

  auto count = [](const auto& seq) {
    size_t n = 0;
    for (Counted* c : seq) {
      EXPECT_EQ(c->name(), "Target");
      ++n;
    }
    return n;
  };
  // Without inactive objects only the first one counts, because the second is switched off.
  EXPECT_EQ(count(ZanthUtils::FindObjectsOfTypeByName<Counted>("Target", false)), 1u);

  // Nothing is walked yet. The rename and the destruction below happen between this call and the
  // count, so the result shows which checks are made late.
  auto all = ZanthUtils::FindObjectsOfTypeByName<Counted>("Target", true);
  // The name test runs when walked; objects destroyed meanwhile are passed over.
  renamed->setName("Target");
  engine::Object::DestroyImmediate(a1);
  // The destroyed object drops out and the renamed one now matches. Together with the inactive
  // one, that makes 2.
  EXPECT_EQ(count(all), 2u);
}

}  // namespace
