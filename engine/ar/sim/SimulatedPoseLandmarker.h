#pragma once

#include <optional>
#include <string>

#include "engine/pose/Calculator.h"
#include "engine/pose/ImageFrame.h"
#include "engine/pose/Landmark.h"

namespace engine::sim {
class ARSimulator;
}

namespace engine::pose {

// First line of a model file the simulated backend accepts, followed by "detection" or "landmark".
inline constexpr const char* kSimulatedModelHeader = "quillora-simulated-pose-model";

struct PoseLandmarks {
  NormalizedLandmarkList landmarks;
  LandmarkList worldLandmarks;
};

// How the graph turns its input picture before the model sees it (the input side packets).
struct PoseInputFlips {
  bool horizontal = false;
  bool vertical = false;
};

// The simulated backend of the pose model: no weights can be had here, so it reports the 33 landmarks of the
// simulated world's person, as a pose model would for the picture it is given. It matches the picture against
// the device's camera frame to learn how the picture is turned (upright, mirrored), then reads it turned
// counterclockwise by `rotationDegrees` (a multiple of 90; 90 brings the picture's right edge to its top), and
// reports in the turned picture's axes: positions in metres around the hips' midpoint, +y down the picture, and
// normalised positions over the turned picture. Left and right are named as they look in the picture, so a
// mirrored picture swaps them. None when the picture is not the camera's, or no person stands in it.
std::optional<PoseLandmarks> EstimateSimulatedPose(sim::ARSimulator& device, const ImageFrame& frame,
                                                   PoseInputFlips flips = {}, int rotationDegrees = 0);

// The graph node "PoseLandmarker". Inputs IMAGE (ImageFrame, SRGBA or SRGB) and ROTATION (int degrees, a
// multiple of 90); outputs LANDMARKS (NormalizedLandmarkList) and WORLD_LANDMARKS (LandmarkList) when a person
// is found, else only their timestamp bounds. Side packets by tag, all optional: INPUT_HORIZONTALLY_FLIPPED,
// INPUT_VERTICALLY_FLIPPED, OUTPUT_HORIZONTALLY_FLIPPED, OUTPUT_VERTICALLY_FLIPPED, SMOOTH_LANDMARKS,
// ENABLE_SEGMENTATION, SMOOTH_SEGMENTATION (bool), MODEL_COMPLEXITY (int 0..2), OUTPUT_ROTATION (int). Needs one
// detection and one landmark model file. ROTATION turns the picture counterclockwise before the model reads it
// (the tracker sends 90 in portrait), so the landmarks come out in the turned picture's axes. OUTPUT_ROTATION is
// checked but not applied (the tracker sends 0); the simulated backend makes no segmentation mask and needs no
// smoothing.
class SimulatedPoseLandmarker : public Calculator {
 public:
  // Makes it the graph node "PoseLandmarker" (the simulator's setup does so before a graph is built).
  static void Register();

  Status Open(const CalculatorOpenContext& context) override;
  Status Process(Timestamp timestamp, const std::map<std::string, Packet>& inputs,
                 std::map<std::string, Packet>& outputs) override;

 private:
  PoseInputFlips flips_;
  bool outputFlipX_ = false, outputFlipY_ = false;
};

}  // namespace engine::pose
