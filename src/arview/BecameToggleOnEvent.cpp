#include "src/arview/BecameToggleOnEvent.h"

#include "engine/core/Debug.h"
#include "engine/ui/Toggle.h"

namespace quillora {

void BecameToggleOnEvent::Awake() {
  engine::Toggle* toggle = GetComponent<engine::Toggle>();
  if (!toggle) {
    engine::Debug::LogError("BecameToggleOnEvent: no toggle on \"" + name() + "\"");
    return;
  }
  toggle_ = toggle;
  token_ = toggle->onValueChanged.Add([this](bool on) {
    if (on) myEvent.Invoke();
  });
}

void BecameToggleOnEvent::OnDestroy() {
  // The toggle may outlive this component (it is removed on its own); its handler must not call into freed memory.
  if (engine::Toggle* t = toggle_.get()) t->onValueChanged.Remove(token_);
}

}  // namespace quillora
