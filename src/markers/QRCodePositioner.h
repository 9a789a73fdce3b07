#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/platform/Screen.h"
#include "engine/tasks/Task.h"
#include "src/markers/MultiTriangulation.h"

namespace quillora {

// The three finder-pattern centres of a printed QR code in world metres.
struct QRCodePosition {
  engine::Vector3 finderPosBL;
  engine::Vector3 finderPosTL;
  engine::Vector3 finderPosTR;
  // Mean distance from the top-left centre to the other two.
  float size() const {
    return ((finderPosBL - finderPosTL).magnitude() + (finderPosTR - finderPosTL).magnitude()) * 0.5f;
  }
};

// Measures one QR code: gathers camera rays through its finder centres from views more than 7 degrees apart,
// then triangulates each centre once five views are held. Push, EstimatePosition and Reset take effect in call
// order through a chain of tasks, so no ray list changes while an estimate runs on a worker. Main thread only;
// it must outlive its pending operations (the tracker keeps it with the code's record for the app's life).
class QRCodePositioner {
 public:
  static constexpr int FINDER_BOTTOMLEFT = 0;
  static constexpr int FINDER_TOPLEFT = 1;
  static constexpr int FINDER_TOPRIGHT = 2;
  static constexpr float kViewAngleThreshold = 0.12217305f;  // 7 degrees

  QRCodePositioner();

  // Adds the view's three rays when every one differs enough from those held (and no estimate exists yet).
  // `finderPoints`: the decoder's points in pixels of the decoded image (bottom-left, top-left, top-right,
  // maybe an alignment point); `imageSize` that image's width and height. Returns all points mapped to the
  // screen's -1..1 coordinates. Throws std::invalid_argument for fewer than three points and for a screen
  // orientation without a mapping.
  std::vector<engine::Vector2> Push(const engine::Matrix4x4& projection, std::span<const engine::Vector2> finderPoints,
                                    const engine::Vector3& cameraPosition, const engine::Quaternion& cameraRotation,
                                    const engine::Vector2& imageSize);
  // The estimate once five views are held (kept for good once made), else none.
  engine::Task<std::optional<QRCodePosition>> EstimatePosition();
  // Forgets the estimate and every ray, in the chain.
  void Reset();

  bool canCalculate() const { return finderPositionerBL.Lines().size() > 4; }
  const std::vector<MultiTriangulation::Line>& finderPositionerBLLines() const { return finderPositionerBL.Lines(); }
  const std::vector<MultiTriangulation::Line>& finderPositionerTLLines() const { return finderPositionerTL.Lines(); }
  const std::vector<MultiTriangulation::Line>& finderPositionerTRLines() const { return finderPositionerTR.Lines(); }
  const std::vector<engine::Vector2>& lastQRFinderPositions() const { return lastQRFinderPositions_; }
  const std::optional<QRCodePosition>& resultCache() const { return resultCache_; }

  MultiTriangulation finderPositionerBL;
  MultiTriangulation finderPositionerTL;
  MultiTriangulation finderPositionerTR;
  // Camera-image axes to screen axes, by screen orientation.
  std::map<engine::ScreenOrientation, std::function<engine::Vector2(engine::Vector2)>> transportFunctions;

 private:
  engine::Task<void> AppendLines(std::optional<engine::SharedTask<void>> previous, MultiTriangulation::Line bl,
                                 MultiTriangulation::Line tl, MultiTriangulation::Line tr);
  engine::Task<std::optional<QRCodePosition>> Estimate(std::optional<engine::SharedTask<void>> previous);
  engine::Task<void> Clear(std::optional<engine::SharedTask<void>> previous);

  std::vector<engine::Vector2> lastQRFinderPositions_;
  std::optional<QRCodePosition> resultCache_;
  std::optional<engine::SharedTask<void>> lastTask_;
};

}  // namespace quillora
