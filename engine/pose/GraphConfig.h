#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/pose/Status.h"

namespace engine::pose {

// One stream or side packet of a node: "TAG:name" (or a bare name, tag empty).
struct TaggedName {
  std::string tag;
  std::string name;
};

struct NodeConfig {
  std::string calculator;
  std::vector<TaggedName> inputStreams, outputStreams, inputSidePackets;
  std::vector<std::string> models;  // model files, resolved through the resource manager
};

// The graph's text configuration, in the protocol-buffer text style:
//
//   input_stream: "input_video"
//   output_stream: "pose_world_landmarks"
//   input_side_packet: "model_complexity"
//   node {
//     calculator: "PoseLandmarker"
//     input_stream: "IMAGE:input_video"
//     output_stream: "WORLD_LANDMARKS:pose_world_landmarks"
//     input_side_packet: "MODEL_COMPLEXITY:model_complexity"
//     model: "pose_landmark_full.bytes"
//   }
//
// '#' starts a comment. Every stream a node reads is a graph input or another node's output.
struct GraphConfig {
  std::vector<std::string> inputStreams, outputStreams, inputSidePackets;
  std::vector<NodeConfig> nodes;
};

// Parses and checks the text; a fault gives INVALID_ARGUMENT naming the line ("line 4: expected ':'").
Status ParseGraphConfig(std::string_view text, GraphConfig& out);

}  // namespace engine::pose
