/*
 * Runs the frame as a fixed sequence of phases over the one shared Runtime, whose dispatch lists
 * hold the components awaiting Start, Update or LateUpdate. Each step stores its phase in rt.phase
 * before calling out, so currentPhase answers correctly inside hooks and a nested RunFrame is
 * refused. Component and loop hooks go through SafeCall, so one that throws doesn't end the frame.
 * Quit walks the hierarchy once, and Reset returns the shared state to an empty scene.
 */
#include "engine/core/PlayerLoop.h"

#include <algorithm>

#include "engine/core/Container.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

using detail::Runtime;
using detail::SafeCall;

// A component hook, charged to its type's section while a benchmark profiles the frame.
template <class F>
void Call(Component* c, F&& fn) {
  if (!FrameProfile::enabled()) return SafeCall(fn);
  FrameProfile::Scope scope(FrameProfile::SectionOf(*c));
  SafeCall(fn);
}

void Hooks(Runtime& rt, PlayerLoop::Phase phase, LoopHook point) {
  rt.phase = phase;
  SafeCall([&] { RunLoopHooks(point); });
}

// Visits parents before children. Components and children are copied into Refs first, because
// OnApplicationQuit may destroy or move them; those destroyed meanwhile read as null and are
// skipped.
void QuitWalk(GameObject* g) {
  if (!g->activeInHierarchy()) return;
  std::vector<Ref<Component>> comps;
  for (size_t i = 1; i < g->componentCount(); ++i) comps.emplace_back(g->componentAt(i));
  for (auto& c : comps)
    if (c && c->isAwake()) SafeCall([&] { c->OnApplicationQuit(); });
  std::vector<Ref<GameObject>> children;
  for (Transform* t : g->transform()->children()) children.emplace_back(t->gameObject());
  for (auto& c : children)
    if (c) QuitWalk(c.get());
}

}  // namespace

void PlayerLoop::RunFrame(float unscaledDeltaTime) {
  Runtime& rt = Runtime::Get();
  if (rt.phase != Phase::Idle) {
    Debug::LogError("PlayerLoop::RunFrame called from inside a frame; ignored");
    return;
  }
  rt.phase = Phase::Time;
  Time::AdvanceFrame(unscaledDeltaTime);

  Hooks(rt, Phase::ARUpdate, LoopHook::ARUpdate);

  rt.phase = Phase::Start;
  rt.starts.Run([&](Component* c, size_t i) {
    // Taken off the list and marked started before Start runs, so a Start that throws is not tried
    // again next frame.
    rt.starts.NullAt(i);
    c->started_ = true;
    rt.RegisterFrame(c);
    Call(c, [&] { c->Start(); });
  });

  rt.phase = Phase::Update;
  rt.updates.Run([&](Component* c, size_t i) {
    // Cleared before each call, so a match afterwards stems from this Update. The component then
    // leaves the list and costs nothing in later frames; LateUpdate below works the same way.
    rt.baseUpdateHit = nullptr;
    Call(c, [&] { c->Update(); });
    if (rt.baseUpdateHit == c) {
      c->hooks_->noUpdate = true;
      rt.updates.NullAt(i);
    }
  });

  Hooks(rt, Phase::TaskUpdate, LoopHook::TaskUpdate);
  Hooks(rt, Phase::Animation, LoopHook::Animation);

  rt.phase = Phase::LateUpdate;
  rt.lates.Run([&](Component* c, size_t i) {
    rt.baseLateUpdateHit = nullptr;
    Call(c, [&] { c->LateUpdate(); });
    if (rt.baseLateUpdateHit == c) {
      c->hooks_->noLateUpdate = true;
      rt.lates.NullAt(i);
    }
  });
  Hooks(rt, Phase::LookAtIK, LoopHook::LookAtIK);
  Hooks(rt, Phase::FullBodyIK, LoopHook::FullBodyIK);
  Hooks(rt, Phase::Layout, LoopHook::Layout);
  Hooks(rt, Phase::Render, LoopHook::Render);
  Hooks(rt, Phase::EndOfFrame, LoopHook::EndOfFrame);

  // Runs after the EndOfFrame hooks, so an object given to Destroy during Update still exists for
  // layout and rendering.
  rt.phase = Phase::Destroy;
  rt.ProcessDestroys();
  rt.phase = Phase::Idle;
}

void PlayerLoop::Step(int frames, float deltaTime) {
  for (int i = 0; i < frames; ++i) RunFrame(deltaTime);
}

PlayerLoop::Phase PlayerLoop::currentPhase() { return Runtime::Get().phase; }

void PlayerLoop::Quit() {
  Runtime& rt = Runtime::Get();
  if (rt.quitting) return;
  // Set before the walk, so a Quit called from OnApplicationQuit returns at once.
  rt.quitting = true;
  std::vector<Ref<GameObject>> roots;
  for (GameObject* g : rt.scene.GetRootGameObjects()) roots.emplace_back(g);
  for (auto& g : roots)
    if (g) QuitWalk(g.get());
}

bool PlayerLoop::isQuitting() { return Runtime::Get().quitting; }

void PlayerLoop::Reset() {
  Runtime& rt = Runtime::Get();
  rt.phase = Phase::Idle;
  // The scene goes first, while quitting still has its old value for the OnDestroy hooks.
  rt.ClearScene();
  rt.scene.setName("Scene");
  rt.quitting = false;
  Time::Reset();
  Random::Reset();
  Container::SetCurrent(nullptr);
  // Iterates over a copy, since a listener may add or remove listeners. Registrations survive the
  // reset.
  auto listeners = rt.resetListeners;
  for (auto& [id, fn] : listeners) SafeCall(fn);
}

int PlayerLoop::AddResetListener(std::function<void()> fn) {
  Runtime& rt = Runtime::Get();
  int id = rt.nextListener++;
  rt.resetListeners.emplace_back(id, std::move(fn));
  return id;
}

void PlayerLoop::RemoveResetListener(int id) {
  std::erase_if(Runtime::Get().resetListeners, [id](const auto& e) { return e.first == id; });
}

size_t PlayerLoop::updateCount() { return Runtime::Get().updates.size(); }
size_t PlayerLoop::lateUpdateCount() { return Runtime::Get().lates.size(); }

}  // namespace engine
