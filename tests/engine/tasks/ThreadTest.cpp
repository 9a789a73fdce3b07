#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/tasks/TaskCombinators.h"
#include "tests/engine/tasks/TaskTestFixture.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

using ThreadTest = TaskTest;

// The defaults are the opposite of what a good trip records, so a step that was never reached
// fails the test.
struct Trip {
  bool startedOnMain = false;
  bool onWorker = false;
  bool workerIsMain = true;
  std::thread::id backOn;
  int backFrame = -1;
};

Task<> RoundTrip(Trip* trip) {
  trip->startedOnMain = IsMainThread();
  co_await SwitchToThreadPool();
  trip->onWorker = ThreadPool::IsWorkerThread();
  trip->workerIsMain = IsMainThread();
  co_await SwitchToMainThread();
  trip->backOn = std::this_thread::get_id();
  trip->backFrame = Time::frameCount();
}

Task<int> WorkerThenNextFrame(std::thread::id* resumedOn) {
  co_await SwitchToThreadPool();
  co_await NextFrame();  // registered from a worker: handed to the main thread
  *resumedOn = std::this_thread::get_id();
  co_return Time::frameCount();
}

Task<> CancelOnWorker(CancellationToken token, std::atomic<bool>* onWorker) {
  co_await SwitchToThreadPool();
  onWorker->store(true);
  co_await SwitchToMainThread(token);
}

// Steps frames until the task ends; while nothing is queued on the main thread, first waits (bounded)
// for a worker to hand work back.
template <class T>
void PumpUntilDone(const Task<T>& t) {
  // Gives up after 50 frames without reporting it, so callers must check the outcome themselves.
  for (int i = 0; i < 50 && !t.IsCompleted(); ++i) {
    if (TaskScheduler::PendingCount() == 0) TaskScheduler::WaitForMainThreadWork(5s);
    StepFrame();
  }
}

}  // namespace

TEST_F(ThreadTest, SwitchToThreadPoolAndBackResumesOnTheMainThreadAtTheNextTaskUpdate) {
  Trip trip;
  Time::AdvanceFrame(0.1f);
  Task<> t = RoundTrip(&trip);
  ASSERT_TRUE(TaskScheduler::WaitForMainThreadWork(5s)) << "the worker never handed the task back";
  EXPECT_EQ(t.Status(), TaskStatus::Pending) << "the continuation waits for the main thread's TaskUpdate";
  // Runs the hook without advancing the clock, which is why the task comes back in frame 1.
  RunLoopHooks(LoopHook::TaskUpdate);
  ASSERT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_TRUE(trip.startedOnMain);
  EXPECT_TRUE(trip.onWorker);
  EXPECT_FALSE(trip.workerIsMain);
  EXPECT_EQ(trip.backOn, std::this_thread::get_id());
  EXPECT_EQ(trip.backFrame, 1);
}

TEST_F(ThreadTest, FrameWaitRegisteredOnAWorkerResumesOnTheMainThread) {
  std::thread::id resumedOn;
  // Starts in frame 0. The worker's wait is taken over at a TaskUpdate, in frame 1 at the
  // earliest, and so cannot end before frame 2; slow workers may make it later.
  Task<int> t = WorkerThenNextFrame(&resumedOn);
  PumpUntilDone(t);
  ASSERT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_GE(t.GetResult(), 2) << "registered at one TaskUpdate, resumed at a later frame's";
}

TEST_F(ThreadTest, RunOnThreadPoolReturnsResultsAndFailuresOnTheMainThread) {
  Task<int> value = RunOnThreadPool([] { return ThreadPool::IsWorkerThread() ? 42 : -1; });
  Task<> failing = RunOnThreadPool([] { throw std::runtime_error("worker failed"); });
  PumpUntilDone(value);
  PumpUntilDone(failing);
  EXPECT_EQ(value.GetResult(), 42);
  EXPECT_THROW(failing.GetResult(), std::runtime_error);
}

TEST_F(ThreadTest, PostToMainThreadFromAWorkerRunsAtTaskUpdate) {
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  ThreadPool::Post([&] {
    PostToMainThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  ASSERT_TRUE(TaskScheduler::WaitForMainThreadWork(5s));
  EXPECT_FALSE(ran.load());
  Frame();
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(ThreadTest, SwitchToMainThreadHonoursATokenCancelledWhileQueued) {
  CancellationTokenSource src;
  std::atomic<bool> onWorker{false};
  Task<> t = CancelOnWorker(src.Token(), &onWorker);
  ASSERT_TRUE(TaskScheduler::WaitForMainThreadWork(5s));
  // The switch is already queued, so the token has to be looked at again when the main thread
  // takes it up.
  src.Cancel();
  Frame();
  EXPECT_TRUE(onWorker.load());
  EXPECT_EQ(t.Status(), TaskStatus::Canceled);
}

TEST_F(ThreadTest, SwitchToThreadPoolCancelledBeforeTheWorkerRunsItEndsCanceled) {
  // Many switches queued behind each other with the token fired right away: each either reaches a worker
  // first (runs and finishes) or sees the token there; none is lost.
  CancellationTokenSource src;
  std::vector<Task<>> tasks;
  std::atomic<int> ran{0};
  for (int i = 0; i < 64; ++i) {
    // Token and counter are parameters rather than captures: the closure is a temporary that dies
    // after this statement, while parameters live on in the coroutine frame.
    tasks.push_back([](CancellationToken t, std::atomic<int>* r) -> Task<> {
      co_await SwitchToThreadPool(t);
      r->fetch_add(1);
    }(src.Token(), &ran));
  }
  src.Cancel();
  for (auto& t : tasks) ASSERT_TRUE(t.Wait(5s));
  int canceled = 0;
  for (auto& t : tasks) canceled += t.IsCanceled() ? 1 : 0;
  // How the 64 split depends on timing, for example 10 run and 54 canceled, so only the sum is
  // fixed.
  EXPECT_EQ(canceled + ran.load(), 64);
}

namespace {

Task<int> SlowOnAWorker(int v) {
  return RunOnThreadPool(
      [v] {
        std::this_thread::sleep_for(30ms);
        return v;
      },
      false);
}

Task<int> AwaitSlowWork(std::thread::id* after) {
  const int one = co_await SlowOnAWorker(1);
  auto [two, three] = co_await WhenAll(SlowOnAWorker(2), SlowOnAWorker(3));
  *after = std::this_thread::get_id();
  co_return one + two + three;
}

}  // namespace

// Frame-stepped runs: a main-thread await of work still running on a worker waits for the workers, so the code
// after it runs on the main thread in this very frame however long the work takes, and never on the worker.
TEST_F(ThreadTest, FrameSteppedRunsLetWorkersFinishBeforeTheMainThreadAwaits) {
  ThreadPool::SetSettleBeforeMainThreadWaits(true);
  struct Off {
    ~Off() { ThreadPool::SetSettleBeforeMainThreadWaits(false); }
  } off;
  std::thread::id after;
  const int frame = Time::frameCount();
  Task<int> t = AwaitSlowWork(&after);
  ASSERT_TRUE(t.IsCompleted()) << "it waited for a later frame";
  EXPECT_EQ(t.GetResult(), 6);
  EXPECT_EQ(after, std::this_thread::get_id());
  EXPECT_EQ(Time::frameCount(), frame);
}
