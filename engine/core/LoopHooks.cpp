#include "engine/core/LoopHooks.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace engine {
namespace {

using HookFn = std::function<void()>;

struct HookEntry {
  LoopHookId id;
  int order;
  std::shared_ptr<HookFn> fn;
};

struct HookPoint {
  std::vector<HookEntry> entries;
  // Rebuilt on every change, so a frame's run copies one pointer instead of every function; a run in progress
  // keeps the snapshot it started with (a hook may add or remove hooks while it runs).
  std::shared_ptr<const std::vector<std::shared_ptr<HookFn>>> snapshot =
      std::make_shared<std::vector<std::shared_ptr<HookFn>>>();

  void Rebuild() {
    auto next = std::make_shared<std::vector<std::shared_ptr<HookFn>>>();
    next->reserve(entries.size());
    for (auto& e : entries) next->push_back(e.fn);
    snapshot = std::move(next);
  }
};

struct HookTable {
  HookPoint points[static_cast<int>(LoopHook::Count)];
  LoopHookId next = 1;
};

HookTable& Table() {
  static HookTable table;
  return table;
}

}  // namespace

LoopHookId AddLoopHook(LoopHook point, int order, std::function<void()> fn) {
  HookTable& t = Table();
  HookPoint& p = t.points[static_cast<int>(point)];
  LoopHookId id = t.next++;
  auto pos = std::upper_bound(p.entries.begin(), p.entries.end(), order,
                              [](int o, const HookEntry& e) { return o < e.order; });
  p.entries.insert(pos, HookEntry{id, order, std::make_shared<HookFn>(std::move(fn))});
  p.Rebuild();
  return id;
}

void RemoveLoopHook(LoopHookId id) {
  for (auto& p : Table().points) {
    if (std::erase_if(p.entries, [id](const HookEntry& e) { return e.id == id; }) > 0) p.Rebuild();
  }
}

void RunLoopHooks(LoopHook point) {
  auto snapshot = Table().points[static_cast<int>(point)].snapshot;
  for (const auto& fn : *snapshot) (*fn)();
}

}  // namespace engine
