#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/PlayerLoop.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/platform/Screen.h"
#include "src/markers/QRCodePositioner.h"
#include "tests/src/markers/MarkersTestSupport.h"

using namespace quillora;

using namespace engine;
using markerstest::PumpUntilDone;

namespace {

using Line = MultiTriangulation::Line;

Line RayThrough(const Vector3& from, const Vector3& to) {
  Vector3 b = (to - from).normalized();
  MultiTriangulation::Double3 bd{b.x, b.y, b.z}, c{from.x, from.y, from.z};
  return {c - bd * c.Dot(bd), bd};
}

struct View {
  Vector3 position;
  Quaternion rotation;
};

// A camera 0.5 m from the code's centre, turned `yaw` and `pitch` degrees around it, looking at it.
View ViewAround(const Vector3& centre, float yaw, float pitch) {
  Vector3 dir = Quaternion::Euler(pitch, yaw, 0) * Vector3(0, 0, -1);
  Vector3 pos = centre + dir * 0.5f;
  return {pos, Quaternion::LookRotation(centre - pos, Vector3::up)};
}

class QRCodePositionerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
  }
  void TearDown() override { PlayerLoop::Reset(); }
  void MeasureFiveViews();

  // Decoder points (image pixels, y up as in a camera texture) of world points seen from a view: the inverse of
  // the positioner's image-to-screen mapping for the current orientation.
  std::vector<Vector2> ImagePoints(const View& v, const std::vector<Vector3>& world) const {
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    const float scale = std::max(std::max(sw, sh) / std::max(iw, ih), std::min(sw, sh) / std::min(iw, ih));
    std::vector<Vector2> out;
    for (const Vector3& p : world) {
      Vector3 local = Quaternion::Inverse(v.rotation) * (p - v.position);
      // A GL-style matrix (the engine camera's) looks down -Z in view space.
      if (projection.m32 < 0) local.z = -local.z;
      Vector3 ndc = projection.MultiplyPoint(local);
      Vector2 t(ndc.x * sw * 0.5f, ndc.y * sh * 0.5f);
      Vector2 img;
      switch (Screen::orientation()) {
        case ScreenOrientation::Portrait: img = Vector2(-t.y, t.x); break;
        case ScreenOrientation::LandscapeRight: img = Vector2(-t.x, -t.y); break;
        case ScreenOrientation::PortraitUpsideDown: img = Vector2(t.y, -t.x); break;
        default: img = t; break;
      }
      out.emplace_back(img.x / scale + iw * 0.5f, img.y / scale + ih * 0.5f);
    }
    return out;
  }

  Matrix4x4 projection = Matrix4x4::Perspective(50.0f, 0.75f, 0.05f, 20.0f);
  // GL style as the engine's cameras report it (view space looking down -Z), with an off-centre principal point.
  static Matrix4x4 GlProjection() {
    Matrix4x4 m;
    const float n = 0.05f, f = 20.0f;
    m.m00 = 2.4f, m.m11 = 1.8f, m.m02 = 0.07f, m.m12 = -0.05f;
    m.m22 = -(f + n) / (f - n), m.m23 = -2.0f * f * n / (f - n), m.m32 = -1.0f;
    return m;
  }
  float iw = 1280, ih = 960;
};

}  // namespace

TEST_F(QRCodePositionerTest, RaysThroughOnePointMeetThere) {
  MultiTriangulation t;
  const Vector3 target(0, 0, 1);
  for (Vector3 c : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, -1, 0)})
    t.Push(RayThrough(c, target));
  Vector3 p = t.CalcPosition(Vector3::zero);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 1.0f, 1e-3f);
  EXPECT_NEAR(t.errorFunc({0, 0, 1}), 0.0, 1e-6);

  MultiTriangulation empty;
  EXPECT_THROW(empty.CalcPosition(Vector3::zero), std::logic_error);
}

// Parallel rays have no single nearest point; the minimisation still ends with a finite point on their middle
// line instead of dividing by zero curvature.
TEST_F(QRCodePositionerTest, ParallelRaysGiveAFinitePoint) {
  MultiTriangulation t;
  t.Push(RayThrough({0, 0, 0}, {0, 0, 1}));
  t.Push(RayThrough({0.2f, 0, 0}, {0.2f, 0, 1}));
  Vector3 p = t.CalcPosition(Vector3::zero);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, 0.1f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  // Zero step, zero curvature: the inverse Hessian stays as it was.
  MultiTriangulation::Double4x4 h{};
  h[0][0] = h[1][1] = h[2][2] = 1.0;
  EXPECT_EQ(t.UpdateH({1, 2, 3}, {1, 2, 3}, h), h);
}

TEST_F(QRCodePositionerTest, ViewsCloserThanSevenDegreesAreDroppedAndFiveViewsGiveTheSize) {
  for (const Matrix4x4& m : {Matrix4x4::Perspective(50.0f, 0.75f, 0.05f, 20.0f), GlProjection()}) {
    projection = m;
    SCOPED_TRACE(m.m32 < 0 ? "GL-style projection" : "+Z-forward projection");
    MeasureFiveViews();
  }
}

void QRCodePositionerTest::MeasureFiveViews() {
  Screen::SetSize(960, 1280);  // portrait, the camera image in the sensor's landscape orientation
  Screen::SetDeviceOrientation(ScreenOrientation::Portrait);
  ASSERT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  // Finder centres of a 0.1 m code on a table, top-left at the corner.
  const Vector3 bl(0.2f, 0.8f, 1.0f), tl(0.2f, 0.8f, 1.1f), tr(0.3f, 0.8f, 1.1f);
  const Vector3 centre = (bl + tr) * 0.5f;
  QRCodePositioner positioner;

  auto push = [&](const View& v) {
    std::vector<Vector2> pts = ImagePoints(v, {bl, tl, tr});
    return positioner.Push(projection, pts, v.position, v.rotation, {iw, ih});
  };
  push(ViewAround(centre, 0, 60));
  EXPECT_EQ(positioner.finderPositionerBLLines().size(), 1u) << "the first view is always taken";
  push(ViewAround(centre, 3, 60));
  EXPECT_EQ(positioner.finderPositionerBLLines().size(), 1u) << "3 degrees apart: dropped for all three";
  EXPECT_EQ(positioner.lastQRFinderPositions().size(), 3u);

  const float views[][2] = {{25, 60}, {-25, 60}, {0, 35}};
  for (auto& v : views) push(ViewAround(centre, v[0], v[1]));
  EXPECT_EQ(positioner.finderPositionerTRLines().size(), 4u);
  EXPECT_FALSE(positioner.canCalculate());
  auto early = positioner.EstimatePosition();
  ASSERT_TRUE(PumpUntilDone(early));
  EXPECT_FALSE(early.GetResult()) << "four views are not enough";

  push(ViewAround(centre, 15, 80));
  EXPECT_TRUE(positioner.canCalculate());
  auto estimate = positioner.EstimatePosition();
  ASSERT_TRUE(PumpUntilDone(estimate));
  std::optional<QRCodePosition> pos = estimate.GetResult();
  ASSERT_TRUE(pos);
  EXPECT_NEAR(pos->size(), 0.1f, 0.002f);
  EXPECT_NEAR((pos->finderPosBL - bl).magnitude(), 0.0f, 0.003f);
  EXPECT_NEAR((pos->finderPosTL - tl).magnitude(), 0.0f, 0.003f);
  EXPECT_NEAR((pos->finderPosTR - tr).magnitude(), 0.0f, 0.003f);

  // Kept for good: later views add no ray, and the estimate comes back at once.
  push(ViewAround(centre, -40, 45));
  EXPECT_EQ(positioner.finderPositionerBLLines().size(), 5u);
  auto cached = positioner.EstimatePosition();
  ASSERT_TRUE(cached.IsCompleted());
  EXPECT_EQ(cached.GetResult()->finderPosTL.x, pos->finderPosTL.x);

  positioner.Reset();
  EXPECT_FALSE(positioner.resultCache());
  EXPECT_TRUE(positioner.finderPositionerBLLines().empty());
}

TEST_F(QRCodePositionerTest, LandscapeMappingAndRefusals) {
  Screen::SetSize(1600, 1000);
  Screen::SetDeviceOrientation(ScreenOrientation::LandscapeLeft);
  ASSERT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  QRCodePositioner positioner;
  const std::vector<Vector2> pts{{640, 480}, {1280, 960}, {0, 0}};
  std::vector<Vector2> mapped = positioner.Push(projection, pts, Vector3::zero, Quaternion::identity, {1280, 960});
  const float scale = std::max(1600.0f / 1280.0f, 1000.0f / 960.0f);
  EXPECT_NEAR(mapped[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(mapped[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(mapped[1].x, scale * 1280.0f / 1600.0f, 1e-5f);
  EXPECT_NEAR(mapped[1].y, scale * 960.0f / 1000.0f, 1e-5f);

  // One view cannot be triangulated.
  auto one = positioner.EstimatePosition();
  ASSERT_TRUE(PumpUntilDone(one));
  EXPECT_FALSE(one.GetResult());

  const std::vector<Vector2> two{{1, 2}, {3, 4}};
  EXPECT_THROW(positioner.Push(projection, two, Vector3::zero, Quaternion::identity, {1280, 960}),
               std::invalid_argument);
  Screen::SetDeviceOrientation(ScreenOrientation::Unknown);
  if (Screen::orientation() == ScreenOrientation::Unknown) {
    EXPECT_THROW(positioner.Push(projection, pts, Vector3::zero, Quaternion::identity, {1280, 960}),
                 std::invalid_argument);
  }
  // An empty image size gives no usable ray: the view is dropped, nothing is poisoned.
  Screen::SetDeviceOrientation(ScreenOrientation::LandscapeLeft);
  QRCodePositioner fresh;
  fresh.Push(projection, pts, Vector3::zero, Quaternion::identity, {0, 0});
  EXPECT_TRUE(fresh.finderPositionerBLLines().empty());
}

TEST_F(QRCodePositionerTest, SizeIsTheMeanDistanceFromTheTopLeftCentre) {
  QRCodePosition p{{0, 0, 0}, {0, 0.1f, 0}, {0.1f, 0.1f, 0}};
  EXPECT_FLOAT_EQ(p.size(), 0.1f);
}
