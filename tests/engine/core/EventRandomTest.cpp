/*
 * Checks that an event raise works on the handler list as it stood when the raise began, so
 * handlers may add or remove handlers mid-raise, and that an exception ends the raise. The random
 * test then draws from the seeded default source, swaps in a source with fixed bits to reach the
 * exact ends of the ranges, and finally drops it to return to the seeded sequence.
 */
#include "CoreFixture.h"

using namespace engine;

namespace {
struct Listener {
  std::vector<int> got;
  void On(int v) { got.push_back(v); }
};
int plainCalls = 0;
void Plain(int) { ++plainCalls; }
}  // namespace

TEST(EventTest, OrderRemovalAndSnapshot) {
  Event<int> ev;
  ev.Invoke(1);  // no handler: nothing happens
  std::vector<std::string> log;
  Listener l;
  // Declared before the handler because the lambda captures it by reference; += fills it only
  // after the handler has been built.
  EventToken self = 0;
  ev += [&](int v) { log.push_back("a" + std::to_string(v)); };
  self = ev += [&](int v) {
    log.push_back("b" + std::to_string(v));
    ev -= self;  // removes itself mid-raise
  };
  ev.Add(&l, &Listener::On);
  ev += Plain;
  ev.Invoke(1);
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_EQ(l.got, (std::vector<int>{1, 2}));
  EXPECT_TRUE(ev.Remove(&l, &Listener::On));
  EXPECT_FALSE(ev.Remove(&l, &Listener::On));
  ev -= Plain;
  // Plain has already counted two raises; zeroing the counter makes the check cover the raise
  // after its removal.
  plainCalls = 0;
  ev.Invoke(3);
  EXPECT_EQ(l.got.size(), 2u);
  EXPECT_EQ(plainCalls, 0);
  EXPECT_EQ(ev.count(), 1u);
}

TEST(EventTest, HandlerAddedDuringRaiseRunsNextTime) {
  Event<> ev;
  int added = 0;
  // Each raise adds one more counting handler: the first raise runs none of them, the second runs
  // the one added by the first, hence 1.
  ev += [&] { ev += [&] { ++added; }; };
  ev.Invoke();
  EXPECT_EQ(added, 0);
  ev.Invoke();
  EXPECT_EQ(added, 1);
}

TEST(EventTest, ExceptionLeavesTheRaise) {
  Event<> ev;
  int after = 0;
  ev += [] { throw std::runtime_error("x"); };
  ev += [&] { ++after; };
  EXPECT_THROW(ev.Invoke(), std::runtime_error);
  EXPECT_EQ(after, 0);
}

namespace {
// Always the same bits.
struct FixedSource : IRandomSource {
  uint32_t v;
  explicit FixedSource(uint32_t x) : v(x) {}
  uint32_t NextUInt() override { return v; }
  void Seed(uint32_t) override {}
};
}  // namespace

TEST_F(CoreTest, RandomIsSeededAndReplaceable) {
  Random::InitState(42);
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::value());
  Random::InitState(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::value(), first[i]);

  bool seen[5] = {};
  for (int i = 0; i < 2000; ++i) {
    int r = Random::Range(-2, 3);
    ASSERT_GE(r, -2);
    ASSERT_LT(r, 3);
    // Shifts -2..2 to the indices 0..4.
    seen[r + 2] = true;
    float f = Random::Range(0.5f, 1.5f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 1.5f);
  }
  for (bool s : seen) EXPECT_TRUE(s);
  // An empty or reversed integer range gives back its first argument.
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(5, 1), 5);

  Random::SetSource(std::make_shared<FixedSource>(0xFFFFFFFFu));
  EXPECT_EQ(Random::value(), 1.0f);
  EXPECT_EQ(Random::Range(2.0f, 4.0f), 4.0f);  // inclusive top
  EXPECT_EQ(Random::Range(0, 10), 9);          // exclusive top
  EXPECT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-4f);
  Random::SetSource(std::make_shared<FixedSource>(0));
  EXPECT_EQ(Random::value(), 0.0f);
  EXPECT_EQ(Random::Range(3, 10), 3);
  EXPECT_LE(Random::insideUnitSphere().magnitude(), 1.0f);
  Random::SetSource(nullptr);
  Random::InitState(42);
  EXPECT_EQ(Random::value(), first[0]);
}
