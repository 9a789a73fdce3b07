#include "src/arview/ImageDetectionStabilizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "src/arview/LINQExtension.h"

namespace quillora {

namespace {

using engine::Quaternion;
using engine::Vector3;

// q and -q are one rotation: bring q into the hemisphere of `reference` so components can be compared.
Quaternion SameHemisphere(const Quaternion& q, const Quaternion& reference) {
  return Quaternion::Dot(q, reference) < 0.0f ? Quaternion(-q.x, -q.y, -q.z, -q.w) : q;
}

Quaternion NormalizedOrIdentity(double x, double y, double z, double w) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z),
              fw = static_cast<float>(w);
  const float length = std::sqrt(fx * fx + fy * fy + fz * fz + fw * fw);
  if (length < engine::Mathf::Epsilon) return Quaternion::identity;
  return {fx / length, fy / length, fz / length, fw / length};
}

}  // namespace

void ImageDetectionStabilizer::SetManagedTrackedImage(ManagedTrackedImagePtr trackedImage) {
  if (trackedImage != _trackedImage) TrackedInfoHistory.clear();
  _trackedImage = std::move(trackedImage);
  _stabilizingState = StabilizingState::Stabilizing;
}

void ImageDetectionStabilizer::UpdateTrackingImage() {
  if (!_trackedImage || !_trackedImage->isValid() || _stabilizingState != StabilizingState::Stabilizing) return;
  engine::Transform* image = _trackedImage->imageTransform();
  if (!image) return;

  const float t = _trackedImage->lastUpdatedTime();
  // A report that is not newer adds only a copy of a pose already held; counting it would let a stalled image
  // fill the window and pass the test on duplicates.
  if (!TrackedInfoHistory.empty() && !(t > TrackedInfoHistory.back().timestamp)) return;
  TrackedInfoHistory.push_back({t, image->position(), image->rotation()});

  if (TrackedInfoHistory.front().timestamp > t - minDuration) return;
  const float oldest = t - maxDuration;
  std::erase_if(TrackedInfoHistory, [oldest](const TrackedInfo& s) { return !(s.timestamp >= oldest); });
  if (TrackedInfoHistory.size() < static_cast<size_t>(std::max(minDetectionCount, 1))) return;

  const size_t n = TrackedInfoHistory.size();
  std::vector<float> xs(n), ys(n), zs(n), ws(n);
  for (size_t i = 0; i < n; ++i) {
    const Vector3& p = TrackedInfoHistory[i].position;
    xs[i] = p.x;
    ys[i] = p.y;
    zs[i] = p.z;
  }
  const Vector3 medianPosition(LINQExtension::Median(xs), LINQExtension::Median(ys), LINQExtension::Median(zs));
  std::vector<float> distances(n);
  for (size_t i = 0; i < n; ++i) distances[i] = Vector3::Distance(TrackedInfoHistory[i].position, medianPosition);
  const float positionSpread = std::sqrt(LINQExtension::Variance(distances));

  // Every rotation in the hemisphere of the newest one, so the medians and the mean see one sign.
  const Quaternion anchor = TrackedInfoHistory.back().quaternion;
  std::vector<Quaternion> rotations(n);
  for (size_t i = 0; i < n; ++i) {
    rotations[i] = SameHemisphere(TrackedInfoHistory[i].quaternion, anchor);
    xs[i] = rotations[i].x;
    ys[i] = rotations[i].y;
    zs[i] = rotations[i].z;
    ws[i] = rotations[i].w;
  }
  const Quaternion medianRotation = NormalizedOrIdentity(LINQExtension::Median(xs), LINQExtension::Median(ys),
                                                         LINQExtension::Median(zs), LINQExtension::Median(ws));
  std::vector<float> angles(n);
  for (size_t i = 0; i < n; ++i) {
    // |d| measures the rotation whatever the sign; rounding can push it past 1, where acos gives NaN.
    const float d = std::fabs(Quaternion::Dot(rotations[i], medianRotation));
    angles[i] = 2.0f * std::acos(std::min(d, 1.0f));
  }
  const float rotationSpread = std::sqrt(LINQExtension::Variance(angles));

  if (!(positionSpread < posTh && rotationSpread < rotTh * 0.017453292f)) return;

  double px = 0, py = 0, pz = 0, qx = 0, qy = 0, qz = 0, qw = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector3& p = TrackedInfoHistory[i].position;
    px += p.x;
    py += p.y;
    pz += p.z;
    qx += rotations[i].x;
    qy += rotations[i].y;
    qz += rotations[i].z;
    qw += rotations[i].w;
  }
  const double count = static_cast<double>(n);
  engine::Transform* own = transform();
  own->setPosition({static_cast<float>(px / count), static_cast<float>(py / count), static_cast<float>(pz / count)});
  own->setRotation(NormalizedOrIdentity(qx / count, qy / count, qz / count, qw / count));

  _stabilizingState = StabilizingState::Stabilized;
  events.Invoke(_trackedImage);
}

}  // namespace quillora
