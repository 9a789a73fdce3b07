#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/Time.h"
#include "engine/tasks/Tasks.h"

using namespace engine;

namespace {

Task<> NextFrameLoop(const bool* stop) {
  while (!*stop) co_await NextFrame();
}

Task<> DelayLoop(const bool* stop, float seconds) {
  while (!*stop) co_await Delay(seconds);
}

Task<> DelayLoopWithToken(const bool* stop, float seconds, CancellationToken token) {
  while (!*stop) co_await Delay(seconds, token);
}

void Setup() {
  Debug::SetConsoleEnabled(false);
  Time::Reset();
  TaskScheduler::ResetForTests();
}

// Cost of one resume from a frame wait: N coroutines each waiting on NextFrame, one TaskUpdate resumes all.
void BM_ResumeFromNextFrame(benchmark::State& state) {
  Setup();
  const int n = static_cast<int>(state.range(0));
  bool stop = false;
  std::vector<Task<>> tasks;
  for (int i = 0; i < n; ++i) tasks.push_back(NextFrameLoop(&stop));
  for (auto _ : state) {
    Time::AdvanceFrame(1.0f / 60);
    RunLoopHooks(LoopHook::TaskUpdate);
  }
  state.SetItemsProcessed(state.iterations() * n);
  stop = true;
  Time::AdvanceFrame(1.0f / 60);
  RunLoopHooks(LoopHook::TaskUpdate);
}
BENCHMARK(BM_ResumeFromNextFrame)->Arg(1)->Arg(10000);

// 10,000 pending delays of 0.5–2 s; each frame advances the clock and resumes the due ones, which wait again.
void BM_AdvanceTenThousandDelays(benchmark::State& state) {
  Setup();
  const bool withTokens = state.range(0) != 0;
  bool stop = false;
  CancellationTokenSource cts;
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> seconds(0.5f, 2.0f);
  std::vector<Task<>> tasks;
  for (int i = 0; i < 10000; ++i) {
    tasks.push_back(withTokens ? DelayLoopWithToken(&stop, seconds(rng), cts.Token()) : DelayLoop(&stop, seconds(rng)));
  }
  int64_t resumed = 0;
  for (auto _ : state) {
    Time::AdvanceFrame(1.0f / 60);
    RunLoopHooks(LoopHook::TaskUpdate);
  }
  (void)resumed;
  state.counters["pending"] = static_cast<double>(TaskScheduler::PendingCount());
  stop = true;
  TaskScheduler::ResetForTests();
}
BENCHMARK(BM_AdvanceTenThousandDelays)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame with 10,000 delays pending and none due: the heap is only peeked.
void BM_IdleFrameWithTenThousandDelays(benchmark::State& state) {
  Setup();
  bool stop = false;
  std::vector<Task<>> tasks;
  for (int i = 0; i < 10000; ++i) tasks.push_back(DelayLoop(&stop, 1e6f));
  for (auto _ : state) {
    Time::AdvanceFrame(1.0f / 60);
    RunLoopHooks(LoopHook::TaskUpdate);
  }
  stop = true;
  TaskScheduler::ResetForTests();
}
BENCHMARK(BM_IdleFrameWithTenThousandDelays)->Unit(benchmark::kMicrosecond);

Task<int> Leaf(TaskCompletionSource<int>* src) { co_return co_await src->Task(); }

// Create a coroutine, await a completion source inside it, complete it: the whole task round trip.
void BM_TaskAwaitCompletionSource(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    TaskCompletionSource<int> src;
    Task<int> t = Leaf(&src);
    src.TrySetResult(1);
    benchmark::DoNotOptimize(t.GetResult());
  }
}
BENCHMARK(BM_TaskAwaitCompletionSource);

}  // namespace
