/*
 * Supplies what the pose tests share: a graph config with one PoseLandmarker node and helpers that
 * lay out model files for it on disk. The node's two model entries name the same files that
 * MakeModelFolder writes, so a test can make a folder, have the files prepared from it and start
 * the graph. The side packet names declared at the top are the ones a test has to supply when it
 * starts a run.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/Paths.h"
#include "engine/ar/sim/SimulatedPoseLandmarker.h"

namespace posetest {

// The graph the landmark tracker runs, as the app ships it.
inline const char* kPoseGraphConfig = R"(# Pose landmarks of one person from camera frames.
input_stream: "input_video"
input_stream: "input_rotation_stream"
output_stream: "pose_landmarks"
output_stream: "pose_world_landmarks"
input_side_packet: "input_horizontally_flipped"
input_side_packet: "input_vertically_flipped"
input_side_packet: "model_complexity"
input_side_packet: "smooth_landmarks"
input_side_packet: "enable_segmentation"
input_side_packet: "smooth_segmentation"
input_side_packet: "output_rotation"
input_side_packet: "output_horizontally_flipped"
input_side_packet: "output_vertically_flipped"
node {
  calculator: "PoseLandmarker"
  input_stream: "IMAGE:input_video"
  input_stream: "ROTATION:input_rotation_stream"
  output_stream: "LANDMARKS:pose_landmarks"
  output_stream: "WORLD_LANDMARKS:pose_world_landmarks"
  input_side_packet: "INPUT_HORIZONTALLY_FLIPPED:input_horizontally_flipped"
  input_side_packet: "INPUT_VERTICALLY_FLIPPED:input_vertically_flipped"
  input_side_packet: "MODEL_COMPLEXITY:model_complexity"
  input_side_packet: "SMOOTH_LANDMARKS:smooth_landmarks"
  input_side_packet: "ENABLE_SEGMENTATION:enable_segmentation"
  input_side_packet: "SMOOTH_SEGMENTATION:smooth_segmentation"
  input_side_packet: "OUTPUT_ROTATION:output_rotation"
  input_side_packet: "OUTPUT_HORIZONTALLY_FLIPPED:output_horizontally_flipped"
  input_side_packet: "OUTPUT_VERTICALLY_FLIPPED:output_vertically_flipped"
  model: "pose_detection.bytes"
  model: "pose_landmark_full.bytes"
}
)";

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  // Binary mode writes newlines and bytes such as 0x89 unchanged. The temporary stream closes at
  // the end of this statement, so the file is complete when the function returns.
  std::ofstream(p, std::ios::binary) << text;
}

// A folder holding the two model files of the simulated backend (or broken ones).
inline std::string MakeModelFolder(const std::string& name, bool valid = true) {
  // The same name gives the same folder: a second call rewrites the two files and leaves other
  // content there, such as a cache subfolder, in place.
  const std::filesystem::path dir = std::filesystem::path(engine::Paths::temporaryCachePath()) / name;
  const std::string header = engine::pose::kSimulatedModelHeader;
  WriteFile(dir / "pose_detection.bytes", header + " detection\n");
  // With valid false only the landmark file is broken. The detection file keeps its header, so
  // checking the first model alone would not reveal the bad folder.
  WriteFile(dir / "pose_landmark_full.bytes", valid ? header + " landmark\n" : std::string("\x89PNG not a model"));
  return dir.string();
}

}  // namespace posetest
