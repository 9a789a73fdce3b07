#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "src/markers/QRCodeTracker.h"

namespace quillora {

// Development overlay of the QR pass: moves three screen markers to where a code's finder patterns were last
// seen, and draws the triangulation rays of the first code (bottom-left red, top-left green, top-right blue).
class QRCodeTrackerDebugger : public engine::Behaviour {
 public:
  struct Segment {
    engine::Vector3 from;
    engine::Vector3 to;
    engine::Color color;
  };

  engine::Ref<QRCodeTracker> qrCodeTraker;
  // Screen-space markers, placed in pixels, for the bottom-left, top-left and top-right finder patterns.
  engine::Ref<engine::Transform> debugImageBL;
  engine::Ref<engine::Transform> debugImageTL;
  engine::Ref<engine::Transform> debugImageTR;

  // The first code's rays as world segments a ± 100·b.
  std::vector<Segment> TriangulationSegments() const;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
};

}  // namespace quillora
