/*
 * Tests how WhenAll and WhenAny combine results, faults and cancellation. Small coroutines end
 * after a chosen number of frames, and completion sources end on demand, so each test controls the
 * order in which its tasks finish.
 */
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/core/Debug.h"
#include "tests/engine/tasks/TaskTestFixture.h"

using namespace engine;

namespace {

using CombinatorTest = TaskTest;

Task<int> AfterFrames(int frames, int value) {
  co_await DelayFrame(frames);
  co_return value;
}

// The message is taken by value so that the coroutine keeps its own copy; it is read only after
// the wait, when a caller's temporary would be gone.
Task<> FailAfterFrames(int frames, std::string message) {
  co_await DelayFrame(frames);
  throw std::runtime_error(message);
}

// Throwing this exception type ends the task as canceled, not as faulted.
Task<> CancelAfterFrames(int frames) {
  co_await DelayFrame(frames);
  throw OperationCanceledException();
}

}  // namespace

TEST_F(CombinatorTest, WhenAllKeepsArgumentOrderAndWaitsForEveryTask) {
  std::vector<TaskCompletionSource<int>> sources(3);
  std::vector<Task<int>> tasks;
  for (auto& s : sources) tasks.push_back(s.Task());
  Task<std::vector<int>> all = WhenAll(std::move(tasks));
  // Finishing in the order 2, 0, 1 shows that results are placed by argument position, not by
  // time.
  sources[2].TrySetResult(30);
  sources[0].TrySetResult(10);
  EXPECT_FALSE(all.IsCompleted());
  sources[1].TrySetResult(20);
  EXPECT_EQ(all.GetResult(), (std::vector<int>{10, 20, 30}));

  TaskCompletionSource<> gate;
  // A task without a value fills its slot with std::monostate, so tuple positions still match the
  // arguments.
  Task<std::tuple<int, std::monostate, std::string>> mixed =
      WhenAll(AfterFrames(2, 7), gate.Task(), FromResult(std::string("done")));
  Frames(2);
  EXPECT_FALSE(mixed.IsCompleted());
  gate.TrySetResult();
  auto [number, nothing, text] = mixed.GetResult();
  EXPECT_EQ(number, 7);
  EXPECT_EQ(text, "done");
  (void)nothing;
}

TEST_F(CombinatorTest, WhenAllReportsTheFirstFaultInArgumentOrderOnlyOnceAllEnded) {
  LogCapture log;
  // "third" fails at frame 1 and "second" at frame 2, yet "second" is reported because it comes
  // earlier in the list. The first task runs until frame 3 and holds the result back until then.
  Task<> all = WhenAll(AfterFrames(3, 1).ContinueWith([](int) {}), FailAfterFrames(2, "second"),
                       FailAfterFrames(1, "third"), CancelAfterFrames(1));
  Frames(2);
  EXPECT_FALSE(all.IsCompleted()) << "a fault does not end the wait for the others";
  Frame();
  ASSERT_TRUE(all.IsFaulted());
  try {
    all.GetResult();
    FAIL() << "expected a fault";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "second");
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "the other faults count as observed by the combined task";

  Task<> canceled = WhenAll(AfterFrames(1, 1).ContinueWith([](int) {}), CancelAfterFrames(1));
  Frame();
  // With no fault among the tasks, a cancellation decides the outcome.
  EXPECT_TRUE(canceled.IsCanceled());
}

TEST_F(CombinatorTest, WhenAnyGivesTheIndexOfTheFirstToEnd) {
  std::vector<Task<int>> tasks;
  tasks.push_back(AfterFrames(3, 0));
  tasks.push_back(AfterFrames(1, 0));
  tasks.push_back(AfterFrames(2, 0));
  Task<int> any = WhenAny(std::move(tasks));
  EXPECT_FALSE(any.IsCompleted());
  Frame();
  EXPECT_EQ(any.GetResult(), 1);
  Frames(2);  // the others end later without effect

  TaskCompletionSource<> click;
  Task<int> mixed = WhenAny(AfterFrames(5, 0), click.Task());
  click.TrySetResult();
  EXPECT_EQ(mixed.GetResult(), 1);
  // The five-frame task is still waiting here, so the scheduler is reset before the next case.
  TaskScheduler::ResetForTests();

  Task<int> already = WhenAny(FromResult(1), AfterFrames(1, 2));
  EXPECT_EQ(already.GetResult(), 0) << "a task that has already ended wins at once";
  Frame();
}

TEST_F(CombinatorTest, WhenAnyPassesOnTheWinnersFailure) {
  LogCapture log;
  Task<int> faulted = WhenAny(FailAfterFrames(1, "winner failed"), AfterFrames(2, 0));
  // The loser fails one frame after the outcome is settled; the zero error count below covers that
  // late failure too.
  Task<int> canceled = WhenAny(CancelAfterFrames(1), FailAfterFrames(2, "loser failed"));
  Frames(2);
  EXPECT_THROW(faulted.GetResult(), std::runtime_error);
  EXPECT_TRUE(canceled.IsCanceled());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  // An empty list has no winner to wait for, so the call itself throws and no task is returned.
  EXPECT_THROW((void)WhenAny(std::vector<Task<int>>{}), std::invalid_argument);
}
