#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "src/arview/ImageDetectionStabilizer.h"
#include "src/arview/LINQExtension.h"
#include "src/arview/StabilizedDetectedImage.h"
#include "tests/src/arview/FakeTrackedImage.h"

using namespace quillora;

using namespace engine;
using State = ImageDetectionStabilizer::StabilizingState;

namespace {

struct StatsCase {
  std::vector<float> values;
  float median;
  float variance;
};

class LINQExtensionTable : public ::testing::TestWithParam<StatsCase> {};

TEST_P(LINQExtensionTable, MedianVarianceAndDeviation) {
  const StatsCase& c = GetParam();
  EXPECT_FLOAT_EQ(LINQExtension::Median(c.values), c.median);
  EXPECT_NEAR(LINQExtension::Variance(c.values), c.variance, 1e-5f);
  EXPECT_NEAR(LINQExtension::StandardDeviation(c.values), std::sqrt(c.variance), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LINQExtensionTable,
                         ::testing::Values(StatsCase{{7.0f}, 7.0f, 0.0f},                     // one value
                                           StatsCase{{3.0f, 1.0f, 2.0f}, 2.0f, 2.0f / 3.0f},  // odd, unsorted
                                           StatsCase{
                                               {4.0f, 1.0f, 3.0f, 2.0f}, 2.5f, 1.25f},  // even: mean of middle two
                                           StatsCase{{5.0f, -1.0f, 5.0f, 5.0f}, 5.0f, 6.75f},  // duplicates
                                           StatsCase{{-2.0f, -4.0f}, -3.0f, 1.0f}));

TEST(LINQExtension, EmptyMedianFailsAndEmptyVarianceIsNotANumber) {
  try {
    LINQExtension::Median(std::vector<float>{});
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Cannot compute median for an empty set.");
  }
  EXPECT_TRUE(std::isnan(LINQExtension::Variance(std::vector<float>{})));
}

TEST(LINQExtension, VarianceKeepsPrecisionFarFromZero) {
  // A float sum would lose the spread of values this far from zero.
  std::vector<float> v;
  for (int i = 0; i < 1000; ++i) v.push_back(1000.0f + (i % 2 ? 0.01f : -0.01f));
  EXPECT_NEAR(LINQExtension::StandardDeviation(v), 0.01f, 2e-4f);
}

// One sample of a synthetic stream: the image's report time and pose at a frame.
struct Sample {
  float time;
  Vector3 position;
  Quaternion rotation;
};
using Stream = std::function<Sample(int frame)>;

// Each frame puts the stream's next sample on the image and lets the stabiliser sample it, as a scene would.
class StreamDriver : public Behaviour {
 public:
  void Update() override {
    Sample s = stream(frame++);
    image->time = s.time;
    image->SetPose(s.position, s.rotation);
    stabilizer->UpdateTrackingImage();
    if (stabilizer->stabilizingState() == State::Stabilized && stabilizedAt < 0) stabilizedAt = frame - 1;
  }
  Stream stream;
  std::shared_ptr<FakeTrackedImage> image;
  ImageDetectionStabilizer* stabilizer = nullptr;
  int frame = 0;
  int stabilizedAt = -1;
};

const Vector3 kPos{0.3f, 0.0f, 1.2f};
const Quaternion kRot = Quaternion::Euler(10.0f, 40.0f, 5.0f);

Stream Still(float fps = 60.0f) {
  return [fps](int f) { return Sample{f / fps, kPos, kRot}; };
}

class StabilizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    GameObject* go = GameObject::Create("stabiliser");
    stabilizer = go->AddComponent<ImageDetectionStabilizer>();
    driver = go->AddComponent<StreamDriver>();
    driver->stabilizer = stabilizer;
    image = std::make_shared<FakeTrackedImage>();
    driver->image = image;
    stabilizer->events += [this](ManagedTrackedImagePtr img) {
      ++raised;
      raisedWith = img;
    };
  }
  void TearDown() override { PlayerLoop::Reset(); }
  void Run(Stream s, int frames) {
    driver->stream = std::move(s);
    stabilizer->SetManagedTrackedImage(image);
    PlayerLoop::Step(frames);
  }

  ImageDetectionStabilizer* stabilizer = nullptr;
  StreamDriver* driver = nullptr;
  std::shared_ptr<FakeTrackedImage> image;
  int raised = 0;
  ManagedTrackedImagePtr raisedWith;
};

TEST_F(StabilizerTest, StillImageStabilisesOnceTheWindowSpansThreeSeconds) {
  Run(Still(), 600);
  // Sample 180 is the first whose oldest sample is 3 s old; the window then holds 181 samples.
  EXPECT_EQ(driver->stabilizedAt, 180);
  EXPECT_EQ(stabilizer->stabilizingState(), State::Stabilized);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(raisedWith, image);
  EXPECT_EQ(stabilizer->TrackedInfoHistory.size(), 181u);  // later calls add nothing
  EXPECT_TRUE(stabilizer->transform()->position() == kPos);
  EXPECT_GT(std::fabs(Quaternion::Dot(stabilizer->transform()->rotation(), kRot)), 0.99999f);
}

TEST_F(StabilizerTest, NothingIsSampledWithoutAValidImageInTheStabilisingState) {
  driver->stream = Still();
  PlayerLoop::Step(10);  // no image set
  EXPECT_EQ(stabilizer->stabilizingState(), State::NotInitailzed);
  EXPECT_TRUE(stabilizer->TrackedInfoHistory.empty());

  image->valid = false;
  stabilizer->SetManagedTrackedImage(image);
  PlayerLoop::Step(10);
  EXPECT_TRUE(stabilizer->TrackedInfoHistory.empty());

  image->valid = true;
  PlayerLoop::Step(10);
  EXPECT_EQ(stabilizer->TrackedInfoHistory.size(), 10u);
}

struct NoiseCase {
  const char* name;
  float positionNoise;  // metres, uniform +-
  float angleNoise;     // degrees, uniform +- about a random axis
  bool stabilises;
};

class StabilizerNoise : public StabilizerTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(StabilizerNoise, SpreadDecides) {
  const NoiseCase c = GetParam();
  auto rng = std::make_shared<std::mt19937>(1234u);
  Run(
      [rng, c](int f) {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        Vector3 p = kPos + Vector3(u(*rng), u(*rng), u(*rng)) * c.positionNoise;
        Vector3 axis(u(*rng), u(*rng), u(*rng));
        Quaternion q = Quaternion::AngleAxis(u(*rng) * c.angleNoise, axis) * kRot;
        return Sample{f / 60.0f, p, q};
      },
      600);
  EXPECT_EQ(stabilizer->stabilizingState() == State::Stabilized, c.stabilises);
  if (c.stabilises) {
    EXPECT_EQ(driver->stabilizedAt, 180);
    EXPECT_LT(Vector3::Distance(stabilizer->transform()->position(), kPos), c.positionNoise * 0.5f + 1e-4f);
    EXPECT_LT(Quaternion::Angle(stabilizer->transform()->rotation(), kRot), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, StabilizerNoise,
                         ::testing::Values(NoiseCase{"SlightJitter", 0.005f, 0.5f, true},
                                           NoiseCase{"PositionNoise", 0.3f, 0.0f, false},
                                           NoiseCase{"RotationNoise", 0.0f, 20.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StabilizerTest, StalledTimestampAddsNoSamples) {
  // Full tracking stops after one second: the image reports the same time while the calls go on.
  Run([](int f) { return Sample{std::min(f, 60) / 60.0f, kPos, kRot}; }, 1200);
  EXPECT_EQ(stabilizer->TrackedInfoHistory.size(), 61u);
  EXPECT_EQ(stabilizer->stabilizingState(), State::Stabilizing);
  EXPECT_EQ(raised, 0);
}

TEST_F(StabilizerTest, QuaternionsOfEitherSignAreOneRotation) {
  // The platform may report the same rotation as q or -q from one frame to the next.
  Run(
      [](int f) {
        Quaternion q = f % 2 ? Quaternion(-kRot.x, -kRot.y, -kRot.z, -kRot.w) : kRot;
        return Sample{f / 60.0f, kPos, q};
      },
      300);
  EXPECT_EQ(driver->stabilizedAt, 180);
  EXPECT_GT(std::fabs(Quaternion::Dot(stabilizer->transform()->rotation(), kRot)), 0.99999f);
}

TEST_F(StabilizerTest, DotProductRoundingPastOneDoesNotBreakTheTest) {
  // A rotation whose dot product with its own normalised form rounds above 1 in float: acos would give NaN.
  std::mt19937 rng(7u);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Quaternion q;
  bool found = false;
  for (int i = 0; i < 100000 && !found; ++i) {
    q = Quaternion::Normalize(Quaternion(u(rng), u(rng), u(rng), u(rng)));
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    Quaternion n(q.x / len, q.y / len, q.z / len, q.w / len);
    found = Quaternion::Dot(q, n) > 1.0f;
  }
  ASSERT_TRUE(found);
  Run([q](int f) { return Sample{f / 60.0f, kPos, q}; }, 200);
  EXPECT_EQ(driver->stabilizedAt, 180);
}

TEST_F(StabilizerTest, OldSamplesLeaveTheWindow) {
  // The first two seconds jump about; then the image is still. The test passes once the jumps are 5 s old.
  Run(
      [](int f) {
        Vector3 p = f < 120 ? kPos + Vector3(f % 2 ? 0.5f : -0.5f, 0.0f, 0.0f) : kPos;
        return Sample{f / 60.0f, p, kRot};
      },
      900);
  ASSERT_EQ(stabilizer->stabilizingState(), State::Stabilized);
  // Sample 119 (t = 1.983 s) must be out: t - 5 > 1.983 from sample 420 on; a few outliers pass the spread test.
  EXPECT_GT(driver->stabilizedAt, 400);
  EXPECT_LE(driver->stabilizedAt, 420);
  EXPECT_LT(Vector3::Distance(stabilizer->transform()->position(), kPos), 0.005f);
}

TEST_F(StabilizerTest, TooFewSamplesInTheWindowNeverPass) {
  Run(Still(10.0f), 600);  // 10 reports a second: at most 51 samples in 5 s, fewer than 60
  EXPECT_EQ(raised, 0);

  stabilizer->minDetectionCount = 30;
  PlayerLoop::Step(1);
  EXPECT_EQ(raised, 1);
}

TEST_F(StabilizerTest, ANewImageStartsFromAnEmptyWindow) {
  Run(Still(), 170);  // almost stable on the first image
  auto other = std::make_shared<FakeTrackedImage>("other");
  driver->image = other;
  const Vector3 elsewhere{-1.0f, 0.5f, 2.0f};
  driver->stream = [elsewhere](int f) { return Sample{f / 60.0f, elsewhere, kRot}; };
  stabilizer->SetManagedTrackedImage(other);
  EXPECT_TRUE(stabilizer->TrackedInfoHistory.empty());
  PlayerLoop::Step(300);
  // Three seconds of the new image's own samples suffice; the old image's poses play no part.
  EXPECT_EQ(driver->stabilizedAt, 170 + 180);
  EXPECT_EQ(raisedWith, other);
  EXPECT_TRUE(stabilizer->transform()->position() == elsewhere);
}

TEST_F(StabilizerTest, StabilisedStaysUntilAnImageIsSetAgain) {
  Run(Still(), 200);
  ASSERT_EQ(raised, 1);
  const Vector3 before = stabilizer->transform()->position();
  driver->stream = [](int f) { return Sample{f / 60.0f, kPos + Vector3(1, 0, 0), kRot}; };
  PlayerLoop::Step(400);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(stabilizer->transform()->position() == before);

  stabilizer->SetManagedTrackedImage(image);
  EXPECT_EQ(stabilizer->stabilizingState(), State::Stabilizing);
  PlayerLoop::Step(400);
  EXPECT_EQ(raised, 2);
  EXPECT_TRUE(stabilizer->transform()->position() == kPos + Vector3(1, 0, 0));
}

TEST(StabilizedDetectedImage, PinsTheReferenceObjectOnceAndForwardsTheImage) {
  PlayerLoop::Reset();
  auto image = std::make_shared<FakeTrackedImage>("pinned", Vector2(0.3f, 0.2f));
  image->SetPose(kPos, kRot);
  GameObject* reference = GameObject::Create("reference");
  StabilizedDetectedImage pinned(image, reference);
  EXPECT_TRUE(reference->transform()->position() == kPos);
  EXPECT_TRUE(reference->transform()->rotation() == kRot);

  image->SetPose(Vector3::zero, Quaternion::identity);  // later tracking does not move it
  EXPECT_EQ(pinned.imageTransform(), reference->transform());
  EXPECT_TRUE(pinned.imageTransform()->position() == kPos);
  EXPECT_EQ(pinned.imageName(), std::optional<std::string>("pinned"));
  EXPECT_TRUE(pinned.imageSize() == Vector2(0.3f, 0.2f));
  EXPECT_TRUE(pinned.isValid());

  image->OnFinishTracking();
  EXPECT_FALSE(pinned.isValid());
  EXPECT_FALSE(pinned.imageName().has_value());
  PlayerLoop::Reset();
}

}  // namespace
