#include "src/common/ScreenOrientationManager.h"

#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace quillora {

void ScreenOrientationManager::LimitOrientation(bool portrait, bool landscapeLeft, bool landscapeRight,
                                                bool portraitUpsideDown) {
  engine::Screen::setAutorotateToPortrait(portrait);
  engine::Screen::setAutorotateToLandscapeLeft(landscapeLeft);
  engine::Screen::setAutorotateToLandscapeRight(landscapeRight);
  engine::Screen::setAutorotateToPortraitUpsideDown(portraitUpsideDown);
}

void ScreenOrientationManager::Start() {
  screenRotaionListeners_.clear();
  for (IScreenRotaionListener* listener : GetComponentsInChildren<IScreenRotaionListener>(true)) {
    screenRotaionListeners_.emplace_back(listener);
  }
  if (invokeAtStart) {
    // Never the current orientation, so every listener gets its first call now.
    lastScreenOrientation_ = engine::ScreenOrientation::AutoRotation;
    CheckOrientation();
  } else {
    lastScreenOrientation_ = engine::Screen::orientation();
  }
}

void ScreenOrientationManager::Update() { CheckOrientation(); }

void ScreenOrientationManager::CheckOrientation() {
  const engine::ScreenOrientation current = engine::Screen::orientation();
  if (current == lastScreenOrientation_) return;
  const engine::ScreenOrientation last = lastScreenOrientation_;
  // Updated first: a listener that throws must not make the same rotation come round again every frame.
  lastScreenOrientation_ = current;
  // A copy, in case a listener's call reaches back into this component.
  const auto listeners = screenRotaionListeners_;
  for (const auto& listener : listeners) {
    if (!listener) continue;  // destroyed since start
    try {
      listener->OnScreenRotated(current, last);
    } catch (const std::exception& e) {
      engine::Debug::LogException(e);
    } catch (...) {
      engine::Debug::LogException(std::current_exception());
    }
  }
}

}  // namespace quillora
