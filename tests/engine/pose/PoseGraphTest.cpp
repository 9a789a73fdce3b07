/*
 * Drives CalculatorGraph and ResourceManager through their life cycle: parse a config, attach
 * pollers, start, feed packets, close and wait, with refusals checked by status code. A small
 * adding node makes scheduling by timestamp visible in plain numbers, while the pose graph tests
 * start the simulated landmarker with side packets and model files. Models reach a graph through a
 * ResourceManager, whose asynchronous copies are pumped to completion before StartRun.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/platform/Paths.h"
#include "engine/pose/CalculatorGraph.h"
#include "engine/pose/ResourceManager.h"
#include "engine/tasks/TaskScheduler.h"
#include "tests/engine/pose/PoseFixture.h"

using namespace engine;
using namespace engine::pose;
namespace fs = std::filesystem;

namespace {

// Sums its two inputs A and B of one timestamp into SUM; a negative sum gives no packet.
class AddCalculator : public Calculator {
 public:
  Status Open(const CalculatorOpenContext&) override { return Status::OkStatus(); }
  Status Process(Timestamp, const std::map<std::string, Packet>& in, std::map<std::string, Packet>& out) override {
    int sum = 0;
    // An absent tag counts as 0, so at a time where just A arrived the sum is A's value. A packet
    // that is present must hold an int, because Get gives null for another type and its result is
    // dereferenced here.
    for (const char* tag : {"A", "B"})
      if (auto it = in.find(tag); it != in.end()) sum += *it->second.Get<int>();
    // Lets a test make the node fail on demand: 1 and 12 at one timestamp add up to 13.
    if (sum == 13) return {StatusCode::Internal, "unlucky"};
    if (sum >= 0) out["SUM"] = Packet::Make(sum);
    return Status::OkStatus();
  }
};

const char* kAddGraph = R"(
input_stream: "a"
input_stream: "b"
output_stream: "sum"
node {
  calculator: "Add"
  input_stream: "A:a"
  input_stream: "B:b"
  output_stream: "SUM:sum"
}
)";

// Steps the player loop by hand, as no application does so in a test, until the task completes or
// maxFrames steps have passed; false means it was still open at the end. With the default, 200
// rounds of a 200 ms wait come to 40 s if every wait runs its full length.
template <class T>
bool PumpUntilDone(const T& task, int maxFrames = 200) {
  for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i) {
    TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
    PlayerLoop::Step();
  }
  return task.IsCompleted();
}

class PoseGraphTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, and TearDown takes out only "Add", so the landmarker's
  // Register has to accept being called again in the same process.
  void SetUp() override {
    PlayerLoop::Reset();
    RegisterCalculator("Add", [] { return std::make_unique<AddCalculator>(); });
    SimulatedPoseLandmarker::Register();
  }
  void TearDown() override {
    UnregisterCalculator("Add");
    PlayerLoop::Reset();
  }
  // The two model files prepared from `folder`.
  std::shared_ptr<ResourceManager> Prepared(const std::string& folder) {
    // The copies go into a cache folder inside the source folder. Preparing does not judge
    // content: a folder with a broken model gets through here and is refused later by StartRun.
    auto r = std::make_shared<ResourceManager>(folder, (fs::path(folder) / "cache").string());
    for (const char* name : {"pose_detection.bytes", "pose_landmark_full.bytes"}) {
      auto t = r->PrepareAssetAsync(name);
      // EXPECT is used because gtest's ASSERT macros need a function returning void. GetResult
      // then throws if the copy failed, so no half-prepared manager is returned.
      EXPECT_TRUE(PumpUntilDone(t));
      t.GetResult();
    }
    return r;
  }
  // A complete, valid set that the refusal cases copy and change in one place. The packet's type
  // follows from the argument, so the flags need a bool and the complexity an int; the wrong-type
  // case passes true as the complexity for that reason.
  static SidePackets PoseSidePackets() {
    SidePackets s;
    for (const char* b : {"input_horizontally_flipped", "input_vertically_flipped", "enable_segmentation",
                          "output_horizontally_flipped", "output_vertically_flipped"})
      s[b] = Packet::Make(false);
    s["smooth_landmarks"] = Packet::Make(true);
    s["smooth_segmentation"] = Packet::Make(true);
    s["model_complexity"] = Packet::Make(1);
    s["output_rotation"] = Packet::Make(0);
    return s;
  }
};

TEST_F(PoseGraphTest, ConfigFaultsNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "no node"},
      {"input_stream \"x\"", "line 1: expected ':'"},
      {"input_stream: \"x\"\nnode {\n  calculator: \"Add\"\n  input_stream: \"A:y\"\n}\n",
       "\"y\" is read but never produced"},
      {"node {\n  calculator: \"Add\"\n", "line 1: node not closed"},
      {"node {\n  input_stream: \"A:a\"\n}", "node without a calculator"},
      {"input_stream: \"a\nnode {}", "line 1: unterminated string"},
      {"colour: \"red\"", "line 1: unknown field 'colour'"},
      {"output_stream: \"sum\"\nnode { calculator: \"Add\" }", "output stream \"sum\" is not produced"},
      {"}", "unexpected '}'"},
  };
  for (auto [text, fragment] : cases) {
    CalculatorGraph graph;
    Status s = graph.Initialize(text);
    EXPECT_EQ(s.code(), StatusCode::InvalidArgument) << text;
    EXPECT_NE(s.message().find(fragment), std::string::npos) << s.ToString();
    // A graph that failed to initialise does not start.
    EXPECT_EQ(graph.StartRun({}).code(), StatusCode::FailedPrecondition);
  }
}

TEST_F(PoseGraphTest, NodesRunPerTimestampAndPollersSeeTheBounds) {
  CalculatorGraph graph;
  ASSERT_TRUE(graph.Initialize(kAddGraph).ok());
  OutputStreamPoller bounded, plain;
  // Pollers attach after Initialize and before StartRun. Both read the same stream, but the one
  // created with true also receives an empty packet for a time that passed without output.
  ASSERT_TRUE(graph.AddOutputStreamPoller("sum", bounded, true).ok());
  ASSERT_TRUE(graph.AddOutputStreamPoller("sum", plain, false).ok());
  // The refused calls here and after StartRun pass a poller that is already attached; it must stay
  // attached to "sum", since its queue is counted further down.
  EXPECT_EQ(graph.AddOutputStreamPoller("nope", plain, false).code(), StatusCode::NotFound);
  ASSERT_TRUE(graph.StartRun({}).ok());
  EXPECT_EQ(graph.AddOutputStreamPoller("sum", plain, false).code(), StatusCode::FailedPrecondition);

  // A node waits for every input of a time, or for an input to move past it.
  ASSERT_TRUE(graph.AddPacketToInputStream("a", Packet::Make(2, 10)).ok());
  // Make takes the value, then the time. A has brought 2 at time 10, but B may still bring its own
  // packet for 10, so the node has not run.
  EXPECT_EQ(bounded.QueueSize(), 0);
  ASSERT_TRUE(graph.AddPacketToInputStream("b", Packet::Make(3, 10)).ok());
  // Together with B's 1 this gives -8 at time 20, which yields no SUM packet.
  ASSERT_TRUE(graph.AddPacketToInputStream("a", Packet::Make(-9, 20)).ok());
  ASSERT_TRUE(graph.AddPacketToInputStream("b", Packet::Make(1, 20)).ok());
  ASSERT_TRUE(graph.AddPacketToInputStream("a", Packet::Make(4, 30)).ok());
  // B jumping to 40 shows that it has nothing for 30, so 30 runs and gives 4. Time 40 stays open
  // because A has only reached 30.
  ASSERT_TRUE(graph.AddPacketToInputStream("b", Packet::Make(0, 40)).ok());  // time 30 runs with A alone

  Packet p;
  ASSERT_TRUE(bounded.Next(p));
  EXPECT_EQ(p.timestamp(), 10);
  EXPECT_EQ(*p.Get<int>(), 5);
  ASSERT_TRUE(bounded.Next(p));
  EXPECT_TRUE(p.IsEmpty());  // nothing for time 20, only its bound
  EXPECT_EQ(p.timestamp(), 20);
  ASSERT_TRUE(bounded.Next(p));
  EXPECT_EQ(*p.Get<int>(), 4);
  EXPECT_EQ(p.Get<float>(), nullptr);
  EXPECT_FALSE(bounded.Next(p));  // time 40 waits for A
  // These are the sums 5 and 4; the empty packet for time 20 goes only to the other poller.
  EXPECT_EQ(plain.QueueSize(), 2);

  // Closing finishes what waits.
  ASSERT_TRUE(graph.CloseInputStream("a").ok());
  // With A closed nothing more can come for time 40, so the node runs on B's 0 alone. Zero is not
  // negative and therefore still gives a packet.
  ASSERT_TRUE(bounded.Next(p));
  EXPECT_EQ(*p.Get<int>(), 0);
  EXPECT_EQ(graph.AddPacketToInputStream("a", Packet::Make(1, 50)).code(), StatusCode::FailedPrecondition);
  ASSERT_TRUE(graph.WaitUntilDone().ok());
  // The test never closed "b" itself, yet once the run is done it accepts nothing more.
  EXPECT_EQ(graph.AddPacketToInputStream("b", Packet::Make(1, 60)).code(), StatusCode::FailedPrecondition);
}

TEST_F(PoseGraphTest, BadPacketsAreRefusedAndANodeFailureSticks) {
  CalculatorGraph graph;
  ASSERT_TRUE(graph.Initialize(kAddGraph).ok());
  ASSERT_TRUE(graph.StartRun({}).ok());
  EXPECT_EQ(graph.AddPacketToInputStream("c", Packet::Make(1, 1)).code(), StatusCode::NotFound);
  // A packet needs both a value and a time, and times must rise strictly within a stream. Empty(1)
  // lacks the value and Make(1) the time; after time 5 has been accepted, both 5 and 4 come too
  // late.
  EXPECT_EQ(graph.AddPacketToInputStream("a", Packet::Empty(1)).code(), StatusCode::InvalidArgument);
  EXPECT_EQ(graph.AddPacketToInputStream("a", Packet::Make(1)).code(), StatusCode::InvalidArgument);
  ASSERT_TRUE(graph.AddPacketToInputStream("a", Packet::Make(1, 5)).ok());
  EXPECT_EQ(graph.AddPacketToInputStream("a", Packet::Make(1, 5)).code(), StatusCode::InvalidArgument);
  EXPECT_EQ(graph.AddPacketToInputStream("a", Packet::Make(1, 4)).code(), StatusCode::InvalidArgument);

  // Completes time 5 with 1 + 12 = 13. The node runs within this call, so its error is the call's
  // own result.
  Status failed = graph.AddPacketToInputStream("b", Packet::Make(12, 5));
  EXPECT_EQ(failed.ToString(), "INTERNAL: unlucky");
  // Time 6 is in order for "a", so it is the stored node error that turns this packet away.
  EXPECT_EQ(graph.AddPacketToInputStream("a", Packet::Make(1, 6)).ToString(), "INTERNAL: unlucky");
  EXPECT_EQ(graph.WaitUntilDone().ToString(), "INTERNAL: unlucky");
  EXPECT_THROW(AssertOk(failed), StatusError);
}

TEST_F(PoseGraphTest, PoseGraphStartsOnlyWithItsSidePacketsAndModels) {
  const std::string good = posetest::MakeModelFolder("models-good");
  const std::string bad = posetest::MakeModelFolder("models-bad", false);
  {
    // The control case: the graph starts with the same resources and side packets that the table
    // below spoils one at a time.
    CalculatorGraph graph(Prepared(good));
    ASSERT_TRUE(graph.Initialize(posetest::kPoseGraphConfig).ok());
    EXPECT_TRUE(graph.StartRun(PoseSidePackets()).ok());
    EXPECT_TRUE(graph.running());
  }
  struct Case {
    const char* what;
    std::shared_ptr<ResourceManager> resources;
    SidePackets side;
    StatusCode code;
    const char* fragment;
  };
  // Each of these three sets differs from a valid one in a single entry, so the expected error can
  // be traced to that entry.
  SidePackets missing = PoseSidePackets();
  missing.erase("smooth_landmarks");
  SidePackets wrongType = PoseSidePackets();
  wrongType["model_complexity"] = Packet::Make(true);
  SidePackets complexity = PoseSidePackets();
  complexity["model_complexity"] = Packet::Make(7);
  // The "not prepared" manager has a good source folder but a cache nothing was copied to, so a
  // model counts as found only after its copy was made.
  const Case cases[] = {
      {"no resources", nullptr, PoseSidePackets(), StatusCode::NotFound, "model file not found: pose_detection.bytes"},
      {"not prepared", std::make_shared<ResourceManager>(good, good + "/c2"), PoseSidePackets(), StatusCode::NotFound,
       "model file not found"},
      {"bad model", Prepared(bad), PoseSidePackets(), StatusCode::InvalidArgument, "not a pose model file"},
      {"missing side packet", Prepared(good), missing, StatusCode::InvalidArgument,
       "missing side packet \"smooth_landmarks\""},
      {"wrong type", Prepared(good), wrongType, StatusCode::InvalidArgument, "MODEL_COMPLEXITY is not an int"},
      {"complexity", Prepared(good), complexity, StatusCode::InvalidArgument, "model complexity 7"},
  };
  for (const Case& c : cases) {
    CalculatorGraph graph(c.resources);
    // Parsing succeeds in every case of the table, even without resources; models and side packets
    // are examined by StartRun.
    ASSERT_TRUE(graph.Initialize(posetest::kPoseGraphConfig).ok());
    Status s = graph.StartRun(c.side);
    EXPECT_EQ(s.code(), c.code) << c.what << ": " << s.ToString();
    EXPECT_NE(s.message().find(c.fragment), std::string::npos) << c.what << ": " << s.ToString();
    // A refused start leaves the graph as if never started, so packets are turned away as well.
    EXPECT_FALSE(graph.running());
    EXPECT_EQ(graph.AddPacketToInputStream("input_rotation_stream", Packet::Make(0, 1)).code(),
              StatusCode::FailedPrecondition);
  }
}

// The graph text and model files the app ships set the graph up as the tests' own do.
TEST_F(PoseGraphTest, ShippedGraphAndModelsStart) {
  const std::string shipped = engine::Paths::assetsPath() + "/pose";
  std::ifstream in(shipped + "/pose_landmark_graph.txt");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty string, so this also catches a missing graph
  // file.
  ASSERT_FALSE(config.empty());
  // The cache lies under the temporary path, which keeps the copies out of the shipped assets
  // folder.
  auto resources = std::make_shared<ResourceManager>(shipped, engine::Paths::temporaryCachePath() + "/shipped-pose");
  for (const char* name : {"pose_detection.bytes", "pose_landmark_full.bytes"}) {
    auto t = resources->PrepareAssetAsync(name);
    ASSERT_TRUE(PumpUntilDone(t));
    t.GetResult();
  }
  CalculatorGraph graph(resources);
  ASSERT_TRUE(graph.Initialize(config).ok());
  EXPECT_TRUE(graph.StartRun(PoseSidePackets()).ok());
}

TEST_F(PoseGraphTest, ResourceManagerCopiesModelsAndFailsOnMissingOnes) {
  const std::string folder = posetest::MakeModelFolder("models-copy");
  ResourceManager r(folder, (fs::path(folder) / "cache").string());
  // The source file exists already, but Resolve answers only for files that have been prepared.
  EXPECT_FALSE(r.Resolve("pose_detection.bytes"));
  auto ok = r.PrepareAssetAsync("pose_detection.bytes");
  ASSERT_TRUE(PumpUntilDone(ok));
  EXPECT_TRUE(ok.IsCompletedSuccessfully());
  auto path = r.Resolve("pose_detection.bytes");
  ASSERT_TRUE(path);
  EXPECT_TRUE(fs::exists(*path));
  EXPECT_NE(fs::path(*path).parent_path(), fs::path(folder));

  // Overwrite replaces an earlier copy; without it the copy stays.
  posetest::WriteFile(fs::path(folder) / "pose_detection.bytes", "changed");
  // The source now reads "changed", so the first line of the copy tells which content it holds:
  // the header after false, "changed" after true.
  auto keep = r.PrepareAssetAsync("pose_detection.bytes", false);
  ASSERT_TRUE(PumpUntilDone(keep));
  std::string text;
  std::getline(std::ifstream(*path), text);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind(kSimulatedModelHeader, 0), 0u);
  auto replace = r.PrepareAssetAsync("pose_detection.bytes", true);
  ASSERT_TRUE(PumpUntilDone(replace));
  std::getline(std::ifstream(*path), text);
  EXPECT_EQ(text, "changed");

  for (const char* name : {"missing.bytes", "../pose_detection.bytes", ""}) {
    // The call itself does not throw for a bad name. The failure travels in the task, which
    // completes as faulted and throws StatusError from GetResult.
    auto t = r.PrepareAssetAsync(name);
    ASSERT_TRUE(PumpUntilDone(t));
    EXPECT_TRUE(t.IsFaulted()) << name;
    EXPECT_THROW(t.GetResult(), StatusError) << name;
  }
}

// Managers copying the same model into one folder at once (a tracker set up again while the last one's copy still
// runs) each get the whole file, and leave no temporary behind.
TEST_F(PoseGraphTest, ConcurrentCopiesOfOneModelIntoOneFolderAllSucceed) {
  const std::string folder = posetest::MakeModelFolder("models-shared");
  const std::string cache = (fs::path(folder) / "cache").string();
  std::vector<std::shared_ptr<ResourceManager>> managers;
  std::vector<Task<void>> copies;
  // All 32 copies are started before the first is waited for, so they can overlap. The vector
  // keeps each manager alive until its task has finished.
  for (int i = 0; i < 32; ++i) {
    managers.push_back(std::make_shared<ResourceManager>(folder, cache));
    copies.push_back(managers.back()->PrepareAssetAsync("pose_landmark_full.bytes"));
  }
  for (auto& t : copies) {
    ASSERT_TRUE(PumpUntilDone(t));
    EXPECT_NO_THROW(t.GetResult());
  }
  std::ifstream a(fs::path(folder) / "pose_landmark_full.bytes"), b(fs::path(cache) / "pose_landmark_full.bytes");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(cache)) left.push_back(e.path().filename().string());
  // Comparing the whole listing makes any leftover file in the cache fail the test, whatever its
  // name.
  EXPECT_EQ(left, std::vector<std::string>{"pose_landmark_full.bytes"});
}

}  // namespace
