#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"

namespace engine {

// Sets the scale factor of the canvas on its object each layout step.
//   ConstantPixelSize: scaleFactor.
//   ScaleWithScreenSize: the screen against referenceResolution; MatchWidthOrHeight blends the width and
//     height ratios logarithmically by matchWidthOrHeight (0 width, 1 height); Expand takes the smaller ratio,
//     Shrink the larger.
//   ConstantPhysicalSize: screen dpi (fallbackScreenDPI when unknown) ÷ the physical unit's points per unit.
class CanvasScaler : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
  enum class Unit { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  float referencePixelsPerUnit = 100;
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;
  Unit physicalUnit = Unit::Points;
  float fallbackScreenDPI = 96;
  float defaultSpriteDPI = 96;

  // The factor for a target of `size` pixels (the canvas's render size).
  float ComputeScaleFactor(Vector2 size) const;
  // Applies the factor to the canvas on this object.
  void Handle();
  void OnDisable() override;
};

}  // namespace engine
