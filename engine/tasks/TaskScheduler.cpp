/*
 * Parks suspended coroutines and resumes them at two points of the player loop, TaskUpdate and
 * EndOfFrame. Frame, delay and predicate waits made on the main thread are registered directly;
 * everything else goes through a mutex-guarded queue that TaskUpdate empties first. Short frame
 * waits and predicates sit in plain lists, while longer frame waits and delays sit in heaps
 * ordered by due key. Apart from that queue, its counter and the thread id, the state has no lock
 * and belongs to the main thread.
 */
#include "engine/tasks/TaskScheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"

namespace engine {
namespace detail {
namespace {

// Indexes heaps_ and stale_. FrameHeap keys are frame numbers, the other two hold absolute times
// in seconds.
enum HeapId : uint8_t { FrameHeap, ScaledHeap, UnscaledHeap, HeapCount };

struct HeapEntry {
  double key;
  uint64_t seq;
  uint32_t slot;
  uint32_t gen;
};

// std heap functions build a max-heap: invert for earliest key first, ties by registration.
struct Later {
  bool operator()(const HeapEntry& a, const HeapEntry& b) const noexcept {
    return a.key > b.key || (a.key == b.key && a.seq > b.seq);
  }
};

// Heap entries refer to waiters through slots, so a wait cancelled early leaves only a stale entry
// (its generation no longer matches) instead of a dangling pointer.
struct Slot {
  FrameWaiter* w = nullptr;
  // Bumped each time the slot is freed, so an entry made for an earlier wait cannot match a later
  // one in the same slot.
  uint32_t gen = 0;
  uint8_t heap = 0;
};

enum class MainKind : uint8_t { Resume, Frames, EndOfFrame, Delay, DelayUnscaled, Predicate, Function };

struct MainItem {
  MainKind kind;
  FrameWaiter* w;
  // A frame count or a number of seconds, depending on kind; 0 where the kind needs neither.
  double param;
  std::function<void()> fn;
};

// The waiter lives in the coroutine frame, which may be gone once resume() returns, so callers
// must not touch w afterwards.
void Resume(FrameWaiter* w) noexcept {
  try {
    w->handle.resume();
  } catch (...) {
    // Our task bodies never throw out of resume(); a foreign coroutine type might.
    Debug::LogException(std::current_exception());
  }
}

class Scheduler {
 public:
  // Never destroyed: pending frames stay reachable at exit instead of being freed under a running loop.
  static Scheduler& Get() {
    static Scheduler* s = new Scheduler();
    return *s;
  }

  std::atomic<std::thread::id> mainThread;

  Scheduler() : mainThread(std::this_thread::get_id()) {
    AddLoopHook(LoopHook::TaskUpdate, 0, [] { Get().TaskUpdate(); });
    AddLoopHook(LoopHook::EndOfFrame, 0, [] { Get().EndOfFrame(); });
    // Waits of a torn-down scene must not resume into the next one.
    PlayerLoop::AddResetListener([] { Get().Reset(); });
  }

  // Relaxed order is enough because only the id itself is compared; no other data is published
  // through it.
  bool OnMain() const noexcept { return mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

  void Post(MainItem item) {
    {
      std::lock_guard lock(mainMutex_);
      mainQueue_.push_back(std::move(item));
      mainCount_.store(mainQueue_.size(), std::memory_order_release);
    }
    mainCv_.notify_all();
  }

  // Waits of 0 or 1 frame go to the list checked on every run. Longer ones go to the heap: n = 3
  // at frame 10 gets key 13 and is not looked at until it reaches the front, unless its token can
  // be cancelled.
  void Frames(FrameWaiter* w, int n) {
    if (n < 0) n = 0;
    w->minFrame = Time::frameCount() + n;
    if (n <= 1) {
      update_.push_back(w);
    } else {
      PushHeap(FrameHeap, static_cast<double>(w->minFrame), w);
    }
  }

  // Any distance goes into the one list, so a far-off wait is rechecked at every EndOfFrame until
  // minFrame is reached.
  void EndFrames(FrameWaiter* w, int n) {
    w->minFrame = Time::frameCount() + std::max(n, 0);
    eof_.push_back(w);
  }

  void Delay(FrameWaiter* w, double seconds, bool unscaled) {
    if (!(seconds > 0)) {  // zero, negative or NaN: the next TaskUpdate
      Frames(w, 0);
      return;
    }
    // The clock is read at registration. A delay posted from another thread therefore counts from
    // the TaskUpdate that takes it off the queue, not from the call.
    double now = unscaled ? Time::unscaledTime() : Time::time();
    PushHeap(unscaled ? UnscaledHeap : ScaledHeap, now + seconds, w);
  }

  void Predicate(FrameWaiter* w) { preds_.push_back(w); }

  void TaskUpdate() {
    if (inUpdate_) return;  // a continuation running the loop again must not re-enter the drain
    inUpdate_ = true;
    mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const int frame = Time::frameCount();
    const double now = Time::time();
    const double unscaledNow = Time::unscaledTime();
    // Heap entries numbered seqStart or higher were registered during this run, and DrainHeap
    // holds them back.
    const uint64_t seqStart = seq_;
    // Waits registered from here on belong to the next run.
    updateRun_.swap(update_);
    predsRun_.swap(preds_);

    RunMainQueue();

    ResumeDueFrameWaiters(updateRun_, update_, frame);

    // Runs before the drains, so a delay that is both due and already cancelled ends as canceled.
    ScanTokens();
    DrainHeap(FrameHeap, frame, seqStart);
    DrainHeap(ScaledHeap, now, seqStart);
    DrainHeap(UnscaledHeap, unscaledNow, seqStart);

    for (FrameWaiter* w : predsRun_) {
      // Stays true on cancellation or a throw from check, so both end the wait; only a check that
      // returns false keeps it.
      bool done = true;
      if (w->token.IsCancellationRequested()) {
        w->canceled = true;
      } else {
        try {
          done = w->check(w);
        } catch (...) {
          w->error = std::current_exception();
        }
      }
      if (done) {
        Resume(w);
      } else {
        keep_.push_back(w);
      }
    }
    predsRun_.clear();
    MergeKept(preds_);
    inUpdate_ = false;
  }

  // Resumes the waiters of `run` whose frame has come (or whose token was cancelled); the rest go back to `list`.
  void ResumeDueFrameWaiters(std::vector<FrameWaiter*>& run, std::vector<FrameWaiter*>& list, int frame) {
    for (FrameWaiter* w : run) {
      if (w->token.IsCancellationRequested()) {
        w->canceled = true;
        Resume(w);
      } else if (frame >= w->minFrame) {
        // Uses >= rather than equality, so a wait still ends if no run happened on its exact
        // frame.
        Resume(w);
      } else {
        keep_.push_back(w);
      }
    }
    run.clear();
    MergeKept(list);
  }

  void EndOfFrame() {
    if (inEnd_) return;
    inEnd_ = true;
    mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const int frame = Time::frameCount();
    eofRun_.swap(eof_);
    ResumeDueFrameWaiters(eofRun_, eof_, frame);
    inEnd_ = false;
  }

  size_t Pending() {
    // Slots in use equal live timed waits: 5 slots with 2 free means 3. Counting heap entries
    // instead would include stale ones.
    size_t n = update_.size() + eof_.size() + preds_.size() + (slots_.size() - freeSlots_.size());
    std::lock_guard lock(mainMutex_);
    return n + mainQueue_.size();
  }

  bool WaitForMain(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mainMutex_);
    // The predicate makes this return at once if work is already queued and ignores spurious
    // wakeups. It only waits; nothing is run.
    return mainCv_.wait_for(lock, timeout, [&] { return !mainQueue_.empty(); });
  }

  void Reset() {
    mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Cancelled continuations may wait again while unwinding; a few rounds catch those.
    for (int round = 0; round < 64; ++round) {
      std::vector<FrameWaiter*> all;
      {
        std::lock_guard lock(mainMutex_);
        for (auto& item : mainQueue_) {
          // Posted functions carry a null waiter, so they are dropped here without being called.
          if (item.w) all.push_back(item.w);
        }
        mainQueue_.clear();
        mainCount_.store(0, std::memory_order_release);
      }
      all.insert(all.end(), update_.begin(), update_.end());
      all.insert(all.end(), preds_.begin(), preds_.end());
      all.insert(all.end(), eof_.begin(), eof_.end());
      std::vector<std::pair<uint64_t, FrameWaiter*>> timed;
      for (auto& heap : heaps_) {
        for (auto& e : heap) {
          if (slots_[e.slot].gen == e.gen && slots_[e.slot].w) timed.emplace_back(e.seq, slots_[e.slot].w);
        }
        heap.clear();
      }
      // Sequence numbers are unique, so this restores registration order across the three heaps.
      std::sort(timed.begin(), timed.end());
      for (auto& [seq, w] : timed) all.push_back(w);
      update_.clear();
      preds_.clear();
      eof_.clear();
      // New slots start again at generation 0, so heaps_ and tokened_ must be emptied in the same
      // pass or old entries could match new waits.
      slots_.clear();
      freeSlots_.clear();
      tokened_.clear();
      for (auto& s : stale_) s = 0;
      if (all.empty()) break;
      // Resuming starts only after every container is empty, so a wait registered by a
      // continuation survives to be collected by the next round.
      for (FrameWaiter* w : all) {
        w->canceled = true;
        Resume(w);
      }
    }
  }

 private:
  void PushHeap(uint8_t heapId, double key, FrameWaiter* w) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.w = w;
    s.heap = heapId;
    auto& heap = heaps_[heapId];
    heap.push_back(HeapEntry{key, seq_++, slot, s.gen});
    std::push_heap(heap.begin(), heap.end(), Later{});
    // Waits whose token can never be cancelled stay out of the list and cost ScanTokens nothing.
    if (w->token.CanBeCanceled()) tokened_.emplace_back(slot, s.gen);
  }

  void FreeSlot(uint32_t slot) {
    Slot& s = slots_[slot];
    s.w = nullptr;
    // An entry holding generation 4 stops matching once this becomes 5, even after the slot is
    // reused.
    s.gen++;
    freeSlots_.push_back(slot);
  }

  void RunMainQueue() {
    // Skips the lock when nothing is queued; an item posted just after this check waits for the
    // next run.
    if (mainCount_.load(std::memory_order_acquire) == 0) return;
    {
      std::lock_guard lock(mainMutex_);
      // Swapping lets items run without the lock held, so they can call Post themselves; what they
      // post runs at the next TaskUpdate.
      mainRun_.swap(mainQueue_);
      mainCount_.store(0, std::memory_order_release);
    }
    for (auto& item : mainRun_) {
      switch (item.kind) {
        case MainKind::Resume:
          if (item.w->token.IsCancellationRequested()) item.w->canceled = true;
          Resume(item.w);
          break;
        case MainKind::Frames: Frames(item.w, static_cast<int>(item.param)); break;
        case MainKind::EndOfFrame: EndFrames(item.w, static_cast<int>(item.param)); break;
        case MainKind::Delay: Delay(item.w, item.param, false); break;
        case MainKind::DelayUnscaled: Delay(item.w, item.param, true); break;
        case MainKind::Predicate: Predicate(item.w); break;
        case MainKind::Function: try { item.fn();
          } catch (...) {
            Debug::LogException(std::current_exception());
          }
          break;
      }
    }
    mainRun_.clear();
  }

  // Kept waits go before those registered during the run, so the order stays first come, first served.
  void MergeKept(std::vector<FrameWaiter*>& list) {
    if (keep_.empty()) return;
    // With A and B kept and C newly registered, the list becomes A, B, C.
    keep_.insert(keep_.end(), list.begin(), list.end());
    list.swap(keep_);
    keep_.clear();
  }

  // Timed waits with a token are checked every TaskUpdate so a cancelled delay ends at once, not when due.
  void ScanTokens() {
    if (tokened_.empty()) return;
    for (size_t i = 0; i < tokened_.size();) {
      auto [slot, gen] = tokened_[i];
      Slot& s = slots_[slot];
      bool remove = s.gen != gen;
      if (!remove && s.w->token.IsCancellationRequested()) {
        s.w->canceled = true;
        // Collected now and resumed after the loop, because a continuation may register waits and
        // reallocate slots_ and tokened_ under the references used here.
        canceledRun_.push_back(s.w);
        stale_[s.heap]++;
        FreeSlot(slot);
        remove = true;
      }
      if (remove) {
        // The last entry moves into this place, so i stays put to examine it next.
        tokened_[i] = tokened_.back();
        tokened_.pop_back();
      } else {
        ++i;
      }
    }
    for (uint8_t h = 0; h < HeapCount; ++h) Compact(h);
    for (FrameWaiter* w : canceledRun_) Resume(w);
    canceledRun_.clear();
  }

  void Compact(uint8_t heapId) {
    auto& heap = heaps_[heapId];
    // Rebuilds only when at least 256 entries are stale and they make up half the heap or more:
    // 300 of 1000 stay, 500 of 1000 are erased.
    if (stale_[heapId] < 256 || stale_[heapId] * 2 < heap.size()) return;
    std::erase_if(heap, [&](const HeapEntry& e) { return slots_[e.slot].gen != e.gen; });
    std::make_heap(heap.begin(), heap.end(), Later{});
    stale_[heapId] = 0;
  }

  void DrainHeap(uint8_t heapId, double now, uint64_t seqStart) {
    auto& heap = heaps_[heapId];
    while (!heap.empty() && heap.front().key <= now) {
      std::pop_heap(heap.begin(), heap.end(), Later{});
      HeapEntry e = heap.back();
      heap.pop_back();
      if (e.seq >= seqStart) {  // registered during this run: next time
        // Set aside until the loop ends; pushed back at once, a due entry would return to the
        // front and the loop would not finish.
        deferred_.push_back(e);
        continue;
      }
      Slot& s = slots_[e.slot];
      if (s.gen != e.gen) {
        if (stale_[heapId] > 0) stale_[heapId]--;
        continue;
      }
      FrameWaiter* w = s.w;
      // Freed before resuming, since the continuation may register a new wait that takes this slot
      // or grows slots_, which would invalidate s.
      FreeSlot(e.slot);
      Resume(w);
    }
    for (auto& e : deferred_) {
      heap.push_back(e);
      std::push_heap(heap.begin(), heap.end(), Later{});
    }
    deferred_.clear();
  }

  // New waits join the plain lists while the Run lists hold the batch being resumed, so
  // registration never changes a vector being iterated.
  std::vector<FrameWaiter*> update_, updateRun_, preds_, predsRun_, eof_, eofRun_, keep_, canceledRun_;
  std::vector<HeapEntry> heaps_[HeapCount];
  size_t stale_[HeapCount] = {};
  std::vector<HeapEntry> deferred_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::pair<uint32_t, uint32_t>> tokened_;
  // Not restarted by Reset, so numbers keep rising across scenes.
  uint64_t seq_ = 0;
  bool inUpdate_ = false;
  bool inEnd_ = false;

  std::mutex mainMutex_;
  std::condition_variable mainCv_;
  std::vector<MainItem> mainQueue_, mainRun_;
  // Mirrors the size of mainQueue_ and is written only under mainMutex_, but read without it.
  std::atomic<size_t> mainCount_{0};
};

}  // namespace

void ScheduleFrames(FrameWaiter* w, int framesAhead) {
  Scheduler& s = Scheduler::Get();
  if (s.OnMain()) {
    s.Frames(w, framesAhead);
  } else {
    s.Post(MainItem{MainKind::Frames, w, static_cast<double>(framesAhead), {}});
  }
}

void ScheduleEndOfFrame(FrameWaiter* w, int framesAhead) {
  Scheduler& s = Scheduler::Get();
  if (s.OnMain()) {
    s.EndFrames(w, framesAhead);
  } else {
    s.Post(MainItem{MainKind::EndOfFrame, w, static_cast<double>(framesAhead), {}});
  }
}

void ScheduleDelay(FrameWaiter* w, double seconds, bool unscaled) {
  Scheduler& s = Scheduler::Get();
  if (s.OnMain()) {
    s.Delay(w, seconds, unscaled);
  } else {
    s.Post(MainItem{unscaled ? MainKind::DelayUnscaled : MainKind::Delay, w, seconds, {}});
  }
}

void SchedulePredicate(FrameWaiter* w) {
  Scheduler& s = Scheduler::Get();
  if (s.OnMain()) {
    s.Predicate(w);
  } else {
    s.Post(MainItem{MainKind::Predicate, w, 0, {}});
  }
}

// Queued even when called on the main thread, so the coroutine never continues inside this call.
void ScheduleMainThread(FrameWaiter* w) { Scheduler::Get().Post(MainItem{MainKind::Resume, w, 0, {}}); }

}  // namespace detail

bool IsMainThread() noexcept { return detail::Scheduler::Get().OnMain(); }

void PostToMainThread(std::function<void()> fn) {
  if (!fn) return;
  detail::Scheduler::Get().Post(detail::MainItem{detail::MainKind::Function, nullptr, 0, std::move(fn)});
}

// The first call to Get() builds the scheduler, which records the calling thread as main and
// registers the hooks; later calls change nothing.
void TaskScheduler::Initialize() { detail::Scheduler::Get(); }
void TaskScheduler::ResetForTests() { detail::Scheduler::Get().Reset(); }
size_t TaskScheduler::PendingCount() { return detail::Scheduler::Get().Pending(); }
bool TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds timeout) {
  return detail::Scheduler::Get().WaitForMain(timeout);
}
void TaskScheduler::RunTaskUpdate() { detail::Scheduler::Get().TaskUpdate(); }
void TaskScheduler::RunEndOfFrame() { detail::Scheduler::Get().EndOfFrame(); }

}  // namespace engine
