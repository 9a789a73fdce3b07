/*
 * Keeps the list of registered toggles and sees to it that one at a time is on. Toggles report
 * through NotifyToggleOn, and the group answers by calling their setters, which come back to it
 * through AnyTogglesOn. The list may hold refs that have gone null, so readers check each one and
 * removals sweep them out.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle* t) {
  if (!t) return;
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
  // Copy: turning toggles off may unregister them.
  std::vector<Ref<Toggle>> list = toggles_;
  for (auto& r : list) {
    Toggle* other = r.get();
    if (!other || other == t) continue;
    if (sendCallback)
      other->setIsOn(false);
    else
      other->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (r && r->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r && r->isOn()) out.push_back(r.get());
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  auto on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff;
  // Lifted for the loop, since Toggle::Set would otherwise turn the last one straight back on.
  allowSwitchOff = true;
  std::vector<Ref<Toggle>> list = toggles_;
  for (auto& r : list)
    if (Toggle* t = r.get()) sendCallback ? t->setIsOn(false) : t->SetIsOnWithoutNotify(false);
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  // Null refs go first, so that front() below can be dereferenced.
  std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) toggles_.front()->setIsOn(true);
  // More than one on (set up so in the scene): keep the first.
  auto on = ActiveToggles();
  if (on.size() > 1) NotifyToggleOn(on.front());
}

}  // namespace engine
