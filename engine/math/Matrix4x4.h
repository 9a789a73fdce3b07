#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// 4x4 matrix for column vectors. Fields are named mRC (row R, column C) and stored column by column, the same
// layout as a glm::mat4, so the storage can be handed to GL as it is.
struct Matrix4x4 {
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  static const Matrix4x4 identity, zero;

  // By row and column.
  float& operator()(int row, int col) { return (&m00)[col * 4 + row]; }
  float operator()(int row, int col) const { return (&m00)[col * 4 + row]; }
  // By storage index (column-major: index = col * 4 + row).
  float& operator[](int index) { return (&m00)[index]; }
  float operator[](int index) const { return (&m00)[index]; }
  const float* data() const { return &m00; }
  float* data() { return &m00; }

  Vector4 GetRow(int row) const { return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)}; }
  Vector4 GetColumn(int col) const { return {(*this)(0, col), (*this)(1, col), (*this)(2, col), (*this)(3, col)}; }
  void SetRow(int row, const Vector4& v) {
    (*this)(row, 0) = v.x;
    (*this)(row, 1) = v.y;
    (*this)(row, 2) = v.z;
    (*this)(row, 3) = v.w;
  }
  void SetColumn(int col, const Vector4& v) {
    (*this)(0, col) = v.x;
    (*this)(1, col) = v.y;
    (*this)(2, col) = v.z;
    (*this)(3, col) = v.w;
  }

  Matrix4x4 operator*(const Matrix4x4& b) const;
  Vector4 operator*(const Vector4& v) const;
  bool operator==(const Matrix4x4& o) const;
  bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

  // Full projective transform (divides by w).
  Vector3 MultiplyPoint(const Vector3& p) const;
  // Affine transform of a point (ignores the bottom row).
  Vector3 MultiplyPoint3x4(const Vector3& p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
  }
  // Direction: no translation.
  Vector3 MultiplyVector(const Vector3& v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
  }

  Matrix4x4 inverse() const;  // zero matrix when singular
  Matrix4x4 transpose() const;
  float determinant() const;
  bool isIdentity() const { return *this == identity; }
  // Rotation and scale of a TRS matrix.
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  bool ValidTRS() const;
  void SetTRS(const Vector3& pos, const Quaternion& q, const Vector3& s) { *this = TRS(pos, q, s); }

  static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s);
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& s);
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
  static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
  // View space looks down +Z (left-handed); clip depth -1..1 (GL). fov is vertical, in degrees.
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // World-to-view matrix of an eye at `from` looking at `to` (left-handed view space, +Z forward).
  static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);
};

inline constexpr Matrix4x4 Matrix4x4::identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Matrix4x4 Matrix4x4::zero{};

}  // namespace engine
