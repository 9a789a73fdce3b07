#include "engine/core/LoopHooks.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

struct HookEntry {
  LoopHookId id;
  int order;
  std::function<void()> fn;
};

struct HookTable {
  std::vector<HookEntry> points[static_cast<int>(LoopHook::Count)];
  LoopHookId next = 1;
};

HookTable& Table() {
  static HookTable table;
  return table;
}

}  // namespace

LoopHookId AddLoopHook(LoopHook point, int order, std::function<void()> fn) {
  HookTable& t = Table();
  auto& list = t.points[static_cast<int>(point)];
  LoopHookId id = t.next++;
  auto pos = std::upper_bound(list.begin(), list.end(), order, [](int o, const HookEntry& e) { return o < e.order; });
  list.insert(pos, HookEntry{id, order, std::move(fn)});
  return id;
}

void RemoveLoopHook(LoopHookId id) {
  for (auto& list : Table().points) {
    std::erase_if(list, [id](const HookEntry& e) { return e.id == id; });
  }
}

void RunLoopHooks(LoopHook point) {
  // Over a snapshot: a hook may add or remove hooks while it runs.
  std::vector<std::function<void()>> snapshot;
  for (auto& e : Table().points[static_cast<int>(point)]) snapshot.push_back(e.fn);
  for (auto& fn : snapshot) fn();
}

}  // namespace engine
