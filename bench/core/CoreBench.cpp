#include <benchmark/benchmark.h>

#include "engine/core/Core.h"

using namespace engine;

namespace {

struct Counter : Behaviour {
  int n = 0;
  void Update() override { ++n; }
};
struct Idle : Behaviour {};

// Cost per Update dispatch: 10,000 components with Update, among as many without.
void BM_UpdateDispatch(benchmark::State& state) {
  PlayerLoop::Reset();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject* g = GameObject::Create();
    g->AddComponent<Counter>();
    g->AddComponent<Idle>();
  }
  PlayerLoop::Step();  // Start, and learn who overrides what
  for (auto _ : state) PlayerLoop::RunFrame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_dispatch"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  PlayerLoop::Reset();
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// World position of a transform 10 levels deep with a clean cache.
void BM_WorldPositionDeepClean(benchmark::State& state) {
  PlayerLoop::Reset();
  Transform* t = nullptr;
  for (int i = 0; i < 10; ++i) {
    t = GameObject::Create("n", t)->transform();
    t->setLocalPosition(Vector3(0, 1, 0));
    t->setLocalRotation(Quaternion::Euler(0, 10, 0));
  }
  benchmark::DoNotOptimize(t->position());
  for (auto _ : state) {
    benchmark::DoNotOptimize(t->position());
    benchmark::ClobberMemory();
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_WorldPositionDeepClean);

// After a change at the root: the cost of recomputing the 10-deep chain.
void BM_WorldPositionDeepDirty(benchmark::State& state) {
  PlayerLoop::Reset();
  Transform* root = GameObject::Create("root")->transform();
  Transform* t = root;
  for (int i = 0; i < 10; ++i) t = GameObject::Create("n", t)->transform();
  float x = 0;
  for (auto _ : state) {
    root->setLocalPosition(Vector3(x += 1, 0, 0));
    benchmark::DoNotOptimize(t->position());
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_WorldPositionDeepDirty);

void BM_RefCopyAndTest(benchmark::State& state) {
  PlayerLoop::Reset();
  Ref<GameObject> r = GameObject::Create();
  for (auto _ : state) {
    Ref<GameObject> c = r;
    benchmark::DoNotOptimize(static_cast<bool>(c));
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_RefCopyAndTest);

}  // namespace

// Quiet log for the runs.
static const bool quiet = (Debug::SetConsoleEnabled(false), true);
