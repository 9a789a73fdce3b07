#pragma once

#include <array>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace quillora {

// The least-squares meeting point of camera rays through one printed point, in double precision.
class MultiTriangulation {
 public:
  struct Double3 {
    double x = 0, y = 0, z = 0;
    Double3 operator+(const Double3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Double3 operator-(const Double3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Double3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Double3& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const;
  };
  // 4×4, row-major, acting on 3-vectors through its upper-left 3×3 (last row and column zero).
  using Double4x4 = std::array<std::array<double, 4>, 4>;

  // A ray in world space: `a` the point of its line nearest the origin (so a ⟂ b), `b` its unit direction.
  struct Line {
    Double3 a;
    Double3 b;
  };

  const std::vector<Line>& Lines() const { return lines; }

  // The ray the camera sees through a screen point in -1..1 (origin at the screen's centre, y up).
  static Line CalcLine(const engine::Matrix4x4& projection, const engine::Vector3& cameraPosition,
                       const engine::Quaternion& cameraRotation, const engine::Vector2& screenPoint);
  // Yes when no line is held, else when the new direction differs by more than `threshold` radians from every
  // held one (either sense).
  bool IsSuitable(const Line& line, float threshold) const;
  void Push(const Line& line) { lines.push_back(line); }
  void Push(const engine::Matrix4x4& projection, const engine::Vector3& cameraPosition,
            const engine::Quaternion& cameraRotation, const engine::Vector2& screenPoint) {
    Push(CalcLine(projection, cameraPosition, cameraRotation, screenPoint));
  }
  void Clear() { lines.clear(); }

  // Quasi-Newton (BFGS) minimisation of the summed squared distances to the held lines, from `initial`.
  // Throws std::logic_error when no line is held.
  engine::Vector3 CalcPosition(const engine::Vector3& initial) const;

  double errorFunc(const Double3& p) const;
  Double3 errorFuncD(const Double3& p) const;
  double CalcL(const Double3& p0, const Double3& d0) const;
  Double4x4 UpdateH(const Double3& p1, const Double3& p0, const Double4x4& H0) const;
  static Double4x4 ProductVV(const Double3& a, const Double3& b);

 private:
  std::vector<Line> lines;
};

}  // namespace quillora
