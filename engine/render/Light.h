#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

// A light. The toon and lit programs use the brightest enabled directional light (its direction is its
// transform's forward).
class Light : public Behaviour {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white;
  float intensity = 1.0f;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The light the built-in programs use this frame, or null.
  static Light* MainLight();
};

// Scene-wide lighting values.
struct RenderSettings {
  static Color ambientLight;
};

}  // namespace engine
