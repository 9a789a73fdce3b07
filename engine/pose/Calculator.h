#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/pose/GraphConfig.h"
#include "engine/pose/Packet.h"
#include "engine/pose/Status.h"

namespace engine::pose {

// What a node gets when the graph starts: its side packets by tag and its model files as local paths.
struct CalculatorOpenContext {
  const NodeConfig* node = nullptr;
  std::map<std::string, Packet> sidePackets;  // by tag (the name when untagged)
  std::vector<std::string> modelPaths;        // in the node's order
};

// One node of the graph. Process runs once per timestamp with the inputs of that time by tag (a missing tag: no
// packet at that time) and fills the outputs it produces; an output it leaves out moves only the stream's
// timestamp bound.
class Calculator {
 public:
  virtual ~Calculator() = default;
  virtual Status Open(const CalculatorOpenContext& context) = 0;
  virtual Status Process(Timestamp timestamp, const std::map<std::string, Packet>& inputs,
                         std::map<std::string, Packet>& outputs) = 0;
  virtual void Close() {}
};

using CalculatorFactory = std::function<std::unique_ptr<Calculator>()>;

// Calculators by the name configs use. "PoseLandmarker" is registered from the start (the simulated backend);
// tests may register their own.
void RegisterCalculator(const std::string& name, CalculatorFactory factory);
void UnregisterCalculator(const std::string& name);
std::unique_ptr<Calculator> CreateCalculator(const std::string& name);

}  // namespace engine::pose
