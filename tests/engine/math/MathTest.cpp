/*
 * Checks the engine's vector, quaternion, matrix, scalar, plane and rect maths against values that
 * can be worked out by hand. One set of conventions ties the suites together: +X is right, +Y is
 * up, +Z is forward, and a positive 90 degree turn about up carries forward to right. Products of
 * quaternions and of matrices apply the right-hand factor first. The tests share no state and can
 * run in any order. Degenerate inputs, such as a zero axis or a singular matrix, have defined
 * results that are pinned as well.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Math.h"

using namespace engine;

namespace {

// The tolerance is absolute and per component, so the default suits values of roughly unit size;
// Euler angle comparisons, with values in the hundreds, pass a looser one. EXPECT_NEAR does not
// stop the test, so a mismatch in x still lets y and z be reported.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

TEST(Vector3Test, ConventionsAndHelpers) {
  // Pins the operand order: for (0,1,0) x (0,0,1) the x component is 1*1 - 0*0 = 1, which is
  // right. Swapping the operands would give left.
  ExpectNear(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
  ExpectNear(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
  // The 1e-5 cut-off: tiny vectors normalise to zero, not to noise.
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized().sqrMagnitude(), 0.0f);
  ExpectNear(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
  EXPECT_NEAR(Vector3::Angle(Vector3::right, Vector3::forward), 90.0f, 1e-4f);
  // The sign follows the axis: going from forward to right is positive about up, the same sense as
  // AngleAxis(90, up).
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, 1e-4f);
  // A zero vector has no direction, so the angle is defined as exactly 0 instead of a NaN from
  // dividing by a zero length.
  EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::up), 0.0f);
  // The length of the target must cancel out: the dot product is 10 and the squared length 25, so
  // (0,5,0) * 0.4 = (0,2,0).
  ExpectNear(Vector3::Project(Vector3(1, 2, 3), Vector3(0, 5, 0)), Vector3(0, 2, 0));
  ExpectNear(Vector3::Project(Vector3(1, 2, 3), Vector3::zero), Vector3::zero);
  ExpectNear(Vector3::ProjectOnPlane(Vector3(1, 2, 3), Vector3::up), Vector3(1, 0, 3));
  ExpectNear(Vector3::Lerp(Vector3::zero, Vector3::one, 2.0f), Vector3::one);
  ExpectNear(Vector3::LerpUnclamped(Vector3::zero, Vector3::one, 2.0f), Vector3(2, 2, 2));
  ExpectNear(Vector3::MoveTowards(Vector3::zero, Vector3(10, 0, 0), 3), Vector3(3, 0, 0));
  // Slerp keeps the length: both ends are 2 long, so the midpoint is 2 * cos 45 = 1.41421 on each
  // axis, where a straight lerp would give (1,0,1).
  ExpectNear(Vector3::Slerp(Vector3::right * 2, Vector3::forward * 2, 0.5f), Vector3(1.41421f, 0, 1.41421f));
  EXPECT_NEAR(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f, 1e-5f);
}

TEST(QuaternionTest, RotationsFollowTheLeftHandedConventions) {
  struct Case {
    Quaternion q;
    Vector3 in, out;
  } cases[] = {
      {Quaternion::AngleAxis(90, Vector3::up), Vector3::forward, Vector3::right},  // quarter turn about Y
      {Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right},
      {Quaternion::Euler(90, 0, 0), Vector3::forward, Vector3::down},  // positive pitch looks down
      {Quaternion::Euler(0, 0, 90), Vector3::right, Vector3::up},
      {Quaternion::AngleAxis(180, Vector3::up), Vector3::right, Vector3::left},
      {Quaternion::AngleAxis(90, Vector3(0, 5, 0)), Vector3::forward, Vector3::right},  // axis normalised
  };
  for (const auto& c : cases) ExpectNear(c.q * c.in, c.out);
  // A zero axis gives no rotation rather than NaN.
  EXPECT_TRUE(Quaternion::AngleAxis(45, Vector3::zero) == Quaternion::identity);
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
  // Euler takes its arguments as x, y, z, but the matching product is Y * X * Z, whose rightmost
  // factor acts first. Three different angles make a swapped order show.
  Quaternion composed = Quaternion::AngleAxis(30, Vector3::up) * Quaternion::AngleAxis(20, Vector3::right) *
                        Quaternion::AngleAxis(10, Vector3::forward);
  EXPECT_TRUE(Quaternion::Euler(20, 30, 10) == composed);
  // `a * b` applies b first.
  Quaternion yThenX = Quaternion::AngleAxis(90, Vector3::right) * Quaternion::AngleAxis(90, Vector3::up);
  // The turn about up goes first and takes forward to right, which the turn about right then
  // leaves alone. In the opposite order forward would end at down.
  ExpectNear(yThenX * Vector3::forward, Vector3::right);
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
  // Covers the poles (pitch 90 and 270), a pitch close to one (89), negative input, and angles
  // next to the 360 wrap.
  const Vector3 angles[] = {{0, 0, 0},   {10, 20, 30}, {350, 10, 200}, {-30, -45, -60}, {89, 45, 10},
                            {90, 30, 0}, {270, 10, 0}, {45, 180, 90},  {0, 359.5f, 0}};
  for (const Vector3& e : angles) {
    Quaternion q = Quaternion::Euler(e);
    Vector3 back = q.eulerAngles();
    // Each angle must lie in [0, 360), so 360 itself is out and -30 has to come back as 330.
    for (float v : {back.x, back.y, back.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // Compares rotations and not the triples, because several triples can describe one
    // orientation: at pitch 90 yaw and roll turn about the same line, and only their combination
    // can be recovered.
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), q), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
  // With pitch strictly between -90 and 90 the triple itself is recovered, apart from the wrap:
  // -45 + 360 = 315.
  ExpectNear(Quaternion::Euler(10, 20, 30).eulerAngles(), Vector3(10, 20, 30), 1e-3f);
  ExpectNear(Quaternion::Euler(-30, -45, -60).eulerAngles(), Vector3(330, 315, 300), 1e-3f);
}

TEST(QuaternionTest, LookRotationIsAlwaysFinite) {
  Quaternion upq = Quaternion::LookRotation(Vector3::up);
  ASSERT_TRUE(Finite(upq));
  ExpectNear(upq * Vector3::forward, Vector3::up);
  // With forward parallel to the up hint their cross product is zero, so it gives no right axis to
  // normalise. The result must still be finite and send forward to the asked direction; the roll
  // is left open.
  Quaternion downq = Quaternion::LookRotation(Vector3::down, Vector3::up);
  ASSERT_TRUE(Finite(downq));
  ExpectNear(downq * Vector3::forward, Vector3::down);
  EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero) == Quaternion::identity);
  EXPECT_TRUE(Finite(Quaternion::LookRotation(Vector3::forward, Vector3::zero)));

  Quaternion q = Quaternion::LookRotation(Vector3(1, 0, 1), Vector3::up);
  ExpectNear(q * Vector3::forward, Vector3(1, 0, 1).normalized());
  ExpectNear(q * Vector3::up, Vector3::up);
  // Up is only a hint: the result's up is the closest perpendicular to forward.
  Quaternion tilted = Quaternion::LookRotation(Vector3::forward, Vector3(0, 1, -1));
  ExpectNear(tilted * Vector3::up, Vector3::up);
}

TEST(QuaternionTest, FromToRotationInverseAndInterpolation) {
  ExpectNear(Quaternion::FromToRotation(Vector3::right, Vector3::up) * Vector3::right, Vector3::up);
  // Opposite vectors have a zero cross product and therefore no unique axis. Any half turn about a
  // perpendicular is valid, so only the place where forward lands is checked.
  Quaternion half = Quaternion::FromToRotation(Vector3::forward, Vector3::back);
  ASSERT_TRUE(Finite(half));
  ExpectNear(half * Vector3::forward, Vector3::back);

  Quaternion q = Quaternion::Euler(12, 34, 56);
  EXPECT_TRUE(Quaternion::Inverse(q) * q == Quaternion::identity);
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), Vector3(1, 2, 3));

  // The two rotations are 90 degrees apart, which makes the expected angles below plain fractions
  // of 90: t = 0.5 gives 45, t = 2 stops at 90 when clamped and reaches 180 when not.
  Quaternion a = Quaternion::identity, b = Quaternion::AngleAxis(90, Vector3::up);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 2.0f)), 90.0f, 1e-3f);  // clamped
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::SlerpUnclamped(a, b, 2.0f)), 180.0f, 1e-2f);
  // The negated quaternion is the same rotation: interpolate the short way.
  Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  // The dot product of a and negB is negative. Without flipping a sign, the midpoint would lie 135
  // degrees from a instead of 45.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, negB, 0.5f)), 45.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, negB, 1.0f)), 90.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30)), 30.0f, 1e-3f);
  // A step larger than the remaining 90 degrees stops at b and does not overshoot.
  EXPECT_TRUE(Quaternion::RotateTowards(a, b, 200) == b);
  // Small angles are not rounded to zero.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::AngleAxis(0.05f, Vector3::up)), 0.05f, 1e-3f);
  // There is no length to divide by, so normalising falls back to identity.
  EXPECT_TRUE(Quaternion::Normalize(Quaternion(0, 0, 0, 0)) == Quaternion::identity);
}

TEST(Matrix4x4Test, AccessorsByRowAndColumn) {
  Matrix4x4 m;
  // Each cell holds row * 10 + column, so a value names its own cell and a swapped row and column
  // shows at once: m12 must read 12, not 21.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(r * 10 + c);
  EXPECT_EQ(m.m00, 0);
  EXPECT_EQ(m.m02, 2);
  EXPECT_EQ(m.m12, 12);
  EXPECT_EQ(m.m11, 11);
  EXPECT_EQ(m.m30, 30);
  // Column-major storage, as GL and GLM expect.
  EXPECT_EQ(m[1], 10);
  // The flat index is column * 4 + row: index 4 is row 0 of column 1, and index 14 is row 2 of
  // column 3, hence 23.
  EXPECT_EQ(m[4], 1);
  EXPECT_EQ(m.data()[14], 23);
  EXPECT_TRUE(m.GetRow(1) == Vector4(10, 11, 12, 13));
  EXPECT_TRUE(m.GetColumn(2) == Vector4(2, 12, 22, 32));

  Matrix4x4 t = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::identity, Vector3::one);
  // Translation sits in the last column, not in the last row.
  EXPECT_EQ(t.m03, 1);
  EXPECT_EQ(t.m13, 2);
  EXPECT_EQ(t.m23, 3);
}

TEST(Matrix4x4Test, TransformsAndInverse) {
  Quaternion q = Quaternion::AngleAxis(90, Vector3::up);
  Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), q, Vector3(2, 2, 2));
  // TRS scales, then rotates, then translates: (0,0,1) becomes (0,0,2), then (2,0,0), then
  // (3,2,3).
  ExpectNear(m.MultiplyPoint3x4(Vector3::forward), Vector3(3, 2, 3));
  // A direction ignores the translation but still takes the rotation and the scale.
  ExpectNear(m.MultiplyVector(Vector3::forward), Vector3(2, 0, 0));
  ExpectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(Vector3(4, 5, 6))), Vector3(4, 5, 6));
  EXPECT_TRUE(m * m.inverse() == Matrix4x4::identity);
  EXPECT_TRUE(m.rotation() == q);
  ExpectNear(m.lossyScale(), Vector3(2, 2, 2));
  EXPECT_TRUE(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse() == Matrix4x4::zero);  // singular
  // Product order: (a * b) applies b first.
  Matrix4x4 ab = Matrix4x4::Translate(Vector3(5, 0, 0)) * Matrix4x4::Rotate(q);
  // The rotation gives (1,0,0) and the move then adds 5. The other order would give (1,0,-5).
  ExpectNear(ab.MultiplyPoint3x4(Vector3::forward), Vector3(6, 0, 0));
}

TEST(Matrix4x4Test, ProjectionsAreLeftHanded) {
  Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.1f, 100);
  // +Z is in front of the camera: near maps to -1, far to +1.
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, 0.1f)).z, -1.0f, 1e-4f);
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, 100)).z, 1.0f, 1e-3f);
  // Top of the view at the vertical half-angle.
  float y = std::tan(30 * Mathf::Deg2Rad) * 10;
  // The field of view of 60 is vertical, so at depth 10 the top edge is 10 * tan 30, about 5.77.
  // Getting 1 from that needs the divide by w, which is why the projection tests use MultiplyPoint
  // and not MultiplyPoint3x4.
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, y, 10)).y, 1.0f, 1e-4f);
  Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0, 10);
  // The right, top, far corner of the box lands on the (1,1,1) corner of clip space.
  ExpectNear(o.MultiplyPoint(Vector3(2, 1, 10)), Vector3(1, 1, 1));
  Matrix4x4 view = Matrix4x4::LookAt(Vector3(0, 0, -5), Vector3::zero, Vector3::up);
  // Seen from z = -5 the origin is 5 ahead, and view space keeps it at positive z.
  ExpectNear(view.MultiplyPoint3x4(Vector3::zero), Vector3(0, 0, 5));
}

TEST(MathfTest, KnownValues) {
  // Repeat wraps into [0, length), so -1 over 3 gives 2. PingPong(5, 2) is one step into its
  // second cycle of 4, hence 1. DeltaAngle takes the short way round and gives +180 for a half
  // turn. InverseLerp with equal ends gives 0 and no division by zero. SmoothStep at 0.25 is 3 *
  // 0.0625 - 2 * 0.015625 = 0.15625. LerpAngle adds half of the 20 degree difference to 350 and
  // does not wrap the 360.
  struct Case {
    float got, want;
  } cases[] = {
      {Mathf::Repeat(-1, 3), 2},
      {Mathf::Repeat(7.5f, 2.5f), 0},
      {Mathf::PingPong(3, 2), 1},
      {Mathf::PingPong(5, 2), 1},
      {Mathf::DeltaAngle(10, 350), -20},
      {Mathf::DeltaAngle(350, 10), 20},
      {Mathf::DeltaAngle(0, 180), 180},
      {Mathf::InverseLerp(2, 2, 5), 0},
      {Mathf::InverseLerp(0, 10, 2.5f), 0.25f},
      {Mathf::InverseLerp(0, 10, 20), 1},
      {Mathf::Lerp(0, 10, -1), 0},
      {Mathf::LerpUnclamped(0, 10, -1), -10},
      {Mathf::Clamp01(1.5f), 1},
      {Mathf::Clamp(5.0f, 1.0f, 3.0f), 3},
      {Mathf::MoveTowards(0, 10, 4), 4},
      {Mathf::MoveTowards(9, 10, 4), 10},
      {Mathf::SmoothStep(0, 1, 0.5f), 0.5f},
      {Mathf::SmoothStep(0, 1, 0.25f), 0.15625f},
      {Mathf::Sign(0), 1},
      {Mathf::LerpAngle(350, 10, 0.5f), 360},
  };
  // The table holds only results, so the index is what identifies a failing row.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(cases[i].got, cases[i].want, 1e-5f) << "case " << i;
  // In float, 1 + 1e-7 rounds to the next value above 1, so the two differ by a single step.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
  EXPECT_NEAR(Mathf::Deg2Rad * 180, Mathf::PI, 1e-6f);
  // A half rounds to the even neighbour, so 2.5 gives 2 and not 3.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  // Both variables live outside the loop because each step continues from the last position and
  // velocity. 200 steps of 1/60 s are about 3.3 s, some 33 times the smoothing time of 0.1.
  float vel = 0, x = 0;
  for (int i = 0; i < 200; ++i) x = Mathf::SmoothDamp(x, 1, vel, 0.1f, 1.0f / 60);
  EXPECT_NEAR(x, 1.0f, 1e-3f);
}

TEST(PlaneTest, Raycast) {
  Plane floor(Vector3::up, Vector3(0, -1, 0));
  float enter = 0;
  EXPECT_TRUE(floor.Raycast(Ray(Vector3::zero, Vector3::down), enter));
  EXPECT_NEAR(enter, 1.0f, 1e-6f);
  // Pointing away from the plane and running parallel to it both count as a miss.
  EXPECT_FALSE(floor.Raycast(Ray(Vector3::zero, Vector3::up), enter));
  EXPECT_FALSE(floor.Raycast(Ray(Vector3::zero, Vector3::right), enter));
  // The far x edge is exclusive: 1.9 is inside and 2 is not, so two rects side by side do not both
  // claim a point on their shared edge.
  EXPECT_TRUE(Rect(0, 0, 2, 1).Contains(Vector2(1.9f, 0.5f)));
  EXPECT_FALSE(Rect(0, 0, 2, 1).Contains(Vector2(2, 0.5f)));
}
