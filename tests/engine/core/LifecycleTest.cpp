/*
 * Steps the player loop by hand and compares the exact sequence of hook calls with a written list.
 * Recorder and the small behaviours below append to the shared static journal, and a test clears
 * it between steps so that the next comparison covers just the calls made since. Awake and
 * OnEnable are journalled while a component is being added, so a test interested in frames clears
 * after its setup. The fixture resets the loop around each test, which lets frame counts and
 * component counts start from zero.
 */
#include "CoreFixture.h"

using namespace engine;
using Journal = std::vector<std::string>;

// The fixture header just declares this static member, so one source file linked into the test
// program has to define it.
std::vector<std::string> CoreTest::journal;

TEST_F(CoreTest, HooksRunInLifecycleOrder) {
  GameObject* g = GameObject::Create("g");
  Recorder* r = g->AddComponent<Recorder>("a");
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));  // inside AddComponent
  journal.clear();
  PlayerLoop::Step(2);
  EXPECT_EQ(journal, (Journal{"a.Start", "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate"}));
  journal.clear();
  r->setEnabled(false);
  // This step runs with the component disabled and leaves no entry: the expected list goes
  // straight from a.OnDisable to a.OnEnable.
  PlayerLoop::Step();
  r->setEnabled(true);
  PlayerLoop::Step();
  EXPECT_EQ(journal, (Journal{"a.OnDisable", "a.OnEnable", "a.Update", "a.LateUpdate"}));  // Start only once
  journal.clear();
  PlayerLoop::Quit();
  // The second Quit adds nothing, as the expected list holds a single a.Quit.
  PlayerLoop::Quit();
  DestroyImmediate(g);
  EXPECT_EQ(journal, (Journal{"a.Quit", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(CoreTest, InactiveObjectsWakeWhenActivated) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", parent->transform());
  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  auto* r = child->AddComponent<Recorder>("c");
  // The callback disables the component as part of adding it, so activating the parent later gives
  // d an Awake without OnEnable, and the following step gives it no Start.
  auto* disabled = child->AddComponentWith<Recorder>([](Recorder& x) { x.setEnabled(false); }, "d");
  PlayerLoop::Step();
  EXPECT_TRUE(journal.empty());
  parent->SetActive(true);
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable", "d.Awake"}));  // a disabled one wakes but is not enabled
  journal.clear();
  PlayerLoop::Step();
  EXPECT_EQ(journal, (Journal{"c.Start", "c.Update", "c.LateUpdate"}));
  journal.clear();
  parent->SetActive(false);
  // Component d was not enabled when its parent went inactive, so it gets no OnDisable.
  EXPECT_EQ(journal, (Journal{"c.OnDisable"}));
  EXPECT_FALSE(r->isActiveAndEnabled());
  EXPECT_FALSE(disabled->isStarted());
  // Re-parenting under an inactive object deactivates too.
  GameObject* other = GameObject::Create("o");
  auto* ro = other->AddComponent<Recorder>("o");
  journal.clear();
  other->transform()->SetParent(parent->transform());
  EXPECT_EQ(journal, (Journal{"o.OnDisable"}));
  EXPECT_FALSE(ro->isActiveAndEnabled());
}

namespace {
// N becomes the type's ExecutionOrder. Update writes the bare tag and Start adds a suffix, so
// "early" and "early.Start" are different entries in the journal.
template <int N>
struct Ordered : Behaviour {
  static constexpr int ExecutionOrder = N;
  std::string tag;
  explicit Ordered(std::string t) : tag(std::move(t)) {}
  void Start() override { CoreTest::journal.push_back(tag + ".Start"); }
  void Update() override { CoreTest::journal.push_back(tag); }
};
}  // namespace

TEST_F(CoreTest, ExecutionOrderThenCreationOrder) {
  GameObject* g = GameObject::Create();
  g->AddComponent<Ordered<5>>("late");
  g->AddComponent<Ordered<0>>("zero1");
  GameObject::Create()->AddComponent<Ordered<-10>>("early");
  g->AddComponent<Ordered<0>>("zero2");
  // Order values decide first: -10, then 0, then 5. The tie at 0 falls back to creation order, so
  // zero1 precedes zero2. The order holds across objects, as early sits on a second GameObject.
  // The four Starts run before the first Update.
  PlayerLoop::Step();
  EXPECT_EQ(journal,
            (Journal{"early.Start", "zero1.Start", "zero2.Start", "late.Start", "early", "zero1", "zero2", "late"}));
}

namespace {
struct Plain : Behaviour {
  int awoken = 0;
  void Awake() override { ++awoken; }
};
struct Ticker : Behaviour {
  int n = 0;
  void Update() override { ++n; }
};
}  // namespace

TEST_F(CoreTest, LoopDispatchesOnlyToOverriders) {
  for (int i = 0; i < 50; ++i) GameObject::Create()->AddComponent<Plain>();
  auto* t = GameObject::Create()->AddComponent<Ticker>();
  PlayerLoop::Step(3);
  EXPECT_EQ(t->n, 3);
  // Of the 51 components, just the Ticker overrides Update, so the count is 1. None overrides
  // LateUpdate, hence 0.
  EXPECT_EQ(PlayerLoop::updateCount(), 1u);
  EXPECT_EQ(PlayerLoop::lateUpdateCount(), 0u);
  // What the loop learnt holds for later instances of the type.
  GameObject::Create()->AddComponent<Plain>();
  PlayerLoop::Step();
  EXPECT_EQ(PlayerLoop::updateCount(), 1u);
}

namespace {
struct Spawner : Behaviour {
  bool spawned = false;
  void Update() override {
    CoreTest::journal.push_back("spawner");
    // Without this flag another Recorder would be added on each frame and the second frame's
    // journal would differ.
    if (!spawned) {
      spawned = true;
      gameObject()->AddComponent<Recorder>("new");
    }
  }
};
}  // namespace

TEST_F(CoreTest, ComponentAddedDuringUpdateStartsNextFrame) {
  GameObject::Create()->AddComponent<Spawner>();
  PlayerLoop::Step();
  EXPECT_EQ(journal, (Journal{"spawner", "new.Awake", "new.OnEnable"}));
  journal.clear();
  PlayerLoop::Step();
  EXPECT_EQ(journal, (Journal{"new.Start", "spawner", "new.Update", "new.LateUpdate"}));
}

TEST_F(CoreTest, FramePhasesRunInOrder) {
  const std::pair<LoopHook, const char*> points[] = {
      {LoopHook::ARUpdate, "AR"},     {LoopHook::TaskUpdate, "Tasks"}, {LoopHook::Animation, "Anim"},
      {LoopHook::LookAtIK, "LookAt"}, {LoopHook::FullBodyIK, "FBIK"},  {LoopHook::Layout, "Layout"},
      {LoopHook::Render, "Render"},   {LoopHook::EndOfFrame, "EOF"},
  };
  std::vector<LoopHookId> ids;
  for (auto& [point, name] : points) {
    std::string n = name;
    ids.push_back(AddLoopHook(point, 0, [n] { journal.push_back(n); }));
  }
  // Registered last but with order -1, so it runs before the AR hook of order 0. It reads frame 1,
  // which shows that the clock advances before the first phase.
  ids.push_back(
      AddLoopHook(LoopHook::ARUpdate, -1, [] { journal.push_back("time=" + std::to_string(Time::frameCount())); }));
  GameObject* g = GameObject::Create();
  g->AddComponent<Recorder>("c");
  // Destroy is deferred: the component still gets Start, Update and LateUpdate in the coming
  // frame, and goes after the EndOfFrame hook.
  Destroy(g);
  journal.clear();
  PlayerLoop::Step();
  for (LoopHookId id : ids) RemoveLoopHook(id);
  EXPECT_EQ(journal, (Journal{"time=1", "AR", "c.Start", "c.Update", "Tasks", "Anim", "c.LateUpdate", "LookAt", "FBIK",
                              "Layout", "Render", "EOF", "c.OnDisable", "c.OnDestroy"}));
}

namespace {
struct Thrower : Behaviour {
  void Update() override { throw std::runtime_error("boom in update"); }
};
}  // namespace

TEST_F(CoreTest, ExceptionInHookIsLoggedAndLoopGoesOn) {
  LogCapture log;
  // The thrower is created before the Ticker, so the Ticker's count of 2 shows that the rest of
  // the list still runs after a throw. Two logged errors show that the thrower stays in the loop.
  GameObject::Create()->AddComponent<Thrower>();
  auto* t = GameObject::Create()->AddComponent<Ticker>();
  PlayerLoop::Step(2);
  EXPECT_EQ(t->n, 2);
  EXPECT_EQ(log.Count(LogLevel::Error, "boom in update"), 2u);
}

TEST_F(CoreTest, FrameSteppingUsesFixedDelta) {
  PlayerLoop::Step(30, 0.5f);
  EXPECT_EQ(Time::frameCount(), 30);
  EXPECT_FLOAT_EQ(Time::time(), 15.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
}

TEST_F(CoreTest, ResetClearsSceneTimeAndRunsListeners) {
  GameObject::Create()->AddComponent<Recorder>("x");
  PlayerLoop::Step(3);
  int calls = 0;
  int id = PlayerLoop::AddResetListener([&] { ++calls; });
  journal.clear();
  PlayerLoop::Reset();
  // The listener captures the local calls by reference, so it must be gone before the fixture's
  // TearDown resets again. The next Reset also proves the removal, as calls stays at 1.
  PlayerLoop::RemoveResetListener(id);
  PlayerLoop::Reset();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(journal, (Journal{"x.OnDisable", "x.OnDestroy"}));
  EXPECT_EQ(Scene::active().objectCount(), 0u);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(PlayerLoop::updateCount(), 0u);
}

namespace {
// On its first Update, disables one component and destroys another that have not run yet this frame.
struct Saboteur : Behaviour {
  static constexpr int ExecutionOrder = -1;
  Ref<Behaviour> toDisable;
  Ref<Component> toKill;
  void Update() override {
    if (toDisable) toDisable->setEnabled(false);
    if (toKill) DestroyImmediate(toKill.get());
    // Clearing the reference makes the sabotage happen once. Otherwise a would be disabled again
    // on the second frame, after the test has re-enabled it.
    toDisable = nullptr;
    toKill = nullptr;
  }
};
}  // namespace

TEST_F(CoreTest, ListChangesDuringUpdateTakeEffectAtOnce) {
  GameObject* g = GameObject::Create();
  auto* s = g->AddComponent<Saboteur>();
  auto* a = g->AddComponent<Recorder>("a");
  g->AddComponent<Recorder>("b");
  auto* c = g->AddComponent<Recorder>("c");
  s->toDisable = a;
  s->toKill = c;
  journal.clear();
  PlayerLoop::Step();
  EXPECT_EQ(journal, (Journal{"a.Start", "b.Start", "c.Start", "a.OnDisable", "c.OnDisable", "c.OnDestroy", "b.Update",
                              "b.LateUpdate"}));
  journal.clear();
  a->setEnabled(true);
  PlayerLoop::Step();
  // Re-enabled, a gets no second Start and still runs ahead of b.
  EXPECT_EQ(journal, (Journal{"a.OnEnable", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}
