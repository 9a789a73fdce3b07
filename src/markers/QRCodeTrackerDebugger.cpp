/*
 * Shows what the QR pass measured, reading the tracker's records and never changing them. Update
 * turns the finder positions into pixel positions for the three markers, while LateUpdate builds
 * the ray segments afresh and queues them for drawing. Both depend on the tracker that Start
 * resolves and do nothing without one.
 */
#include "src/markers/QRCodeTrackerDebugger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"

namespace quillora {

using namespace engine;

void QRCodeTrackerDebugger::Start() {
  // A tracker assigned beforehand wins, then one on the same object, then one found in the scene.
  if (qrCodeTraker) return;
  qrCodeTraker = GetComponent<QRCodeTracker>();
  if (!qrCodeTraker) qrCodeTraker = FindObjectOfType<QRCodeTracker>();
}

void QRCodeTrackerDebugger::Update() {
  QRCodeTracker* tracker = qrCodeTraker.get();
  if (!tracker) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // Maps coordinates from -1..1 to pixels: on a 1000-pixel-wide screen, p.x = 0.5 gives (0.5 + 1)
  // / 2 * 1000 = 750. An unset marker is skipped.
  auto place = [&](const Ref<Transform>& marker, Vector2 p) {
    if (Transform* t = marker.get()) t->setPosition(Vector3((p.x + 1) / 2 * w, (p.y + 1) / 2 * h, 0));
  };
  // All records share the same three markers, so with several codes the last one in first-seen
  // order that has its points decides where they stand.
  for (const auto& record : tracker->GetTrackingDatasInOrder()) {
    if (record->phase == QRCodeTrackingPhase::NotDetected) continue;
    const std::vector<Vector2>& points = record->positioner.lastQRFinderPositions();
    // The lookups below index the vector unchecked. A record with fewer than three points is
    // passed over, and the markers stay where they were.
    if (points.size() < 3) continue;
    place(debugImageBL, points[QRCodePositioner::FINDER_BOTTOMLEFT]);
    place(debugImageTL, points[QRCodePositioner::FINDER_TOPLEFT]);
    place(debugImageTR, points[QRCodePositioner::FINDER_TOPRIGHT]);
  }
}

std::vector<QRCodeTrackerDebugger::Segment> QRCodeTrackerDebugger::TriangulationSegments() const {
  std::vector<Segment> out;
  QRCodeTracker* tracker = qrCodeTraker.get();
  if (!tracker || tracker->GetTrackingDatasInOrder().empty()) return out;
  const QRCodePositioner& positioner = tracker->GetTrackingDatasInOrder().front()->positioner;
  auto add = [&](const std::vector<MultiTriangulation::Line>& lines, Color color) {
    for (const MultiTriangulation::Line& line : lines) {
      // Computed in double and narrowed to float only for drawing. With a = (0, 0, 1) and b = (0,
      // 0, 1) the segment runs from z = 101 to z = -99, through a at its middle.
      const MultiTriangulation::Double3 from = line.a + line.b * 100.0, to = line.a - line.b * 100.0;
      out.push_back({Vector3(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z)),
                     Vector3(static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.z)), color});
    }
  };
  add(positioner.finderPositionerBLLines(), Color(1, 0, 0, 1));
  add(positioner.finderPositionerTLLines(), Color(0, 1, 0, 1));
  add(positioner.finderPositionerTRLines(), Color(0, 0, 1, 1));
  return out;
}

// Queued after the frame's updates, so every camera draws them over this frame's scene.
void QRCodeTrackerDebugger::LateUpdate() {
  for (const Segment& s : TriangulationSegments()) Graphics::DrawLine(s.from, s.to, s.color);
}

}  // namespace quillora
