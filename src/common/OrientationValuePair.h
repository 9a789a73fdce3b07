#pragma once

#include <utility>

#include "engine/platform/Screen.h"

namespace quillora {

// One value for portrait and one for landscape.
template <class T>
class OrientationValuePair {
 public:
  T portraitValue{};
  T landscapeValue{};

  OrientationValuePair() = default;
  explicit OrientationValuePair(const T& value) : portraitValue(value), landscapeValue(value) {}
  OrientationValuePair(T portrait, T landscape)
      : portraitValue(std::move(portrait)), landscapeValue(std::move(landscape)) {}
  virtual ~OrientationValuePair() = default;

  // The portrait value for either portrait, the landscape value for either landscape, else defaultValue.
  T GetValue(engine::ScreenOrientation orientation, T defaultValue) const {
    switch (orientation) {
      case engine::ScreenOrientation::Portrait:
      case engine::ScreenOrientation::PortraitUpsideDown: return portraitValue;
      case engine::ScreenOrientation::LandscapeLeft:
      case engine::ScreenOrientation::LandscapeRight: return landscapeValue;
      default: return defaultValue;
    }
  }
};

}  // namespace quillora
