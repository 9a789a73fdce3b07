#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/BvhImporter.h"

namespace engine {
namespace {

// Root with positions, one joint with rotations in a non-standard order, an End Site; two frames.
constexpr const char* kTiny = R"(HIERARCHY
ROOT Hips
{
  OFFSET 0 90 0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT LeftArm
  {
    OFFSET -20 50 0
    CHANNELS 3 Yrotation Xrotation Zrotation
    End Site
    {
      OFFSET -30 0 0
    }
  }
}
MOTION
Frames: 2
Frame Time: 0.5
1 2 3 0 0 0   90 0 0
3 2 3 0 0 90  0 90 -90
)";

void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(BvhImporter, ReadsHandWrittenFileExactly) {
  BvhMotion m = ParseBvh(kTiny);
  ASSERT_EQ(m.joints.size(), 3u);
  EXPECT_EQ(m.joints[0].name, "Hips");
  EXPECT_EQ(m.joints[1].name, "LeftArm");
  EXPECT_EQ(m.joints[1].parent, 0);
  EXPECT_TRUE(m.joints[2].endSite);
  EXPECT_EQ(m.joints[2].parent, 1);
  ExpectVec(m.joints[2].offset, {-30, 0, 0});
  EXPECT_EQ(m.channelCount, 9);
  EXPECT_EQ(m.joints[1].firstChannel, 6);
  ASSERT_EQ(m.joints[0].channels.size(), 6u);
  EXPECT_EQ(m.joints[0].channels[3], BvhChannel::Zrotation);
  EXPECT_EQ(m.frameCount, 2);
  EXPECT_FLOAT_EQ(m.frameTime, 0.5f);
  EXPECT_EQ(m.FindJoint("LeftArm"), 1);
  EXPECT_EQ(m.FindJoint("Nope"), -1);

  // Positions add to the offset.
  ExpectVec(m.LocalPose(0, 0).position, {1, 92, 3});
  // Frame 0: LeftArm turned 90 degrees about Y sends +X to -Z.
  ExpectVec(m.LocalPose(1, 0).rotation * Vector3(1, 0, 0), {0, 0, -1});
  // Frame 1: Y 0, X 90, Z -90 composed in the listed order: R = Rx(90) * Rz(-90); +X -> Rz: -Y -> Rx: -Z.
  ExpectVec(m.LocalPose(1, 1).rotation * Vector3(1, 0, 0), {0, 0, -1});
  ExpectVec(m.LocalPose(1, 1).rotation * Vector3(0, 1, 0), {1, 0, 0});
  // Root frame 1: Z 0, X 0, Y 90.
  ExpectVec(m.LocalPose(0, 1).rotation * Vector3(0, 0, 1), {1, 0, 0});
}

TEST(BvhImporter, SamplesBetweenFramesAndLoops) {
  BvhMotion m = ParseBvh(kTiny);
  ExpectVec(m.Sample(0, 0.25f, false).position, {2, 92, 3});  // halfway
  ExpectVec(m.Sample(0, 5.0f, false).position, {3, 92, 3});   // held at the end
  // Looping: the period is two frame times; 1.25 s is 0.25 s into the next cycle.
  ExpectVec(m.Sample(0, 1.25f, true).position, {2, 92, 3});
  // 0.75 s goes from the last frame back towards the first.
  ExpectVec(m.Sample(0, 0.75f, true).position, {2, 92, 3});
  // Root rotation halfway: 45 degrees about Y.
  Vector3 z = m.Sample(0, 0.25f, false).rotation * Vector3(0, 0, 1);
  ExpectVec(z, {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
}

TEST(BvhImporter, RefusesBrokenFilesNamingTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"", 1, "expected HIERARCHY"},
      {"HIERARCHY\nJOINT A\n", 2, "expected ROOT"},
      {"HIERARCHY\nROOT A\n{\n  CHANNELS 0\n", 4, "expected OFFSET"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 x 0\n", 4, "OFFSET number"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 2 Xposition Wrotation\n", 5, "channel name"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 7 Xposition\n", 5, "at most 6"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n", 5, "expected JOINT, End Site or }"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nEnd Site\n{\nOFFSET 0 0 0\nJOINT B\n", 9, "no children"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n}\nMOTION\nFrames: -1\n", 8, "frame count"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n}\nMOTION\nFrames: 1\nFrame Time: 0\n", 9, "above 0"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n}\nMOTION\nFrames: 2\nFrame Time: 0.1\n1\n", 10,
       "channel value"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n}\nMOTION\nFrames: 1\nFrame Time: 0.1\n1\nnan\n", 11,
       "end of the file"},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n}\nMOTION\nFrames: 1\nFrame Time: 0.1\ninf\n", 10,
       "channel value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseBvh(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const BvhError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos) << e.what();
    }
  }
}

TEST(BvhImporter, DeepNestingAndHugeFrameCountsFailCleanly) {
  std::string deep = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
  for (int i = 0; i < 5000; ++i) deep += "JOINT J\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
  EXPECT_THROW(ParseBvh(deep), BvhError);  // too many joints, not a stack overflow
  // A frame count far beyond the data is refused at the missing values, without allocating for it.
  EXPECT_THROW(ParseBvh("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Xrotation "
                        "Yrotation Zrotation\n}\nMOTION\nFrames: 9999999\nFrame Time: 0.1\n1 2 3\n"),
               BvhError);
  EXPECT_THROW(LoadBvhFile("/nonexistent/walk.bvh"), BvhError);
}

}  // namespace
}  // namespace engine
