/*
 * Finds the point with the least summed squared distance to a set of lines. CalcLine turns a
 * camera pose and screen point into a line, IsSuitable lets a caller test its direction before
 * Push, and CalcPosition then iterates over the held lines. Each iteration takes the gradient from
 * errorFuncD, a step length from CalcL and a refreshed inverse-curvature estimate from UpdateH.
 */
#include "src/markers/MultiTriangulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillora {

using namespace engine;

double MultiTriangulation::Double3::Length() const { return std::sqrt(Dot(*this)); }

namespace {

using D3 = MultiTriangulation::Double3;
using M4 = MultiTriangulation::Double4x4;

D3 Apply(const M4& m, const D3& v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        r[static_cast<size_t>(i)][static_cast<size_t>(j)] +=
            a[static_cast<size_t>(i)][static_cast<size_t>(k)] * b[static_cast<size_t>(k)][static_cast<size_t>(j)];
  return r;
}

bool Finite(const D3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

MultiTriangulation::Line MultiTriangulation::CalcLine(const Matrix4x4& m, const Vector3& c, const Quaternion& q,
                                                      const Vector2& s) {
  // The projection sends a camera-space point (x, y, f), f forward, to u = (m00 x + m02 z) / (m32 z) with z = m32 f
  // (+Z forward here: m32 = 1; a -Z-forward matrix has m32 = -1), so x / f = (u - m32 m02) / m00.
  const float sign = m.m32 < 0.0f ? -1.0f : 1.0f;
  // m00 and m11 must not be 0. With m00 = 2, m02 = 0 and s.x = 0.5 the direction has x / f = 0.25.
  Vector3 d((s.x - sign * m.m02) / m.m00, (s.y - sign * m.m12) / m.m11, 1.0f);
  d = d.normalized();
  Vector3 bw = q * d;
  D3 b{bw.x, bw.y, bw.z};
  D3 cd{c.x, c.y, c.z};
  // Removes the part of the camera position that lies along the ray: c = (1, 2, 3) with b = (0, 0,
  // 1) gives a = (1, 2, 0). The error terms below rely on a ⟂ b and on b having length 1.
  D3 a = cd - b * cd.Dot(b);
  return {a, b};
}

bool MultiTriangulation::IsSuitable(const Line& line, float threshold) const {
  if (lines.empty()) return true;
  const Vector3 nb(static_cast<float>(line.b.x), static_cast<float>(line.b.y), static_cast<float>(line.b.z));
  float largest = -std::numeric_limits<float>::infinity();
  for (const Line& held : lines) {
    Vector3 hb(static_cast<float>(held.b.x), static_cast<float>(held.b.y), static_cast<float>(held.b.z));
    largest = std::max(largest, Vector3::Dot(hb, nb));
  }
  // Rounding can push the dot product of equal directions just above 1. acos then gives NaN, the
  // comparison is false and the line is refused.
  return threshold < std::acos(std::abs(largest));
}

double MultiTriangulation::errorFunc(const Double3& p) const {
  double sum = 0;
  for (const Line& l : lines) {
    double pb = p.Dot(l.b);
    // This is |p - b(p·b) - a|² multiplied out, with a·b = 0 and |b| = 1. For a = (1, 0, 0), b =
    // (0, 0, 1) and p = (3, 0, 5) it is 1 + 34 - 25 - 6 = 4, a distance of 2.
    sum += l.a.Dot(l.a) + p.Dot(p) - pb * pb - 2.0 * p.Dot(l.a);
  }
  return sum;
}

MultiTriangulation::Double3 MultiTriangulation::errorFuncD(const Double3& p) const {
  if (lines.empty()) throw std::logic_error("MultiTriangulation: no lines");
  // The gradient of one term of errorFunc. The same line and point give (4, 0, 0), which points
  // away from the line.
  auto term = [&p](const Line& l) { return (p - l.b * p.Dot(l.b) - l.a) * 2.0; };
  D3 sum = term(lines.front());
  for (size_t i = 1; i < lines.size(); ++i) sum = sum + term(lines[i]);
  return sum;
}

double MultiTriangulation::CalcL(const Double3& p0, const Double3& d0) const {
  const double e0 = errorFunc(p0);
  const double slope = errorFuncD(p0).Dot(d0);
  double alpha = 1.0;
  for (int i = 0; i < 10000; ++i) {
    // Halves the step until the error falls by at least half of what the slope predicts. From
    // error 4 with slope -16, a full step that leaves the error at 4 fails, and a half step that
    // reaches 0 passes since -4 <= -4. After 1074 halvings alpha underflows to 0, which
    // CalcPosition takes as the sign to stop.
    alpha = std::pow(0.5, i);
    if (errorFunc(p0 + d0 * alpha) - e0 <= alpha * 0.5 * slope) return alpha;
  }
  return alpha;
}

MultiTriangulation::Double4x4 MultiTriangulation::ProductVV(const Double3& a, const Double3& b) {
  M4 r{};
  const double av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[static_cast<size_t>(i)][static_cast<size_t>(j)] = av[i] * bv[j];
  return r;
}

MultiTriangulation::Double4x4 MultiTriangulation::UpdateH(const Double3& p1, const Double3& p0,
                                                          const Double4x4& H0) const {
  const D3 s = p1 - p0;
  const D3 y = errorFuncD(p1) - errorFuncD(p0);
  const double rho = y.Dot(s);
  // Zero curvature (a zero step, or degenerate rays) would divide by zero: keep the old estimate of H.
  if (!(std::abs(rho) > 1e-300) || !std::isfinite(rho)) return H0;
  const D3 Hy = Apply(H0, y);
  // The update makes H1 map the gradient change y back to the step s. With s = (1, 0, 0), y = (2,
  // 0, 0) and H0 the identity, rho = 2 and k = 1.5, so the first entry becomes 1 + 1.5 - 4 / 2 =
  // 0.5, the inverse of the curvature 2.
  const double k = (1.0 + y.Dot(Hy) / rho) / rho;
  const M4 ss = ProductVV(s, s);
  const M4 syH = Mul(ProductVV(s, y), H0);
  const M4 Hys = Mul(H0, ProductVV(y, s));
  M4 H1 = H0;
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j) H1[i][j] += k * ss[i][j] - (syH[i][j] + Hys[i][j]) / rho;
  return H1;
}

Vector3 MultiTriangulation::CalcPosition(const Vector3& initial) const {
  if (lines.empty()) throw std::logic_error("MultiTriangulation: no lines");
  D3 p{initial.x, initial.y, initial.z};
  M4 H{};
  // Starting from the identity makes the first step plain steepest descent.
  H[0][0] = H[1][1] = H[2][2] = 1.0;
  for (int iter = 0; iter < 99; ++iter) {
    D3 g = errorFuncD(p);
    if (g.Length() < 0.001) break;
    D3 d = Apply(H, g) * -1.0;
    double alpha = CalcL(p, d);
    // No step that decreases the error: the point cannot improve (and a zero step would stall the update).
    if (!(alpha > 0.0)) break;
    D3 p1 = p + d * alpha;
    // Keeps the last finite point as the result.
    if (!Finite(p1)) break;
    // Needs both points, so it must run before p is overwritten.
    H = UpdateH(p1, p, H);
    p = p1;
  }
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

}  // namespace quillora
