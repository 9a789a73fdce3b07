#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pose/Calculator.h"
#include "engine/pose/GraphConfig.h"
#include "engine/pose/Packet.h"
#include "engine/pose/ResourceManager.h"
#include "engine/pose/Status.h"

namespace engine::pose {

namespace detail {
struct PollerQueue {
  std::mutex mutex;
  std::deque<Packet> packets;
  bool observeTimestampBounds = false;
  bool done = false;
};
}  // namespace detail

// Takes the packets of one output stream in timestamp order.
class OutputStreamPoller {
 public:
  OutputStreamPoller() = default;
  explicit OutputStreamPoller(std::shared_ptr<detail::PollerQueue> queue) : queue_(std::move(queue)) {}

  // The next packet (empty when the stream only moved its timestamp bound, with observeTimestampBounds). The
  // nodes run inside AddPacketToInputStream on the caller's thread, so everything sent so far has been produced
  // when this is called: false means no packet is waiting, or the graph is done.
  bool Next(Packet& out);
  int QueueSize() const;
  bool valid() const { return queue_ != nullptr; }

 private:
  std::shared_ptr<detail::PollerQueue> queue_;
};

using SidePackets = std::map<std::string, Packet>;

// A dataflow graph built from its text configuration: named input streams fed with timestamped packets, nodes
// that run per timestamp, output streams taken through pollers, and side packets given at start.
// Calls: Initialize, AddOutputStreamPoller (before StartRun), StartRun, AddPacketToInputStream...,
// CloseInputStream / CloseAllInputStreams, WaitUntilDone. A call out of this order fails with
// FAILED_PRECONDITION; the first failure of a node leaves the graph failed, and later calls report it.
class CalculatorGraph {
 public:
  explicit CalculatorGraph(std::shared_ptr<const ResourceManager> resources = nullptr);
  ~CalculatorGraph();
  CalculatorGraph(const CalculatorGraph&) = delete;
  CalculatorGraph& operator=(const CalculatorGraph&) = delete;

  Status Initialize(std::string_view configText);
  Status AddOutputStreamPoller(const std::string& stream, OutputStreamPoller& poller, bool observeTimestampBounds);
  Status StartRun(const SidePackets& sidePackets);
  // Timestamps of a stream must grow strictly.
  Status AddPacketToInputStream(const std::string& stream, const Packet& packet);
  Status CloseInputStream(const std::string& stream);
  Status CloseAllInputStreams();
  Status WaitUntilDone();

  bool running() const { return state_ == State::Running; }
  const GraphConfig& config() const { return config_; }

 private:
  enum class State { Empty, Initialized, Running, Done, Failed };
  struct Node {
    const NodeConfig* config = nullptr;
    std::unique_ptr<Calculator> calculator;
    std::map<Timestamp, std::map<std::string, Packet>> pending;  // by timestamp, inputs by tag
  };
  struct Stream {
    Timestamp last = kUnsetTimestamp;
    bool closed = false;
  };

  Status Fail(Status s);
  Status Deliver(const std::string& stream, const Packet& packet);
  Status Bound(const std::string& stream, Timestamp t);
  Status RunReady(Node& node);
  void FinishPollers();
  void CloseNodes();

  std::shared_ptr<const ResourceManager> resources_;
  GraphConfig config_;
  State state_ = State::Empty;
  Status failure_;
  std::vector<Node> nodes_;
  std::map<std::string, Stream> streams_;  // every stream: graph inputs and node outputs
  std::map<std::string, std::vector<std::shared_ptr<detail::PollerQueue>>> pollers_;
};

}  // namespace engine::pose
