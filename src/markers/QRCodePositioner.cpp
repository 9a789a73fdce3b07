/*
 * Turns finder points seen in camera images into rays, and the rays of several views into one
 * measured position in the world. Push maps the points to the screen and queues their rays;
 * EstimatePosition triangulates on a worker and keeps a finite result. Each operation that changes
 * or reads the rays in a task first awaits the one stored in lastTask_ and then takes its place,
 * which makes them run in call order without a lock.
 */
#include "src/markers/QRCodePositioner.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/tasks/Awaitables.h"

namespace quillora {

using namespace engine;

namespace {

bool FiniteLine(const MultiTriangulation::Line& l) {
  return std::isfinite(l.a.x) && std::isfinite(l.a.y) && std::isfinite(l.a.z) && std::isfinite(l.b.x) &&
         std::isfinite(l.b.y) && std::isfinite(l.b.z);
}

bool FiniteVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Drops a task's result, so that an estimate can be a link in the chain of void tasks.
template <class T>
Task<void> Discard(SharedTask<T> task) {
  co_await task;
}

}  // namespace

// Turns about the image centre: for portrait (1, 0) becomes (0, -1), for upside-down portrait (0,
// 1), for landscape right (-1, 0). Push throws for an orientation not entered here.
QRCodePositioner::QRCodePositioner() {
  transportFunctions[ScreenOrientation::LandscapeLeft] = [](Vector2 v) { return v; };
  transportFunctions[ScreenOrientation::LandscapeRight] = [](Vector2 v) { return Vector2(-v.x, -v.y); };
  transportFunctions[ScreenOrientation::Portrait] = [](Vector2 v) { return Vector2(v.y, -v.x); };
  transportFunctions[ScreenOrientation::PortraitUpsideDown] = [](Vector2 v) { return Vector2(-v.y, v.x); };
}

std::vector<Vector2> QRCodePositioner::Push(const Matrix4x4& projection, std::span<const Vector2> finderPoints,
                                            const Vector3& cameraPosition, const Quaternion& cameraRotation,
                                            const Vector2& imageSize) {
  if (finderPoints.size() < 3) throw std::invalid_argument("QRCodePositioner: three finder points are needed");
  auto transport = transportFunctions.find(Screen::orientation());
  if (transport == transportFunctions.end())
    throw std::invalid_argument("QRCodePositioner: no mapping for the screen orientation");

  // Scale that makes the camera image cover the whole screen, then the screen's -1..1 range.
  const float iw = imageSize.x, ih = imageSize.y;
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // Long side is compared with long and short with short, so portrait works too. A 640x480 image
  // on a 1920x1080 screen gives max(3, 2.25) = 3 and overhangs the short side.
  const float scale = std::max(std::max(sw, sh) / std::max(iw, ih), std::min(sw, sh) / std::min(iw, ih));
  std::vector<Vector2> mapped;
  mapped.reserve(finderPoints.size());
  for (const Vector2& p : finderPoints) {
    // Measured from the image centre. In the example above, in landscape left, the point (640,
    // 240) becomes (960, 0) and then (1, 0), the screen's edge; y = 480 maps to about 1.33,
    // outside the screen.
    Vector2 v((p.x - iw * 0.5f) * scale, (p.y - ih * 0.5f) * scale);
    Vector2 t = transport->second(v);
    mapped.emplace_back(t.x / sw * 2.0f, t.y / sh * 2.0f);
  }
  // Stored before the early returns, so it follows views that add no rays as well.
  lastQRFinderPositions_ = mapped;
  if (resultCache_) return mapped;

  MultiTriangulation::Line bl =
      MultiTriangulation::CalcLine(projection, cameraPosition, cameraRotation, mapped[FINDER_BOTTOMLEFT]);
  MultiTriangulation::Line tl =
      MultiTriangulation::CalcLine(projection, cameraPosition, cameraRotation, mapped[FINDER_TOPLEFT]);
  MultiTriangulation::Line tr =
      MultiTriangulation::CalcLine(projection, cameraPosition, cameraRotation, mapped[FINDER_TOPRIGHT]);
  // A ray of NaN or infinity (an empty screen or image, a singular projection) would poison every later estimate.
  if (!FiniteLine(bl) || !FiniteLine(tl) || !FiniteLine(tr)) return mapped;
  // The three rays are queued together or not at all, which lets canCalculate look at the
  // bottom-left list alone.
  if (!finderPositionerBL.IsSuitable(bl, kViewAngleThreshold) ||
      !finderPositionerTL.IsSuitable(tl, kViewAngleThreshold) ||
      !finderPositionerTR.IsSuitable(tr, kViewAngleThreshold))
    return mapped;

  std::optional<SharedTask<void>> previous = lastTask_;
  lastTask_ = AppendLines(std::move(previous), bl, tl, tr).Preserve();
  return mapped;
}

// The lines are taken by value because this coroutine can still be waiting after Push has
// returned.
Task<void> QRCodePositioner::AppendLines(std::optional<SharedTask<void>> previous, MultiTriangulation::Line bl,
                                         MultiTriangulation::Line tl, MultiTriangulation::Line tr) {
  if (previous) co_await *previous;
  finderPositionerBL.Push(bl);
  finderPositionerTL.Push(tl);
  finderPositionerTR.Push(tr);
}

// The estimate is awaited twice, by the caller and by the chain, so it is preserved as a shared
// task. Later pushes and resets queue behind it.
Task<std::optional<QRCodePosition>> QRCodePositioner::EstimatePosition() {
  std::optional<SharedTask<void>> previous = lastTask_;
  SharedTask<std::optional<QRCodePosition>> estimate = Estimate(std::move(previous)).Preserve();
  lastTask_ = Discard(estimate).Preserve();
  return estimate.AsTask();
}

Task<std::optional<QRCodePosition>> QRCodePositioner::Estimate(std::optional<SharedTask<void>> previous) {
  // The cache and the ray count are tested only after this wait, since an earlier link may still
  // add rays or clear both.
  if (previous) co_await *previous;
  if (resultCache_) co_return resultCache_;
  if (!canCalculate()) co_return std::nullopt;
  QRCodePosition position;
  std::exception_ptr failure;
  co_await SwitchToThreadPool();
  try {
    position = {finderPositionerBL.CalcPosition(Vector3::zero), finderPositionerTL.CalcPosition(Vector3::zero),
                finderPositionerTR.CalcPosition(Vector3::zero)};
  } catch (...) {
    failure = std::current_exception();
  }
  co_await SwitchToMainThread();
  if (failure) std::rethrow_exception(failure);
  // A non-finite estimate is no measurement: later views may still give one.
  if (!FiniteVector(position.finderPosBL) || !FiniteVector(position.finderPosTL) || !FiniteVector(position.finderPosTR))
    co_return std::nullopt;
  // Written on the main thread. From now on Push only maps points, and further estimates return
  // this value, until a Reset.
  resultCache_ = position;
  co_return resultCache_;
}

// An estimate already under way finishes first, so resultCache can still show the old value when
// this returns.
void QRCodePositioner::Reset() {
  std::optional<SharedTask<void>> previous = lastTask_;
  lastTask_ = Clear(std::move(previous)).Preserve();
}

Task<void> QRCodePositioner::Clear(std::optional<SharedTask<void>> previous) {
  if (previous) co_await *previous;
  resultCache_.reset();
  finderPositionerBL.Clear();
  finderPositionerTL.Clear();
  finderPositionerTR.Clear();
}

}  // namespace quillora
