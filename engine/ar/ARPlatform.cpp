/*
 * Keeps the one AR device and the list of enabled managers, and drives both from a loop hook.
 * Managers enter and leave the list through their OnEnable and OnDisable; each update steps the
 * device first, then runs the managers against its new state.
 */
#include "engine/ar/ARPlatform.h"

#include <algorithm>
#include <vector>

#include "engine/ar/ARDevice.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct PlatformState {
  std::shared_ptr<ARDevice> device;
  std::vector<Ref<ARManager>> managers;
  LoopHookId hook = 0;
  int resetListener = 0;
};

PlatformState& P() {
  static PlatformState s;
  return s;
}

// Searches in registration order. A destroyed manager's Ref yields null, which dynamic_cast passes
// through as null, so it is skipped.
template <class T>
T* FirstOf() {
  for (auto& r : P().managers)
    if (auto* m = dynamic_cast<T*>(r.get())) return m;
  return nullptr;
}

}  // namespace

void ARManager::OnEnable() { ARPlatform::Register(this); }
void ARManager::OnDisable() { ARPlatform::Unregister(this); }

void ARPlatform::Start(std::shared_ptr<ARDevice> device) {
  PlatformState& s = P();
  s.device = std::move(device);
  // A zero id means no hook is installed, so a second Start swaps the device without making the
  // update run twice per frame. The reset listener outlives Stop and is therefore added only once.
  if (!s.hook) s.hook = AddLoopHook(LoopHook::ARUpdate, 0, [] { ARPlatform::Update(); });
  if (!s.resetListener) s.resetListener = PlayerLoop::AddResetListener([] { ARPlatform::Stop(); });
}

void ARPlatform::Stop() {
  PlatformState& s = P();
  if (s.hook) RemoveLoopHook(s.hook);
  s.hook = 0;
  s.device.reset();
  s.managers.clear();
}

ARDevice* ARPlatform::device() { return P().device.get(); }

void ARPlatform::Register(ARManager* m) {
  auto& list = P().managers;
  std::erase_if(list, [](const Ref<ARManager>& r) { return r.get() == nullptr; });
  if (std::none_of(list.begin(), list.end(), [m](const Ref<ARManager>& r) { return r.get() == m; }))
    list.emplace_back(m);
}

void ARPlatform::Unregister(ARManager* m) {
  std::erase_if(P().managers, [m](const Ref<ARManager>& r) { return r.get() == nullptr || r.get() == m; });
}

ARPlaneManager* ARPlatform::planeManager() { return FirstOf<ARPlaneManager>(); }
ARTrackedImageManager* ARPlatform::trackedImageManager() { return FirstOf<ARTrackedImageManager>(); }

void ARPlatform::Update() {
  static const int kSection = FrameProfile::Section("AR managers");
  FrameProfile::Scope profile(kSection);
  PlatformState& s = P();
  if (!s.device) return;
  std::shared_ptr<ARDevice> device = s.device;  // a handler may stop the platform
  device->Update(Time::unscaledDeltaTime());
  // Iterates over a copy because OnARUpdate may enable or disable managers, which edits the shared
  // list. A manager disabled midway is skipped by the check below; one enabled midway waits for
  // the next frame.
  std::vector<Ref<ARManager>> snapshot = s.managers;
  // Equal orders keep registration order; for example -100 (pose driver) runs before 10 (planes),
  // then 30 (occlusion).
  std::stable_sort(snapshot.begin(), snapshot.end(), [](const Ref<ARManager>& a, const Ref<ARManager>& b) {
    int oa = a.get() ? a.get()->arOrder() : 0, ob = b.get() ? b.get()->arOrder() : 0;
    return oa < ob;
  });
  for (auto& r : snapshot)
    if (ARManager* m = r.get(); m && m->isActiveAndEnabled()) m->OnARUpdate(*device);
}

}  // namespace engine
