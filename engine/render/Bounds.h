/*
 * An axis-aligned box stored as centre and half size, with its corners computed on demand. Growing
 * the box goes through the corners and back, while a transform works on centre and half size
 * directly.
 */
#pragma once

#include <algorithm>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {

// Axis-aligned box by centre and half size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  Bounds() = default;
  // Takes the full size, so a size of 2 is stored as an extent of 1.
  Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(const Vector3& lo, const Vector3& hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
  }
  // The box as it stands always counts, even with zero extents, so start from a first point. From
  // -1..1, adding x = 3 gives centre 1 and extent 2.
  void Encapsulate(const Vector3& p) {
    Vector3 lo = min(), hi = max();
    SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
              {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
  }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.min());
    Encapsulate(b.max());
  }
  // Points on the faces count as inside.
  bool Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // The box around this one after a transform.
  Bounds Transformed(const Matrix4x4& m) const {
    Vector3 c = m.MultiplyPoint3x4(center);
    // Absolute values add up each axis's largest reach, so mirrored or rotated boxes stay
    // enclosed: a unit extent turned 45 degrees about z reaches 0.707 + 0.707 = 1.414.
    Vector3 e{std::abs(m.m00) * extents.x + std::abs(m.m01) * extents.y + std::abs(m.m02) * extents.z,
              std::abs(m.m10) * extents.x + std::abs(m.m11) * extents.y + std::abs(m.m12) * extents.z,
              std::abs(m.m20) * extents.x + std::abs(m.m21) * extents.y + std::abs(m.m22) * extents.z};
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
  }
};

}  // namespace engine
