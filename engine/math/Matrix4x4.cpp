/*
 * Implements the matrix type, handing products, inverses, determinants and projections to glm
 * while building and taking apart translation, rotation and scale by hand. Values cross to glm and
 * back as plain copies of 16 floats, which relies on both sides storing columns one after another.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace engine {
namespace {

glm::mat4 ToGlm(const Matrix4x4& m) {
  glm::mat4 g;
  // Copies column by column as stored; changing the field order in Matrix4x4 would silently
  // transpose what glm sees.
  std::memcpy(&g[0][0], m.data(), sizeof(float) * 16);
  return g;
}

Matrix4x4 FromGlm(const glm::mat4& g) {
  Matrix4x4 m;
  std::memcpy(m.data(), &g[0][0], sizeof(float) * 16);
  return m;
}

glm::vec3 ToGlm(const Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const { return FromGlm(ToGlm(*this) * ToGlm(b)); }

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z + m03 * v.w, m10 * v.x + m11 * v.y + m12 * v.z + m13 * v.w,
          m20 * v.x + m21 * v.y + m22 * v.z + m23 * v.w, m30 * v.x + m31 * v.y + m32 * v.z + m33 * v.w};
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
  for (int c = 0; c < 4; ++c)
    if (GetColumn(c) != o.GetColumn(c)) return false;
  return true;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector3 r = MultiplyPoint3x4(p);
  float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
  // With w = 0 there is no finite projected point, so the undivided affine result is returned.
  if (w == 0) return r;
  return r / w;
}

Matrix4x4 Matrix4x4::inverse() const {
  float det = determinant();
  // A singular matrix yields the zero matrix rather than infinities, so callers can test for it.
  if (det == 0 || !std::isfinite(det)) return zero;
  return FromGlm(glm::inverse(ToGlm(*this)));
}

Matrix4x4 Matrix4x4::transpose() const { return FromGlm(glm::transpose(ToGlm(*this))); }

float Matrix4x4::determinant() const { return glm::determinant(ToGlm(*this)); }

Vector3 Matrix4x4::lossyScale() const {
  Vector3 s(Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(), Vector3(m02, m12, m22).magnitude());
  float det3 = m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
  // A negative determinant means the axes are mirrored, but the column lengths cannot tell which
  // one. The sign is put on x by convention: a scale of (1, -1, 1) reads back as (-1, 1, 1).
  if (det3 < 0) s.x = -s.x;
  return s;
}

Quaternion Matrix4x4::rotation() const {
  Vector3 s = lossyScale();
  // A zero axis has no direction to recover, and dividing by it below would fail.
  if (s.x == 0 || s.y == 0 || s.z == 0) return Quaternion::identity;
  Vector3 fwd = Vector3(m02, m12, m22) / s.z;
  Vector3 up = Vector3(m01, m11, m21) / s.y;
  // Two axes are enough because LookRotation rebuilds the third. The mirror sign sits on x, so the
  // y and z columns are divided by positive lengths.
  return Quaternion::LookRotation(fwd, up);
}

bool Matrix4x4::ValidTRS() const {
  float det = determinant();
  if (det == 0 || !std::isfinite(det)) return false;
  // The bottom row is compared exactly, so a projection matrix fails here.
  return m30 == 0 && m31 == 0 && m32 == 0 && m33 == 1;
}

// Applies scale first, then rotation, then translation. The rotation must be unit length, since
// the formula does not normalize it. Example: scale 2 with a 90 degree yaw sends (0, 0, 1) to (2,
// 0, 0) plus pos.
Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& q, const Vector3& s) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
  Matrix4x4 m;
  m.m00 = (1 - 2 * (yy + zz)) * s.x;
  m.m10 = 2 * (xy + wz) * s.x;
  m.m20 = 2 * (xz - wy) * s.x;
  m.m01 = 2 * (xy - wz) * s.y;
  m.m11 = (1 - 2 * (xx + zz)) * s.y;
  m.m21 = 2 * (yz + wx) * s.y;
  m.m02 = 2 * (xz + wy) * s.z;
  m.m12 = 2 * (yz - wx) * s.z;
  m.m22 = (1 - 2 * (xx + yy)) * s.z;
  m.m03 = pos.x;
  m.m13 = pos.y;
  m.m23 = pos.z;
  m.m33 = 1;
  return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) { return TRS(v, Quaternion::identity, Vector3::one); }
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return TRS(Vector3::zero, q, Vector3::one); }
Matrix4x4 Matrix4x4::Scale(const Vector3& s) { return TRS(Vector3::zero, Quaternion::identity, s); }

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
  // glm expects radians, hence the conversion.
  return FromGlm(glm::perspectiveLH_NO(fovDegrees * Mathf::Deg2Rad, aspect, zNear, zFar));
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  return FromGlm(glm::orthoLH_NO(left, right, bottom, top, zNear, zFar));
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
  // The two points must differ and up must not be parallel to the view direction, since glm
  // normalizes vectors derived from them.
  return FromGlm(glm::lookAtLH(ToGlm(from), ToGlm(to), ToGlm(up)));
}

}  // namespace engine
