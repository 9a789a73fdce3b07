/*
 * Switches landmark capture on and later off by the clock, each at most once, through Switch,
 * which opens the panel only while setting the toggle.
 */
#include "src/bodytracking/MotionScript.h"

#include "engine/core/Time.h"
#include "src/common/ScriptStep.h"

namespace quillora {

void MotionScript::Update() {
  const float now = engine::Time::time();
  engine::Toggle* landmarks = landmarksToggle.get();
  if (!switchedOn_ && now >= from && now < until && landmarks && landmarks->interactable()) {
    Switch(landmarks);
    switchedOn_ = true;
    ScriptStep::Set("landmark capture on");
  }
  // If the landmarks toggle never became interactable between from and until, nothing is switched
  // off either.
  if (switchedOn_ && !switchedOff_ && now >= until) {
    Switch(disableToggle.get());
    switchedOff_ = true;
    ScriptStep::Set("landmark capture off");
  }
}

void MotionScript::Switch(engine::Toggle* toggle) {
  engine::GameObject* p = panel.get();
  if (!toggle || !p) return;
  const bool wasOpen = p->activeSelf();
  p->SetActive(true);
  toggle->setIsOn(true);
  p->SetActive(wasOpen);
}

}  // namespace quillora
