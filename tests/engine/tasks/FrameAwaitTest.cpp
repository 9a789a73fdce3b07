/*
 * Pins down when each awaitable resumes its coroutine: in which frame, at which point of it, on
 * which clock, and how cancellation or a reset ends the wait. Small coroutines await one thing and
 * then append to a log or variable owned by the test. The test moves time with Frame and Frames,
 * with Time::AdvanceFrame and RunLoopHooks by hand, or with PlayerLoop::Step, and compares what
 * was recorded. Coroutines start inside the call that creates them, so a wait is already
 * registered when that call returns.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "tests/engine/tasks/TaskTestFixture.h"

using namespace engine;

namespace {

using FrameAwaitTest = TaskTest;

// Holds the frame beside the tag, so comparing two logs checks both the order of the resumptions
// and the frame of each.
struct Event {
  int frame;
  std::string tag;
  bool operator==(const Event&) const = default;
};

// GoogleTest prints the elements through this when two logs differ.
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.frame << ":" << e.tag; }

// Awaits `a`, then records the frame it resumed in.
template <class A>
Task<> Mark(std::vector<Event>* log, std::string tag, A a) {
  // Parameters taken by value live in the coroutine frame, so the awaitable and the tag outlast
  // the caller's temporaries. The log is a bare pointer, so the vector must outlive the wait.
  co_await std::move(a);
  log->push_back({Time::frameCount(), std::move(tag)});
}

// From the second pass on, the new Yield is registered while the previous one is being resumed,
// which is the case the test below needs.
Task<> YieldLoop(std::vector<Event>* log, int times) {
  for (int i = 0; i < times; ++i) {
    co_await Yield();
    log->push_back({Time::frameCount(), "yield"});
  }
}

// Writes after the await only, so a caller that presets -1 can tell a wait that is still pending.
Task<> AwaitDelay(int* resumedFrame, double seconds, bool unscaled) {
  co_await Delay(seconds, unscaled);
  *resumedFrame = Time::frameCount();
}

}  // namespace

TEST_F(FrameAwaitTest, ResumptionPointsRunInTheirOrderWithinAFrame) {
  std::vector<Event> log;
  bool flag = true;
  Time::AdvanceFrame(0.1f);  // frame 1, in its Update phase
  PostToMainThread([&] { log.push_back({Time::frameCount(), "posted"}); });
  std::vector<Task<>> tasks;
  // The waits are started in a different order from the expected one, so the log shows the order
  // of the resumption points and not of registration.
  tasks.push_back(Mark(&log, "endOfFrame", WaitForEndOfFrame()));
  tasks.push_back(Mark(&log, "waitUntil", WaitUntil([&] { return flag; })));
  tasks.push_back(Mark(&log, "delay", Delay(0.05)));
  tasks.push_back(Mark(&log, "nextFrame", NextFrame()));
  tasks.push_back(Mark(&log, "delayFrame2", DelayFrame(2)));
  tasks.push_back(Mark(&log, "yield", Yield()));
  tasks.push_back(Mark(&log, "nextEndOfFrame", NextFrame(LoopHook::EndOfFrame)));
  // Finishes frame 1 by hand. NextFrame(EndOfFrame) must let this EndOfFrame run pass, since it
  // was registered in the same frame; it appears under frame 2.
  RunLoopHooks(LoopHook::TaskUpdate);
  RunLoopHooks(LoopHook::EndOfFrame);
  Frames(2);

  // DelayFrame(2) counts from the frame it was started in: 1 + 2 gives frame 3.
  std::vector<Event> expected = {
      {1, "posted"},    {1, "yield"}, {1, "waitUntil"},      {1, "endOfFrame"},
      {2, "nextFrame"}, {2, "delay"}, {2, "nextEndOfFrame"}, {3, "delayFrame2"},
  };
  EXPECT_EQ(log, expected);
  for (auto& t : tasks) EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST_F(FrameAwaitTest, AWaitRegisteredWhileItsPointRunsWaitsForTheNextRun) {
  std::vector<Event> log;
  Task<> t = YieldLoop(&log, 3);
  Frames(3);
  // If a point also served the waits added during its run, all three entries would carry frame 1.
  EXPECT_EQ(log, (std::vector<Event>{{1, "yield"}, {2, "yield"}, {3, "yield"}}));
  EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST_F(FrameAwaitTest, DelayFollowsTheScaledOrUnscaledClock) {
  struct Case {
    float timeScale;
    bool ignoreTimeScale;
    double seconds;
    int expectedFrame;  // -1: still waiting after 20 frames
  };
  // Frames last 0.1 s unscaled. At scale 0.5 each adds 0.05 s, so 0.3 s takes 6 frames; at scale 2
  // each adds 0.2 s, so the second frame passes it. At scale 0 the scaled clock stands still and
  // only the unscaled delay ends. Zero and negative delays still wait for the first frame.
  const Case cases[] = {
      {1.0f, false, 0.3, 3},  {0.5f, false, 0.3, 6}, {0.5f, true, 0.3, 3},  {2.0f, false, 0.3, 2},
      {0.0f, false, 0.2, -1}, {0.0f, true, 0.2, 2},  {1.0f, false, 0.0, 1}, {1.0f, false, -1.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " unscaled " << c.ignoreTimeScale << " s "
                                    << c.seconds);
    // Frame numbers are compared as absolute values, so each case has to start from a fresh clock.
    Time::Reset();
    Time::setTimeScale(c.timeScale);
    int resumed = -1;
    Task<> t = AwaitDelay(&resumed, c.seconds, c.ignoreTimeScale);
    for (int i = 0; i < 20 && resumed < 0; ++i) Frame(0.1f);
    EXPECT_EQ(resumed, c.expectedFrame);
    // The case with a stopped clock is still waiting here; ending it keeps it out of the next
    // case.
    TaskScheduler::ResetForTests();
  }
}

TEST_F(FrameAwaitTest, DelaysWithManyDueTimesResumeInDueOrder) {
  std::vector<Event> log;
  std::vector<Task<>> tasks;
  // The tags are indexes into this array. By due time they read 1 (0.1), 4 (0.2), 2 and 3 (both
  // 0.3), then 0 (0.5).
  const double seconds[] = {0.5, 0.1, 0.3, 0.3, 0.2};
  for (int i = 0; i < 5; ++i) tasks.push_back(Mark(&log, std::to_string(i), Delay(seconds[i])));
  Frame(1.0f);  // all due in one frame: earliest first, equal due times in registration order
  std::vector<std::string> order;
  for (auto& e : log) order.push_back(e.tag);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "4", "2", "3", "0"}));
}

TEST_F(FrameAwaitTest, DelayFrameCountsFrames) {
  for (int n : {0, 1, 2, 5}) {
    std::vector<Event> log;
    Time::Reset();
    Task<> t = Mark(&log, "x", DelayFrame(n));
    Frames(6);
    ASSERT_EQ(log.size(), 1u);
    // DelayFrame(0) does not complete at once: it resumes in frame 1, just as DelayFrame(1) does.
    EXPECT_EQ(log[0].frame, n == 0 ? 1 : n) << "DelayFrame(" << n << ")";
  }
}

TEST_F(FrameAwaitTest, WaitUntilAndWaitWhileCheckOncePerFrameAtTaskUpdate) {
  int checks = 0;
  bool ready = false;
  std::vector<Event> log;
  // Only this predicate counts its calls, so the count equals the number of frames run.
  Task<> until = Mark(&log, "until", WaitUntil([&] {
    ++checks;
    return ready;
  }));
  Task<> whileNot = Mark(&log, "while", WaitWhile([&] { return !ready; }));
  EXPECT_EQ(checks, 0) << "the first check is at the next TaskUpdate";
  Frames(2);
  EXPECT_EQ(checks, 2);
  // Changing the flag resumes nothing by itself; both waits notice it at the TaskUpdate of frame
  // 3.
  ready = true;
  Frame();
  EXPECT_EQ(log, (std::vector<Event>{{3, "until"}, {3, "while"}}));
  EXPECT_EQ(checks, 3);

  // An exception from the predicate does not escape from Frame. It ends the wait and comes out of
  // the task's GetResult.
  Task<> throwing = Mark(&log, "never", WaitUntil([]() -> bool { throw std::runtime_error("bad predicate"); }));
  Frame();
  EXPECT_THROW(throwing.GetResult(), std::runtime_error);
}

// Every awaitable ends as canceled: at once for a token cancelled beforehand, and at its point when the
// token fires during the wait (well before it would have ended on its own).
TEST_F(FrameAwaitTest, EveryFrameAwaitableHonoursItsToken) {
  using Factory = std::function<Task<>(CancellationToken)>;
  // Turns awaitables of different types into a Task<>, which has a status to check. A coroutine
  // lambda reads its captures through the closure object, not from the coroutine frame, so the
  // closures have to stay alive; the vector below holds them. The token is a parameter and is kept
  // in the frame.
  auto wrap = [](auto make) -> Factory { return [make](CancellationToken t) -> Task<> { co_await make(t); }; };
  const std::vector<std::pair<std::string, Factory>> awaitables = {
      {"NextFrame", wrap([](CancellationToken t) { return NextFrame(t); })},
      {"NextFrame(EndOfFrame)", wrap([](CancellationToken t) { return NextFrame(LoopHook::EndOfFrame, t); })},
      {"Yield", wrap([](CancellationToken t) { return Yield(t); })},
      {"Delay", wrap([](CancellationToken t) { return Delay(100.0, t); })},
      {"Delay unscaled", wrap([](CancellationToken t) { return Delay(100.0, true, t); })},
      {"DelayFrame", wrap([](CancellationToken t) { return DelayFrame(100, t); })},
      {"WaitUntil", wrap([](CancellationToken t) { return WaitUntil([] { return false; }, t); })},
      {"WaitWhile", wrap([](CancellationToken t) { return WaitWhile([] { return true; }, t); })},
      {"WaitForEndOfFrame", wrap([](CancellationToken t) { return WaitForEndOfFrame(t); })},
      {"SwitchToThreadPool", wrap([](CancellationToken t) { return SwitchToThreadPool(t); })},
  };
  for (const auto& [name, make] : awaitables) {
    SCOPED_TRACE(name);
    CancellationTokenSource before;
    before.Cancel();
    Task<> early = make(before.Token());
    EXPECT_EQ(early.Status(), TaskStatus::Canceled) << "a token cancelled beforehand ends the await at once";
    if (name == "SwitchToThreadPool") continue;  // its in-flight case runs on a worker (ThreadTest)

    CancellationTokenSource during;
    Task<> waiting = make(during.Token());
    // Start inside a frame's Update so Yield/EndOfFrame waits are still pending when cancelled.
    Time::AdvanceFrame(0.1f);
    during.Cancel();
    EXPECT_EQ(waiting.Status(), TaskStatus::Pending) << "cancellation is seen at the wait's own point";
    // Both points are run because the awaitables end at different ones.
    RunLoopHooks(LoopHook::TaskUpdate);
    RunLoopHooks(LoopHook::EndOfFrame);
    // NextFrame and Yield would have completed at this very point, so a cancelled token has to win
    // over a wait that is due.
    EXPECT_EQ(waiting.Status(), TaskStatus::Canceled);
    EXPECT_THROW(waiting.GetResult(), OperationCanceledException);
    EXPECT_EQ(TaskScheduler::PendingCount(), 0u);
  }
}

TEST_F(FrameAwaitTest, CancelledDelaysLeaveNoLiveEntriesAmongOthers) {
  std::vector<Event> log;
  std::vector<CancellationTokenSource> sources(600);
  std::vector<Task<>> tasks;
  for (int i = 0; i < 600; ++i)
    tasks.push_back(Mark(&log, std::to_string(i), Delay(1.0 + i * 0.001, sources[i].Token())));
  // Cancels the even indexes, leaving 300 delays. The next frame must drop the cancelled entries
  // although none of the delays is due yet.
  for (int i = 0; i < 600; i += 2) sources[i].Cancel();
  Frame();
  EXPECT_EQ(TaskScheduler::PendingCount(), 300u);
  // The due times run from 1.0 to 1.599 s, so this one frame ends all that remain.
  Frame(2.0f);
  EXPECT_EQ(log.size(), 300u);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(tasks[i].Status(), i % 2 ? TaskStatus::Succeeded : TaskStatus::Canceled);
}

TEST_F(FrameAwaitTest, ResetEndsPendingWaitsAsCanceled) {
  std::vector<Event> log;
  Task<> a = Mark(&log, "a", Delay(50.0));
  Task<> b = Mark(&log, "b", WaitUntil([] { return false; }));
  Task<> c = Mark(&log, "c", WaitForEndOfFrame());
  EXPECT_EQ(TaskScheduler::PendingCount(), 3u);
  TaskScheduler::ResetForTests();
  EXPECT_EQ(TaskScheduler::PendingCount(), 0u);
  EXPECT_TRUE(a.IsCanceled() && b.IsCanceled() && c.IsCanceled());
  // A canceled await throws inside Mark, so the line that writes the log is not reached.
  EXPECT_TRUE(log.empty());
}

TEST(CancellationTokenTest, CallbacksRunOnceInOrderAndRegistrationsCanBeDisposed) {
  CancellationTokenSource src;
  CancellationToken token = src.Token();
  std::vector<int> calls;
  token.Register([&] { calls.push_back(1); });
  CancellationRegistration removed = token.Register([&] { calls.push_back(2); });
  // Placed between two working callbacks to show that a throw does not keep the later one from
  // running.
  token.Register([&] { throw std::runtime_error("callback failed"); });
  token.Register([&] { calls.push_back(3); });
  EXPECT_TRUE(removed.Dispose());
  EXPECT_FALSE(token.IsCancellationRequested());
  EXPECT_NO_THROW(token.ThrowIfCancellationRequested());

  EXPECT_THROW(src.Cancel(), std::runtime_error) << "a failing callback is rethrown after the others ran";
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_TRUE(token.IsCancellationRequested());
  EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCanceledException);
  // The callback's exception belongs to the first Cancel and is not thrown again.
  EXPECT_NO_THROW(src.Cancel());
  EXPECT_EQ(calls.size(), 2u) << "a second Cancel runs nothing";

  token.Register([&] { calls.push_back(4); });
  EXPECT_EQ(calls.back(), 4) << "registering on a cancelled token runs at once";

  // A default token has no source behind it, so nothing can cancel it.
  CancellationToken none;
  EXPECT_FALSE(none.CanBeCanceled());
  EXPECT_FALSE(none.IsCancellationRequested());
}

namespace {

// Reads the phase right after resuming, so it records the phase whose hook ran the continuation.
Task<> RecordPhase(std::vector<PlayerLoop::Phase>* phases, detail::FramesAwaiter a) {
  co_await std::move(a);
  phases->push_back(PlayerLoop::currentPhase());
}

}  // namespace

TEST_F(FrameAwaitTest, UnderThePlayerLoopWaitsResumeAtTheTaskPointsAndResetCancelsThem) {
  PlayerLoop::Reset();
  std::vector<PlayerLoop::Phase> phases;
  Task<> update = RecordPhase(&phases, NextFrame());
  Task<> end = RecordPhase(&phases, WaitForEndOfFrame());
  PlayerLoop::Step(1);
  EXPECT_EQ(phases, (std::vector<PlayerLoop::Phase>{PlayerLoop::Phase::TaskUpdate, PlayerLoop::Phase::EndOfFrame}));

  // Ten frames are far from over when the loop is reset, so the task can only end through the
  // reset.
  Task<> pending = RecordPhase(&phases, DelayFrame(10));
  PlayerLoop::Reset();
  EXPECT_TRUE(pending.IsCanceled()) << "a reset of the loop drops the waits of the old scene";
}
