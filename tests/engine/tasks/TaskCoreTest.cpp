/*
 * Covers the life of a task apart from frame timing: eager start, results, faults and cancellation
 * passing through co_await, single and shared consumers, completion sources and the reporting of
 * lost errors. The helper coroutines suspend either on Yield, which Frame resumes, or on a
 * completion source, which resumes them from the call that completes it. A plain task gives its
 * result to one consumer, so the tests read Status freely but take each result once. Two tests
 * repeat thread races many times to reach different interleavings.
 */
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "tests/engine/tasks/TaskTestFixture.h"

using namespace engine;

namespace {

using CoreTest = TaskTest;

Task<int> YieldThen(std::vector<std::string>* log, int value) {
  log->push_back("before");
  co_await Yield();
  log->push_back("after");
  co_return value;
}

Task<int> Immediate(int v) { co_return v; }

// The message is taken by value because it is read after the suspension, when the caller's
// temporary is gone.
Task<> ThrowAfterYield(std::string message) {
  co_await Yield();
  throw std::runtime_error(message);
}

Task<> CancelAfterYield() {
  co_await Yield();
  throw OperationCanceledException();
}

// Turns the way the inner task ended into text, so a test can see which kind of exception crossed
// the co_await.
Task<std::string> Catch(Task<> inner) {
  try {
    co_await inner;
    co_return "no error";
  } catch (const OperationCanceledException&) {
    co_return "canceled";
  } catch (const std::runtime_error& e) {
    co_return std::string("caught ") + e.what();
  }
}

Task<std::string> Echo(SharedTask<std::string> t) { co_return co_await t; }

// Takes a pointer so the caller can go on to test the same used-up task. The first await stands
// outside the try block, so an error from it is not mistaken for the refusal.
Task<std::string> AwaitTwice(Task<int>* t) {
  co_await *t;
  try {
    co_await *t;
  } catch (const std::logic_error&) {
    co_return "second await refused";
  }
  co_return "second await allowed";
}

// Copies of a completion source share one state, so the caller can complete its own copy. The
// counter rises only when a value arrives; a fault or cancellation leaves at the co_await.
Task<int> AwaitSource(TaskCompletionSource<int> src, std::atomic<int>* resumed) {
  int v = co_await src.Task();
  resumed->fetch_add(1);
  co_return v;
}

}  // namespace

TEST_F(CoreTest, StartsAtOnceAndRunsSynchronouslyUntilTheFirstSuspension) {
  std::vector<std::string> log;
  Task<int> t = YieldThen(&log, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"before"}));
  EXPECT_EQ(t.Status(), TaskStatus::Pending);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
  ASSERT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(t.GetResult(), 7);

  Task<int> done = Immediate(5);
  ASSERT_TRUE(done.IsCompletedSuccessfully()) << "a body without suspension completes inside the call";
  EXPECT_EQ(done.GetResult(), 5);
}

TEST_F(CoreTest, FaultsAndCancellationsPropagateThroughAwait) {
  Task<std::string> faulted = Catch(ThrowAfterYield("boom"));
  Task<std::string> canceled = Catch(CancelAfterYield());
  Task<> direct = ThrowAfterYield("direct");
  Task<> directCancel = CancelAfterYield();
  Frame();

  EXPECT_EQ(faulted.GetResult(), "caught boom");
  EXPECT_EQ(canceled.GetResult(), "canceled");
  EXPECT_EQ(direct.Status(), TaskStatus::Faulted);
  EXPECT_THROW(direct.GetResult(), std::runtime_error);
  EXPECT_EQ(directCancel.Status(), TaskStatus::Canceled) << "a body ending in OperationCanceledException is canceled";
  EXPECT_THROW(directCancel.GetResult(), OperationCanceledException);

  TaskCompletionSource<> src;
  Task<std::string> fromSource = Catch(src.Task());
  // No Frame follows: the waiting coroutine is resumed inside this call, so its result is ready on
  // the next line.
  src.TrySetCanceled();
  EXPECT_EQ(fromSource.GetResult(), "canceled");
}

TEST_F(CoreTest, PlainTaskRefusesASecondConsumer) {
  Task<int> t = Immediate(1);
  EXPECT_EQ(AwaitTwice(&t).GetResult(), "second await refused");
  // The await inside AwaitTwice used up the result, so reading it or converting the task to a
  // shared one is refused as well.
  EXPECT_THROW(t.GetResult(), std::logic_error);
  EXPECT_THROW(t.Preserve(), std::logic_error);

  // A default task has no state behind it, so asking for its status throws instead of returning a
  // value.
  Task<int> empty;
  EXPECT_FALSE(empty.Valid());
  EXPECT_THROW(empty.Status(), std::logic_error);
}

TEST_F(CoreTest, SharedTaskGivesEveryAwaiterTheResult) {
  TaskCompletionSource<std::string> src;
  SharedTask<std::string> shared = src.Task().Preserve();
  Task<std::string> a = Echo(shared);
  Task<std::string> b = Echo(shared);
  EXPECT_FALSE(a.IsCompleted());
  src.TrySetResult("model");
  Task<std::string> late = Echo(shared);  // after completion
  EXPECT_EQ(a.GetResult(), "model");
  EXPECT_EQ(b.GetResult(), "model");
  EXPECT_EQ(late.GetResult(), "model");
  EXPECT_EQ(shared.GetResult(), "model");

  // A completion source's task is shared by nature: several gates may await it.
  TaskCompletionSource<int> gate;
  std::atomic<int> resumed{0};
  Task<int> g1 = AwaitSource(gate, &resumed);
  Task<int> g2 = AwaitSource(gate, &resumed);
  gate.TrySetResult(3);
  // Both waiters have run by the time TrySetResult returns, without a frame in between.
  EXPECT_EQ(resumed.load(), 2);
  EXPECT_EQ(g1.GetResult() + g2.GetResult(), 6);
}

TEST_F(CoreTest, ContinueWithRunsOnSuccessOnly) {
  TaskCompletionSource<int> src;
  Task<std::string> chained = src.Task().ContinueWith([](int v) { return std::to_string(v * 2); });
  // A continuation that itself returns a task is flattened: the outcome is a Task<int> holding 4 +
  // 1, not a task within a task.
  Task<int> unwrapped = Immediate(4).ContinueWith([](int v) { return Immediate(v + 1); });
  int calls = 0;
  // The fault bypasses the continuation and becomes the outcome of the chained task.
  Task<> skipped = ThrowAfterYield("fail").ContinueWith([&] { ++calls; });
  src.TrySetResult(21);
  Frame();

  EXPECT_EQ(chained.GetResult(), "42");
  EXPECT_EQ(unwrapped.GetResult(), 5);
  EXPECT_EQ(calls, 0);
  EXPECT_THROW(skipped.GetResult(), std::runtime_error);
}

TEST_F(CoreTest, CompletionSourceFirstWins) {
  TaskCompletionSource<int> src;
  EXPECT_TRUE(src.TrySetResult(1));
  // A refused attempt returns false and leaves the first outcome in place, as the final GetResult
  // shows.
  EXPECT_FALSE(src.TrySetResult(2));
  EXPECT_FALSE(src.TrySetException(std::runtime_error("late")));
  EXPECT_FALSE(src.TrySetCanceled());
  EXPECT_EQ(src.Task().GetResult(), 1);

  TaskCompletionSource<> failed;
  EXPECT_TRUE(failed.TrySetException(std::runtime_error("first")));
  EXPECT_FALSE(failed.TrySetResult());
  EXPECT_EQ(failed.Status(), TaskStatus::Faulted);
  EXPECT_THROW(failed.Task().GetResult(), std::runtime_error);
}

TEST_F(CoreTest, CompletionSourceRaceAcrossThreadsHasOneWinnerAndResumesOnce) {
  for (int round = 0; round < 200; ++round) {
    TaskCompletionSource<int> src;
    std::atomic<int> resumed{0};
    Task<int> waiter = AwaitSource(src, &resumed);
    std::atomic<bool> go{false};
    std::atomic<int> winners{0};
    std::atomic<int> winnerValue{-1};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&, i] {
        // The threads spin until all have been created, so that their attempts overlap as closely
        // as possible.
        while (!go.load()) {}
        // Threads 0 and 3 offer a value, thread 1 an exception and thread 2 a cancellation, so
        // every kind of outcome competes.
        bool won = (i % 3 == 0)   ? src.TrySetResult(i)
                   : (i % 3 == 1) ? src.TrySetException(std::runtime_error("x"))
                                  : src.TrySetCanceled();
        if (won) {
          winners++;
          winnerValue = i;
        }
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_EQ(winners.load(), 1);
    ASSERT_TRUE(waiter.IsCompleted());
    // AwaitSource counts only after receiving a value, so 1 is expected if thread 0 or 3 won,
    // otherwise 0.
    ASSERT_EQ(resumed.load(), winnerValue % 3 == 0 ? 1 : 0);
    if (winnerValue % 3 == 0) {
      EXPECT_EQ(waiter.GetResult(), winnerValue.load());
    } else {
      // Reading the exception afterwards marks a fault as observed; otherwise it would be reported
      // as lost when the waiter is destroyed.
      EXPECT_EQ(waiter.Status(), winnerValue % 3 == 1 ? TaskStatus::Faulted : TaskStatus::Canceled);
      (void)waiter.Exception();
    }
  }
}

TEST_F(CoreTest, AwaiterRegisteringWhileAnotherThreadCompletesIsResumedExactlyOnce) {
  for (int round = 0; round < 500; ++round) {
    TaskCompletionSource<int> src;
    std::atomic<int> resumed{0};
    // The value may arrive before, during or after the registration of the await on the main
    // thread. If the setter finds the waiter registered, it resumes it on its own thread, so the
    // count is final only after the join.
    std::thread setter([&] { src.TrySetResult(round); });
    Task<int> waiter = AwaitSource(src, &resumed);
    setter.join();
    ASSERT_EQ(resumed.load(), 1);
    ASSERT_EQ(waiter.GetResult(), round);
  }
}

TEST_F(CoreTest, ForgetLogsAFaultOnceAndNothingForSuccessOrCancellation) {
  LogCapture log;
  Forget(ThrowAfterYield("lost failure"));
  Forget(Immediate(3));
  Forget(CancelAfterYield());
  Frame();
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error, "lost failure"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(CoreTest, UnobservedFaultIsReportedWhenTheLastHandleGoesAwayButAnObservedOneIsNot) {
  LogCapture log;
  {
    // The inner scope destroys the last handle before the log is checked, since that is when the
    // report is made.
    Task<> stored = ThrowAfterYield("nobody awaited");
    Frame();
    EXPECT_TRUE(stored.IsFaulted());  // reading the status does not observe the error
  }
  EXPECT_EQ(log.Count(LogLevel::Error, "nobody awaited"), 1u);

  // Removes the expected error of the first half, so the final count of 0 covers the observed
  // tasks alone.
  log.Clear();
  {
    // Two ways of observing a fault: awaiting the task, as Catch does, and reading Exception,
    // which does not rethrow.
    Task<std::string> handled = Catch(ThrowAfterYield("awaited"));
    Task<> inspected = ThrowAfterYield("inspected");
    Frame();
    EXPECT_EQ(handled.GetResult(), "caught awaited");
    EXPECT_NE(inspected.Exception(), nullptr);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
