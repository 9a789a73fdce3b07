/*
 * Runs a graph of calculators on the caller's thread. AddPacketToInputStream hands a packet to
 * Deliver, which puts it in the queues of the stream's pollers and among the pending inputs of
 * each node that reads it; RunReady then runs a node for every timestamp whose inputs are settled
 * and sends its outputs through Deliver or Bound, so a packet travels as far as it can by
 * recursion before the call returns. The last timestamps in streams_ decide what is settled.
 * state_ gates the calls that build, feed and finish the graph, and a failing node ends the run
 * through Fail.
 */
#include "engine/pose/CalculatorGraph.h"

#include <algorithm>

#include <fmt/format.h>

namespace engine::pose {

bool OutputStreamPoller::Next(Packet& out) {
  // A default-made poller has no queue. Packets queued before the graph finished or was destroyed
  // can still be taken, since the poller shares ownership of the queue.
  if (!queue_) return false;
  std::lock_guard lock(queue_->mutex);
  if (queue_->packets.empty()) return false;
  out = std::move(queue_->packets.front());
  queue_->packets.pop_front();
  return true;
}

int OutputStreamPoller::QueueSize() const {
  if (!queue_) return 0;
  std::lock_guard lock(queue_->mutex);
  return static_cast<int>(queue_->packets.size());
}

CalculatorGraph::CalculatorGraph(std::shared_ptr<const ResourceManager> resources) : resources_(std::move(resources)) {}

CalculatorGraph::~CalculatorGraph() {
  CloseNodes();
  FinishPollers();
}

void CalculatorGraph::CloseNodes() {
  // Resetting the pointer makes sure Close runs once per calculator. The nodes themselves stay,
  // because Fail can get here from inside the loops over nodes_ in Deliver and Bound.
  for (Node& n : nodes_)
    if (n.calculator) {
      n.calculator->Close();
      n.calculator.reset();
    }
}

Status CalculatorGraph::Fail(Status s) {
  if (state_ != State::Failed) {
    failure_ = s;
    state_ = State::Failed;
    CloseNodes();
    FinishPollers();
  }
  return s;
}

void CalculatorGraph::FinishPollers() {
  for (auto& [name, queues] : pollers_)
    for (auto& q : queues) {
      std::lock_guard lock(q->mutex);
      q->done = true;
    }
}

Status CalculatorGraph::Initialize(std::string_view configText) {
  if (state_ != State::Empty) return {StatusCode::FailedPrecondition, "the graph is already initialised"};
  // Parsed into a local, so a bad text leaves the graph empty and Initialize can be called again.
  GraphConfig config;
  Status s = ParseGraphConfig(configText, config);
  if (!s.ok()) return s;
  config_ = std::move(config);
  for (const std::string& in : config_.inputStreams) streams_[in];
  for (const NodeConfig& n : config_.nodes)
    for (const TaggedName& out : n.outputStreams) streams_[out.name];
  state_ = State::Initialized;
  return Status::OkStatus();
}

Status CalculatorGraph::AddOutputStreamPoller(const std::string& stream, OutputStreamPoller& poller,
                                              bool observeTimestampBounds) {
  if (state_ != State::Initialized) return {StatusCode::FailedPrecondition, "pollers are added before the run starts"};
  if (std::find(config_.outputStreams.begin(), config_.outputStreams.end(), stream) == config_.outputStreams.end())
    return {StatusCode::NotFound, fmt::format("no output stream \"{}\"", stream)};
  // Each poller gets its own queue, so two pollers on one stream both see all of its packets.
  auto q = std::make_shared<detail::PollerQueue>();
  q->observeTimestampBounds = observeTimestampBounds;
  pollers_[stream].push_back(q);
  poller = OutputStreamPoller(q);
  return Status::OkStatus();
}

Status CalculatorGraph::StartRun(const SidePackets& sidePackets) {
  if (state_ != State::Initialized) return {StatusCode::FailedPrecondition, "the graph is not ready to start"};
  for (const std::string& name : config_.inputSidePackets)
    if (!sidePackets.count(name)) return {StatusCode::InvalidArgument, fmt::format("missing side packet \"{}\"", name)};
  // Built aside and moved into nodes_ only when every calculator has opened, so a failed start
  // leaves the state at Initialized.
  std::vector<Node> nodes;
  for (const NodeConfig& nc : config_.nodes) {
    Node node;
    // Points into config_, which Initialize sets once and nothing changes afterwards.
    node.config = &nc;
    node.calculator = CreateCalculator(nc.calculator);
    if (!node.calculator) return {StatusCode::NotFound, fmt::format("no calculator named \"{}\"", nc.calculator)};
    CalculatorOpenContext context;
    context.node = &nc;
    // at() finds every name: the parser accepts only side packets the graph declares, and the
    // check above made sure each of those was given.
    for (const TaggedName& sp : nc.inputSidePackets)
      context.sidePackets[sp.tag.empty() ? sp.name : sp.tag] = sidePackets.at(sp.name);
    for (const std::string& model : nc.models) {
      std::optional<std::string> path = resources_ ? resources_->Resolve(model) : std::nullopt;
      if (!path) return {StatusCode::NotFound, fmt::format("model file not found: {}", model)};
      context.modelPaths.push_back(*path);
    }
    Status s = node.calculator->Open(context);
    if (!s.ok()) {
      for (Node& opened : nodes) opened.calculator->Close();
      return s;
    }
    nodes.push_back(std::move(node));
  }
  nodes_ = std::move(nodes);
  state_ = State::Running;
  return Status::OkStatus();
}

Status CalculatorGraph::AddPacketToInputStream(const std::string& stream, const Packet& packet) {
  if (state_ == State::Failed) return failure_;
  if (state_ != State::Running) return {StatusCode::FailedPrecondition, "the graph is not running"};
  if (std::find(config_.inputStreams.begin(), config_.inputStreams.end(), stream) == config_.inputStreams.end())
    return {StatusCode::NotFound, fmt::format("no input stream \"{}\"", stream)};
  Stream& s = streams_[stream];
  if (s.closed) return {StatusCode::FailedPrecondition, fmt::format("input stream \"{}\" is closed", stream)};
  if (packet.IsEmpty()) return {StatusCode::InvalidArgument, fmt::format("empty packet for \"{}\"", stream)};
  if (packet.timestamp() == kUnsetTimestamp)
    return {StatusCode::InvalidArgument, fmt::format("packet for \"{}\" has no timestamp", stream)};
  if (s.last != kUnsetTimestamp && packet.timestamp() <= s.last)
    return {StatusCode::InvalidArgument,
            fmt::format("timestamp {} of \"{}\" is not past {}", packet.timestamp(), stream, s.last)};
  // Set before Deliver, as RunReady reads it. If a node waits at 10 for streams A and B with only
  // A there, a packet of B at 20 moves B past 10: the node runs at 10 without B, then waits at 20
  // for A.
  s.last = packet.timestamp();
  return Deliver(stream, packet);
}

Status CalculatorGraph::Deliver(const std::string& stream, const Packet& packet) {
  if (auto it = pollers_.find(stream); it != pollers_.end())
    for (auto& q : it->second) {
      std::lock_guard lock(q->mutex);
      q->packets.push_back(packet);
    }
  for (Node& n : nodes_)
    for (const TaggedName& in : n.config->inputStreams)
      if (in.name == stream) {
        n.pending[packet.timestamp()][in.tag.empty() ? in.name : in.tag] = packet;
        Status st = RunReady(n);
        if (!st.ok()) return st;
      }
  return Status::OkStatus();
}

Status CalculatorGraph::Bound(const std::string& stream, Timestamp t) {
  // Tells readers that the stream has nothing at t. A node that already holds a packet of another
  // stream for t may have been waiting for just this.
  if (auto it = pollers_.find(stream); it != pollers_.end())
    for (auto& q : it->second)
      if (q->observeTimestampBounds) {
        std::lock_guard lock(q->mutex);
        q->packets.push_back(Packet::Empty(t));
      }
  for (Node& n : nodes_)
    for (const TaggedName& in : n.config->inputStreams)
      if (in.name == stream) {
        Status st = RunReady(n);
        if (!st.ok()) return st;
      }
  return Status::OkStatus();
}

Status CalculatorGraph::RunReady(Node& node) {
  while (!node.pending.empty() && state_ == State::Running) {
    auto first = node.pending.begin();
    const Timestamp t = first->first;
    bool ready = true;
    for (const TaggedName& in : node.config->inputStreams) {
      const std::string key = in.tag.empty() ? in.name : in.tag;
      const Stream& s = streams_[in.name];
      // An input is settled when its packet is there, its stream is closed, or the stream has
      // reached t. Since timestamps grow, nothing for t can come after that.
      if (!first->second.count(key) && !s.closed && (s.last == kUnsetTimestamp || s.last < t)) ready = false;
    }
    // Timestamps run in order, so an unsettled earliest one holds back the later ones.
    if (!ready) break;
    std::map<std::string, Packet> inputs = std::move(first->second);
    node.pending.erase(first);
    std::map<std::string, Packet> outputs;
    Status s = node.calculator->Process(t, inputs, outputs);
    if (!s.ok()) return Fail(s);
    for (const TaggedName& out : node.config->outputStreams) {
      const std::string key = out.tag.empty() ? out.name : out.tag;
      // Moved before the packet goes out, since the nodes downstream compare it with t. With two
      // outputs read by one node, the first delivery finds the second stream still behind t, and
      // the node runs once the second has moved.
      streams_[out.name].last = t;
      auto it = outputs.find(key);
      Status st =
          it != outputs.end() && !it->second.IsEmpty() ? Deliver(out.name, it->second.At(t)) : Bound(out.name, t);
      if (!st.ok()) return st;
    }
  }
  return Status::OkStatus();
}

Status CalculatorGraph::CloseInputStream(const std::string& stream) {
  if (state_ == State::Failed) return failure_;
  if (state_ != State::Running) return {StatusCode::FailedPrecondition, "the graph is not running"};
  if (std::find(config_.inputStreams.begin(), config_.inputStreams.end(), stream) == config_.inputStreams.end())
    return {StatusCode::NotFound, fmt::format("no input stream \"{}\"", stream)};
  streams_[stream].closed = true;
  // Any node may have been waiting for the closed stream, so all are tried; outputs reach the
  // nodes further on through Deliver.
  for (Node& n : nodes_) {
    Status s = RunReady(n);
    if (!s.ok()) return s;
  }
  return Status::OkStatus();
}

Status CalculatorGraph::CloseAllInputStreams() {
  if (state_ == State::Failed) return failure_;
  if (state_ != State::Running) return {StatusCode::FailedPrecondition, "the graph is not running"};
  for (const std::string& in : config_.inputStreams) {
    Status s = CloseInputStream(in);
    if (!s.ok()) return s;
  }
  return Status::OkStatus();
}

Status CalculatorGraph::WaitUntilDone() {
  if (state_ == State::Failed) return failure_;
  if (state_ == State::Done) return Status::OkStatus();
  if (state_ != State::Running) return {StatusCode::FailedPrecondition, "the graph is not running"};
  // Nothing feeds the graph from elsewhere, so waiting means: no more input, finish what is pending.
  Status s = CloseAllInputStreams();
  if (!s.ok()) return s;
  // Comes after the streams are closed, because closing them may still run calculators.
  CloseNodes();
  state_ = State::Done;
  FinishPollers();
  return Status::OkStatus();
}

}  // namespace engine::pose
