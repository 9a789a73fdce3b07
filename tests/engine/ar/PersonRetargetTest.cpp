#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/BvhImporter.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/ar/sim/PersonMotion.h"

namespace {

using namespace engine;

// One skeleton of a motion file: name per joint under each naming scheme, parent, arms-down offset (cm).
struct SkeletonJoint {
  const char* name[2];  // the walk's names, the engine-tool names
  int parent;
  Vector3 offset;
  int arm;  // 0 none, -1 left arm below the shoulder, 1 right
};
const SkeletonJoint kSkeleton[] = {
    {{"Hips", "pelvis"}, -1, {0, 0, 0}, 0},
    {{"Spine", "spine_01"}, 0, {0, 5, 0}, 0},
    {{"Chest", "spine_02"}, 1, {0, 19.5f, 0}, 0},
    {{"Neck", "neck_01"}, 2, {0, 23.5f, 0}, 0},
    {{"Head", "head"}, 3, {0, 15, 0}, 0},
    {{"LeftShoulder", "clavicle_l"}, 2, {-4, 20.5f, 0}, 0},
    {{"LeftArm", "upperarm_l"}, 5, {-14, 0, 0}, -1},
    {{"LeftForeArm", "lowerarm_l"}, 6, {-2, -28, 0}, -1},
    {{"LeftHand", "hand_l"}, 7, {-2, -26, 0}, -1},
    {{"RightShoulder", "clavicle_r"}, 2, {4, 20.5f, 0}, 0},
    {{"RightArm", "upperarm_r"}, 9, {14, 0, 0}, 1},
    {{"RightForeArm", "lowerarm_r"}, 10, {2, -28, 0}, 1},
    {{"RightHand", "hand_r"}, 11, {2, -26, 0}, 1},
    {{"LeftUpLeg", "thigh_l"}, 0, {-9, -5, 0}, 0},
    {{"LeftLeg", "calf_l"}, 13, {0, -40, 1}, 0},
    {{"LeftFoot", "foot_l"}, 14, {0, -42, -1}, 0},
    {{"RightUpLeg", "thigh_r"}, 0, {9, -5, 0}, 0},
    {{"RightLeg", "calf_r"}, 16, {0, -40, 1}, 0},
    {{"RightFoot", "foot_r"}, 17, {0, -42, -1}, 0},
};
constexpr int kJoints = static_cast<int>(std::size(kSkeleton));
const Vector3 kHandEnd[2] = {{-0.5f, -10, 0}, {0.5f, -10, 0}};
const Vector3 kFootEnd{0, -6, 13};

// ZXY Euler angles (degrees) of a rotation, as a BVH "Zrotation Xrotation Yrotation" channel triple.
Vector3 ZxyEuler(const Quaternion& q) {
  const Vector3 ex = q * Vector3(1, 0, 0), ey = q * Vector3(0, 1, 0), ez = q * Vector3(0, 0, 1);
  const float deg = 180.0f / 3.14159265f;
  const float x = std::asin(std::fmax(-1.0f, std::fmin(1.0f, ey.z)));
  return {x * deg, std::atan2(-ex.z, ez.z) * deg, std::atan2(-ey.x, ey.y) * deg};
}

// The same motion (seeded random turns of every joint, hips travelling) written over an arms-down rest or over a
// T-pose, whose arms below the shoulders are the arms-down ones turned up to the horizontal; `mirror` writes it
// in a right-handed frame (left at +X).
std::string WriteMotion(bool tpose, int scheme, bool mirror, std::vector<std::vector<Quaternion>>& armsDownLocal) {
  const int frames = 5;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(-35.0f, 35.0f);
  armsDownLocal.assign(frames, std::vector<Quaternion>(kJoints));
  for (auto& f : armsDownLocal)
    for (auto& q : f) q = Quaternion::Euler(angle(rng), angle(rng), angle(rng));
  // Up is the turn from an arms-down segment to its T-pose segment.
  auto up = [&](int arm) {
    if (!tpose || arm == 0) return Quaternion::identity;
    return Quaternion::FromToRotation(Vector3(0, -1, 0), Vector3(static_cast<float>(arm), 0, 0));
  };
  std::string s = "HIERARCHY\n";
  char buf[256];
  std::vector<int> open;
  auto close = [&](int keep) {
    while (static_cast<int>(open.size()) > keep) {
      open.pop_back();
      s += "}\n";
    }
  };
  auto depth = [&](int j) {
    int d = 0;
    for (int p = kSkeleton[j].parent; p >= 0; p = kSkeleton[p].parent) ++d;
    return d;
  };
  auto flip = [&](Vector3 v) { return mirror ? Vector3(-v.x, v.y, v.z) : v; };
  auto endSite = [&](Vector3 o) {
    o = flip(o);
    std::snprintf(buf, sizeof buf, "End Site\n{\nOFFSET %g %g %g\n}\n", o.x, o.y, o.z);
    s += buf;
  };
  for (int j = 0; j < kJoints; ++j) {
    const SkeletonJoint& k = kSkeleton[j];
    close(depth(j));
    // The arm's own offset stays: the T-pose turns what lies below the upper arm's joint.
    const int parentArm = k.parent >= 0 ? kSkeleton[k.parent].arm : 0;
    const Vector3 o = flip(up(parentArm) * k.offset);
    std::snprintf(
        buf, sizeof buf, "%s %s\n{\nOFFSET %g %g %g\nCHANNELS %s\n", j == 0 ? "ROOT" : "JOINT", k.name[scheme], o.x,
        o.y, o.z,
        j == 0 ? "6 Xposition Yposition Zposition Zrotation Xrotation Yrotation" : "3 Zrotation Xrotation Yrotation");
    s += buf;
    open.push_back(j);
    if (j == 8 || j == 12) endSite(up(k.arm) * kHandEnd[j == 8 ? 0 : 1]);
    if (j == 4) endSite({0, 20, 0});
    if (j == 15 || j == 18) endSite(kFootEnd);
  }
  close(0);
  std::snprintf(buf, sizeof buf, "MOTION\nFrames: %d\nFrame Time: 0.25\n", frames);
  s += buf;
  for (int f = 0; f < frames; ++f) {
    for (int j = 0; j < kJoints; ++j) {
      const int parentArm = kSkeleton[j].parent >= 0 ? kSkeleton[kSkeleton[j].parent].arm : 0;
      // Each joint's world turn stays the arms-down one, over its own rest.
      Quaternion q =
          up(parentArm) * armsDownLocal[static_cast<size_t>(f)][j] * Quaternion::Inverse(up(kSkeleton[j].arm));
      if (mirror) q = Quaternion{q.x, -q.y, -q.z, q.w};
      const Vector3 e = ZxyEuler(q);
      if (j == 0) {
        std::snprintf(buf, sizeof buf, "%g %g %g ", (mirror ? -3.0f : 3.0f) * static_cast<float>(f), 95.0f,
                      2.0f * static_cast<float>(f));
        s += buf;
      }
      std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f ", e.z, e.x, e.y);
      s += buf;
    }
    s += "\n";
  }
  return s;
}

float AngleDeg(glm::vec3 a, glm::vec3 b) {
  const float c = glm::dot(glm::normalize(a), glm::normalize(b));
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 180.0f / 3.14159265f;
}

// The same motion over an arms-down rest, over a T-pose, and over a T-pose in another naming scheme gives the
// walking person the same joint directions, and those are the source skeleton's.
TEST(PersonMotion, MotionIsRetargetedFromTheFilesOwnRest) {
  struct Variant {
    const char* what;
    bool tpose;
    int scheme;
    bool mirror;
  };
  const Variant variants[] = {{"arms down", false, 0, false},
                              {"T-pose", true, 0, false},
                              {"T-pose, engine-tool names", true, 1, false},
                              {"T-pose, right-handed", true, 0, true}};
  std::vector<std::vector<Quaternion>> local;
  std::vector<sim::WorldPerson> people;
  for (const Variant& v : variants) {
    sim::WorldPerson p;
    p.height = 1.72f;
    const BvhMotion m = ParseBvh(WriteMotion(v.tpose, v.scheme, v.mirror, local));
    // The written channels give back the turns they stand for.
    if (!v.tpose) {
      for (int j = 0; j < kJoints; ++j)
        ASSERT_LT(Quaternion::Angle(m.LocalPose(m.FindJoint(kSkeleton[j].name[0]), 2).rotation, local[2][j]), 0.05f)
            << kSkeleton[j].name[0];
    }
    p.motionData = std::make_shared<const BvhMotion>(m);
    people.push_back(p);
  }
  // Body segment (parent joint to joint) per source joint, and the source's segment it should follow.
  struct Segment {
    const char* from;
    const char* to;
    int sourceFrom, sourceTo;  // -1: not a segment of the source
  };
  const Segment segments[] = {{"Spine1", "Spine4", 1, 2},
                              {"Spine4", "Neck1", 2, 3},
                              {"Neck1", "Head", 3, 4},
                              {"LeftShoulder1", "LeftArm", 5, 6},
                              {"LeftArm", "LeftForearm", 6, 7},
                              {"LeftForearm", "LeftHand", 7, 8},
                              {"RightArm", "RightForearm", 10, 11},
                              {"RightForearm", "RightHand", 11, 12},
                              {"LeftUpLeg", "LeftLeg", 13, 14},
                              {"LeftLeg", "LeftFoot", 14, 15},
                              {"RightLeg", "RightFoot", 17, 18},
                              {"LeftFoot", "LeftToes", -1, -1},
                              {"LeftHand", "LeftHandMidStart", -1, -1},
                              {"RightHand", "RightHandMidStart", -1, -1},
                              {"Head", "Nose", -1, -1}};
  std::vector<float> worst(std::size(variants), 0.0f);
  for (float t : {0.0f, 0.25f, 0.6f, 0.9f}) {
    SCOPED_TRACE(t);
    // Source world rotations (arms-down file, frame by frame between keys as the person samples them).
    const BvhMotion& src = *people[0].motionData;
    std::vector<Quaternion> g(kJoints);
    std::vector<Vector3> pos(kJoints);
    for (int j = 0; j < kJoints; ++j) {
      const int i = src.FindJoint(kSkeleton[j].name[0]);
      const int p = kSkeleton[j].parent;
      const Quaternion q = src.Sample(i, t, true).rotation;
      g[j] = p < 0 ? q : g[p] * q;
      pos[j] = p < 0 ? Vector3() : pos[p] + g[p] * kSkeleton[j].offset;
    }
    std::vector<std::vector<sim::HumanJointPose>> bodies;
    std::vector<sim::WorldPose> roots(people.size());
    for (size_t v = 0; v < people.size(); ++v) bodies.push_back(sim::PersonJoints(people[v], t, &roots[v]));
    // The hips' travel moves the root alike.
    for (size_t v = 1; v < people.size(); ++v)
      EXPECT_LT(glm::length(roots[v].position - roots[0].position), 1e-3f) << variants[v].what;
    for (const Segment& s : segments) {
      SCOPED_TRACE(s.to);
      const int a = HumanJointIndex(s.from), b = HumanJointIndex(s.to);
      ASSERT_GE(a, 0);
      ASSERT_GE(b, 0);
      auto dir = [&](size_t v) {
        return bodies[v][static_cast<size_t>(b)].bodyPosition - bodies[v][static_cast<size_t>(a)].bodyPosition;
      };
      for (size_t v = 1; v < people.size(); ++v) {
        const float e = AngleDeg(dir(0), dir(v));
        worst[v] = std::fmax(worst[v], e);
        EXPECT_LT(e, 3.0f) << variants[v].what;
      }
      if (s.sourceFrom >= 0) {
        const Vector3 d = pos[s.sourceTo] - pos[s.sourceFrom];
        const float e = AngleDeg(dir(0), glm::vec3(d.x, d.y, d.z));
        worst[0] = std::fmax(worst[0], e);
        EXPECT_LT(e, 1.0f) << "against the source";
      }
    }
  }
  std::printf("worst direction error: arms down against the source %.2f deg", worst[0]);
  for (size_t v = 1; v < worst.size(); ++v) std::printf(", %s %.2f deg", variants[v].what, worst[v]);
  std::printf("\n");
}

}  // namespace
