/*
 * Sorts an orientation into portrait or landscape and acts on the result, either by running one of
 * two callbacks or by feeding one action the value for that kind. Both overloads share the same
 * two predicates, so they agree on what counts as which.
 */
#pragma once

#include <functional>

#include "engine/platform/Screen.h"
#include "src/common/OrientationValuePair.h"

namespace quillora {

class ScreenOrientationUtil {
 public:
  static bool isPortrait(engine::ScreenOrientation orientation) {
    return orientation == engine::ScreenOrientation::Portrait ||
           orientation == engine::ScreenOrientation::PortraitUpsideDown;
  }
  // Not the negation of isPortrait: Unknown and AutoRotation give false in both, so callers have
  // to test each kind instead of using a plain else.
  static bool isLandScape(engine::ScreenOrientation orientation) {
    return orientation == engine::ScreenOrientation::LandscapeLeft ||
           orientation == engine::ScreenOrientation::LandscapeRight;
  }

  // Runs the action of the orientation's kind; nothing for Unknown or AutoRotation.
  static void InvokeByOrientation(engine::ScreenOrientation orientation, const std::function<void()>& portaitAction,
                                  const std::function<void()>& landscapeAction) {
    // An empty std::function for the matching kind throws std::bad_function_call; the other
    // callback is not touched.
    if (isPortrait(orientation)) {
      portaitAction();
    } else if (isLandScape(orientation)) {
      landscapeAction();
    }
  }

  // action(portraitValue) or action(landscapeValue); nothing for Unknown or AutoRotation.
  template <class T, class Action>
  static void InvokeByOrientation(engine::ScreenOrientation orientation,
                                  const OrientationValuePair<T>& orientationValuePair, Action&& action) {
    if (isPortrait(orientation)) {
      action(orientationValuePair.portraitValue);
    } else if (isLandScape(orientation)) {
      action(orientationValuePair.landscapeValue);
    }
  }
};

}  // namespace quillora
