/*
 * Holds colours as four floats or four bytes, with implicit conversion both ways. Float arithmetic
 * works on alpha as well and does not clamp, so values may leave 0..1 until conversion to bytes
 * clamps them. The conversion is a plain scale by 255, with no gamma curve.
 */
#pragma once

#include <cstdint>

#include "engine/math/Mathf.h"
#include "engine/math/Vector4.h"

namespace engine {

// Linear RGBA, components 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr operator Vector4() const { return {r, g, b, a}; }

  static const Color white, black, red, green, blue, yellow, cyan, magenta, gray, grey, clear;

  // Adding two opaque colours gives alpha 2.
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  bool operator==(const Color& o) const { return Vector4(*this) == Vector4(o); }
  bool operator!=(const Color& o) const { return !(*this == o); }
  // `t` is clamped, so the result never extrapolates past x or y.
  static Color Lerp(const Color& x, const Color& y, float t) {
    t = Mathf::Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
};

// The constants are defined out here because Color is still incomplete inside its own body;
// `inline` lets several source files include them.
inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
// Not pure yellow: as bytes it is (255, 235, 4).
inline constexpr Color Color::yellow{1, 0.92156863f, 0.015686275f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};

// 8-bit RGBA.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color32&) const = default;
  Color32(const Color& c) : r(To8(c.r)), g(To8(c.g)), b(To8(c.b)), a(To8(c.a)) {}
  constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

 private:
  // Clamping first keeps the cast in range, and adding 0.5 makes its truncation round to nearest:
  // 0.5 gives 127.5 + 0.5 = 128, while 1 gives 255.5, cut to 255.
  static uint8_t To8(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
};

}  // namespace engine
