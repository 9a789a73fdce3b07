/*
 * Answers questions about a fixed skeleton of 91 joints from one table holding each joint's name,
 * parent and rest position. The table is built in code on the first lookup and does not change
 * afterwards. A joint's index is its identity: the lookups go by it, and parents are stored as
 * indices. Each parent has a lower index than its children, so one pass in ascending order meets
 * every parent first.
 */
#include "engine/ar/HumanSkeleton.h"

#include <array>
#include <string>

namespace engine {
namespace {

// The name is not owned: it points to a literal or to a string with static lifetime. The position
// is measured from the body's origin, not from the parent joint.
struct JointDef {
  const char* name;
  int parent;
  glm::vec3 rest;  // body frame, 1.7 m person; the right side mirrors these along X
};

// Fingers of one hand (left side), index 0 = the hand joint's first child.
constexpr int kLeftHand = 22, kRightHand = 66;

// Meant to run once, through Table(). Another run would reassign the finger names that the first
// table points into.
std::array<JointDef, kHumanJointCount> MakeTable() {
  std::array<JointDef, kHumanJointCount> t{};
  auto set = [&](int i, const char* n, int parent, glm::vec3 p) { t[static_cast<size_t>(i)] = {n, parent, p}; };
  set(0, "Root", -1, {0, 0, 0});
  set(1, "Hips", 0, {0, 0.95f, 0});
  // Legs: left at -X.
  const char* legs[2][5] = {{"LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToes", "LeftToesEnd"},
                            {"RightUpLeg", "RightLeg", "RightFoot", "RightToes", "RightToesEnd"}};
  for (int side = 0; side < 2; ++side) {
    float x = side == 0 ? -0.09f : 0.09f;
    // Each leg takes five consecutive indices, 2-6 on the left and 7-11 on the right, and each
    // joint hangs from the one before.
    int b = 2 + side * 5;
    set(b, legs[side][0], 1, {x, 0.90f, 0});
    set(b + 1, legs[side][1], b, {x, 0.50f, 0.01f});
    set(b + 2, legs[side][2], b + 1, {x, 0.08f, 0});
    set(b + 3, legs[side][3], b + 2, {x, 0.02f, 0.13f});
    set(b + 4, legs[side][4], b + 3, {x, 0.02f, 0.20f});
  }
  static const char* spine[7] = {"Spine1", "Spine2", "Spine3", "Spine4", "Spine5", "Spine6", "Spine7"};
  // The first spine joint hangs from the hips, the others from their predecessor: i = 3 is joint
  // 15 with parent 14 at a height of 1.195.
  for (int i = 0; i < 7; ++i) set(12 + i, spine[i], i == 0 ? 1 : 11 + i, {0, 1.00f + 0.065f * i, 0});
  // Arms and hands.
  static const char* arms[2][4] = {{"LeftShoulder1", "LeftArm", "LeftForearm", "LeftHand"},
                                   {"RightShoulder1", "RightArm", "RightForearm", "RightHand"}};
  static const char* fingers[2][4] = {{"LeftHandIndex", "LeftHandMid", "LeftHandPinky", "LeftHandRing"},
                                      {"RightHandIndex", "RightHandMid", "RightHandPinky", "RightHandRing"}};
  static const char* fingerEnds[5] = {"Start", "1", "2", "3", "End"};
  static const char* thumbs[2][4] = {
      {"LeftHandThumbStart", "LeftHandThumb1", "LeftHandThumb2", "LeftHandThumbEnd"},
      {"RightHandThumbStart", "RightHandThumb1", "RightHandThumb2", "RightHandThumbEnd"}};
  // The table keeps c_str() pointers into these strings, so they must outlive it and must not
  // change after being stored. There is one slot for each of 2 sides, 4 fingers and 5 joints.
  static std::array<std::string, 40> fingerNames;
  for (int side = 0; side < 2; ++side) {
    float s = side == 0 ? -1.0f : 1.0f;
    // Both arms hang from the top spine joint, 18. The right one starts at 63 because the neck,
    // head and face take 47-62.
    int b = side == 0 ? 19 : 63;
    int hand = side == 0 ? kLeftHand : kRightHand;
    set(b, arms[side][0], 18, {s * 0.04f, 1.40f, 0});
    set(b + 1, arms[side][1], b, {s * 0.18f, 1.40f, 0});
    set(b + 2, arms[side][2], b + 1, {s * 0.20f, 1.12f, 0});
    set(b + 3, arms[side][3], b + 2, {s * 0.22f, 0.86f, 0});
    // Follows the order of the finger names, in which the pinky comes before the ring finger, so
    // the values do not fall steadily.
    const float fz[4] = {0.03f, 0.01f, -0.03f, -0.01f};
    for (int f = 0; f < 4; ++f) {
      for (int k = 0; k < 5; ++k) {
        // For the right hand, f = 2 and k = 3 give joint 66 + 1 + 10 + 3 = 80, name slot 20 + 10 +
        // 3 = 33 and the name RightHandPinky3.
        int i = hand + 1 + f * 5 + k;
        std::string& n = fingerNames[static_cast<size_t>(side * 20 + f * 5 + k)];
        n = std::string(fingers[side][f]) + fingerEnds[k];
        set(i, n.c_str(), k == 0 ? hand : i - 1, {s * 0.225f, 0.84f - 0.025f * k, fz[f]});
      }
    }
    // The thumb has four joints, one fewer than a finger, and follows the 20 finger joints: 43-46
    // on the left, 87-90 on the right.
    for (int k = 0; k < 4; ++k) {
      int i = hand + 21 + k;
      set(i, thumbs[side][k], k == 0 ? hand : i - 1,
          {s * (0.21f - 0.005f * k), 0.845f - 0.02f * k, 0.04f + 0.012f * k});
    }
  }
  static const char* neck[4] = {"Neck1", "Neck2", "Neck3", "Neck4"};
  for (int i = 0; i < 4; ++i) set(47 + i, neck[i], i == 0 ? 18 : 46 + i, {0, 1.43f + 0.035f * i, 0});
  set(51, "Head", 50, {0, 1.58f, 0});
  set(52, "Jaw", 51, {0, 1.56f, 0.04f});
  set(53, "Chin", 52, {0, 1.52f, 0.09f});
  static const char* eyes[2][4] = {{"LeftEye", "LeftEyeLowerLid", "LeftEyeUpperLid", "LeftEyeball"},
                                   {"RightEye", "RightEyeLowerLid", "RightEyeUpperLid", "RightEyeball"}};
  for (int side = 0; side < 2; ++side) {
    float s = side == 0 ? -1.0f : 1.0f;
    // Index 58, between the two eyes, belongs to the nose. The lids and the eyeball are all
    // children of the eye joint, not a chain.
    int b = side == 0 ? 54 : 59;
    set(b, eyes[side][0], 51, {s * 0.032f, 1.64f, 0.08f});
    set(b + 1, eyes[side][1], b, {s * 0.032f, 1.63f, 0.09f});
    set(b + 2, eyes[side][2], b, {s * 0.032f, 1.65f, 0.09f});
    set(b + 3, eyes[side][3], b, {s * 0.032f, 1.64f, 0.085f});
  }
  set(58, "Nose", 51, {0, 1.62f, 0.10f});
  return t;
}

// The first call builds the table; the language guarantees that this happens once even if several
// threads arrive together.
const std::array<JointDef, kHumanJointCount>& Table() {
  static const std::array<JointDef, kHumanJointCount> t = MakeTable();
  return t;
}

}  // namespace

const char* HumanJointName(int i) { return i >= 0 && i < kHumanJointCount ? Table()[static_cast<size_t>(i)].name : ""; }

// Compares against the names one by one, so a caller that needs an index often should keep it. An
// empty name matches nothing and gives -1.
int HumanJointIndex(std::string_view name) {
  for (int i = 0; i < kHumanJointCount; ++i)
    if (name == Table()[static_cast<size_t>(i)].name) return i;
  return -1;
}

// An index out of range gives the same -1 as the root, so a walk up the parents ends in either
// case.
int HumanJointParent(int i) { return i >= 0 && i < kHumanJointCount ? Table()[static_cast<size_t>(i)].parent : -1; }

glm::vec3 HumanJointRestPosition(int i) {
  return i >= 0 && i < kHumanJointCount ? Table()[static_cast<size_t>(i)].rest : glm::vec3(0.0f);
}

}  // namespace engine
