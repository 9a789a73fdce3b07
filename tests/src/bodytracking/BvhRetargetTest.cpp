/*
 * Builds BVH motion files from a small joint table, imports them and checks that the humanoid
 * mapping and the retargeted motion follow the file. Skeleton gives joints with offsets and motion
 * curves, WriteBvh turns them into text for one naming scheme, unit and handedness, and the
 * parameterised test plays that text on two target models. BvhImportContext is used in a fixed
 * order: Parse, Load, then its avatar and mappingProblem. Further tests feed it a chain that
 * cannot map, single joint names and seeded random trees. The player loop is shared, so tests that
 * load a skeleton reset it before and after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanPoseTransfer.h"
#include "engine/anim/HumanReference.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "src/bodytracking/MotionTransfer/BvhImportContext.h"
#include "tests/engine/anim/AnimFixture.h"

using namespace quillora;
using namespace engine;

namespace {

using B = HumanBodyBones;

// One joint of a generated motion file: its role, parent, offset in metres (our frame: left at -X, facing +Z) and
// its motion, Euler degrees (z, x, y) over t in [0, 1].
struct JointDef {
  // Keys both the joint's name in the file and the bone compared on the target, so a role may
  // appear only once in a skeleton.
  B role;
  // Index into the same vector, -1 for the root. The parent's entry comes before the child's.
  int parent;
  Vector3 offset;
  // The order is that of the Zrotation, Xrotation and Yrotation channels, so the vector's x holds
  // the Z angle and WriteBvh can print the components in turn.
  std::function<Vector3(float)> motion;
};

// Default for joints without motion. WriteBvh still prints three zeros for them, which keeps the
// columns in step with the channels.
Vector3 Still(float) { return {0, 0, 0}; }

// A T-pose skeleton with arms coming down, elbows and knee bending, spine and head turning, as most
// motion-capture files start: `clavicle` adds shoulder joints, `upperChest` a third spine joint.
std::vector<JointDef> Skeleton(bool clavicle, bool upperChest) {
  std::vector<JointDef> j;
  // Returns the new joint's index for use as a later joint's parent, which is why parents are
  // added before their children.
  auto add = [&](B role, int parent, Vector3 offset, std::function<Vector3(float)> motion = Still) {
    j.push_back({role, parent, offset, std::move(motion)});
    return static_cast<int>(j.size()) - 1;
  };
  const int hips = add(B::Hips, -1, {0, 0.95f, 0}, [](float t) { return Vector3(0, 0, 15 * t); });
  const int spine = add(B::Spine, hips, {0, 0.1f, 0}, [](float t) { return Vector3(0, 12 * t, 0); });
  // Not const: an upper chest takes over as the joint that the neck and both arms hang from.
  int top = add(B::Chest, spine, {0, 0.15f, 0}, [](float t) { return Vector3(3 * t, 0, 0); });
  if (upperChest) top = add(B::UpperChest, top, {0, 0.15f, 0});
  const int neck = add(B::Neck, top, {0, 0.12f, 0});
  add(B::Head, neck, {0, 0.1f, 0}, [](float t) { return Vector3(0, -5 * t, 25 * t); });
  for (int side = 0; side < 2; ++side) {
    // Mirrors offsets and the sideways angles: -1 for the left side, which lies at -X, and 1 for
    // the right.
    const float s = side == 0 ? -1.0f : 1.0f;
    const bool l = side == 0;
    int parent = top;
    Vector3 at{s * 0.16f, 0.1f, 0};
    if (clavicle) {
      parent = add(l ? B::LeftShoulder : B::RightShoulder, top, {s * 0.04f, 0.1f, 0},
                   [s](float t) { return Vector3(-s * 8 * t, 0, 0); });
      // The upper arm starts at the same place with or without a clavicle: 0.04 + 0.12 = 0.16 m
      // sideways and 0.1 m up.
      at = {s * 0.12f, 0, 0};
    }
    // For the left arm s is -1, so the Z angle grows to +75 degrees, which turns an arm pointing
    // along -X downwards. The clavicle adds 8 more in the same sense.
    const int ua = add(l ? B::LeftUpperArm : B::RightUpperArm, parent, at,
                       [s](float t) { return Vector3(-s * 75 * t, 20 * t, s * 10 * t); });
    const int la = add(l ? B::LeftLowerArm : B::RightLowerArm, ua, {s * 0.28f, 0, 0},
                       [s](float t) { return Vector3(0, 0, -s * 50 * t); });
    add(l ? B::LeftHand : B::RightHand, la, {s * 0.25f, 0, 0}, [](float t) { return Vector3(0, 15 * t, 0); });
    // The legs move differently on purpose of the check: the left thigh swings by -35 degrees and
    // the right by 5, so a left-right mix-up in the mapping shows as a direction error.
    const int ul = add(l ? B::LeftUpperLeg : B::RightUpperLeg, hips, {s * 0.09f, -0.05f, 0},
                       [l](float t) { return Vector3(0, l ? -35 * t : 5 * t, 0); });
    const int ll = add(l ? B::LeftLowerLeg : B::RightLowerLeg, ul, {0, -0.42f, 0},
                       [l](float t) { return Vector3(0, l ? 50 * t : 0, 0); });
    const int ft = add(l ? B::LeftFoot : B::RightFoot, ll, {0, -0.42f, 0});
    add(l ? B::LeftToes : B::RightToes, ft, {0, -0.05f, 0.12f});
  }
  return j;
}

// BVH text for the skeleton: joint names from `name`, offsets in `unitsPerMetre`, Zrotation Xrotation Yrotation
// channels; `rightHanded` writes it as a right-handed file does (the left side at +X), mirrored across X.
std::string WriteBvh(const std::vector<JointDef>& joints, const std::function<std::string(B)>& name,
                     float unitsPerMetre, bool rightHanded, int frames = 61) {
  // With -1, the left upper arm's offset of -0.12 m is written as 12.0000 at 100 units per metre,
  // and its Z angle of 75 degrees as -75.
  const float mx = rightHanded ? -1.0f : 1.0f;
  std::string out = "HIERARCHY\n";
  // Joints know only their parent, while BVH nests children inside the parent's braces, so the
  // links are turned round first.
  std::vector<std::vector<int>> children(joints.size());
  for (size_t i = 0; i < joints.size(); ++i)
    if (joints[i].parent >= 0) children[static_cast<size_t>(joints[i].parent)].push_back(static_cast<int>(i));
  // Joints in the order they are written. Motion values carry no names and belong to channels by
  // position alone, so each frame line must follow this same order.
  std::vector<int> order;
  // A std::function rather than auto, because the lambda calls itself for the children.
  std::function<void(int, int)> emit = [&](int i, int depth) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    const JointDef& j = joints[static_cast<size_t>(i)];
    char buf[160];
    out += pad + (j.parent < 0 ? "ROOT " : "JOINT ") + name(j.role) + "\n" + pad + "{\n";
    std::snprintf(buf, sizeof buf, "%s  OFFSET %.4f %.4f %.4f\n", pad.c_str(), mx * j.offset.x * unitsPerMetre,
                  j.offset.y * unitsPerMetre, j.offset.z * unitsPerMetre);
    out += buf;
    out += pad + (j.parent < 0 ? "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                               : "  CHANNELS 3 Zrotation Xrotation Yrotation\n");
    order.push_back(i);
    for (int c : children[static_cast<size_t>(i)]) emit(c, depth + 1);
    // A branch closes with an End Site, whose offset gives the last joint a length: 0.08 m, so 8
    // units in a centimetre file.
    if (children[static_cast<size_t>(i)].empty())
      out += pad + "  End Site\n" + pad + "  {\n" + pad + "    OFFSET 0 " + std::to_string(0.08f * unitsPerMetre) +
             " 0\n" + pad + "  }\n";
    out += pad + "}\n";
  };
  emit(0, 0);
  out += "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
  for (int f = 0; f < frames; ++f) {
    // Runs from 0 on the first frame to 1 on the last; with 61 frames, frame 30 gives 0.5. The
    // divisor means at least two frames are needed.
    const float t = static_cast<float>(f) / static_cast<float>(frames - 1);
    for (int i : order) {
      const JointDef& j = joints[static_cast<size_t>(i)];
      char buf[160];
      // The root declares six channels, so three position values precede its angles. It travels
      // 0.3 m along Z over the whole motion.
      if (j.parent < 0) {
        std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f ", 0.0f, 0.0f, 0.3f * t * unitsPerMetre);
        out += buf;
      }
      // Mirrored across X, a rotation keeps its X angle and turns the other two the other way.
      const Vector3 e = j.motion(t);
      std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f ", mx * e.x, e.y, mx * e.z);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

std::string Mixamo(B b) {
  static const std::map<B, std::string> n = {{B::Hips, "Hips"},
                                             {B::Spine, "Spine"},
                                             {B::Chest, "Spine1"},
                                             {B::UpperChest, "Spine2"},
                                             {B::Neck, "Neck"},
                                             {B::Head, "Head"},
                                             {B::LeftShoulder, "LeftShoulder"},
                                             {B::LeftUpperArm, "LeftArm"},
                                             {B::LeftLowerArm, "LeftForeArm"},
                                             {B::LeftHand, "LeftHand"},
                                             {B::RightShoulder, "RightShoulder"},
                                             {B::RightUpperArm, "RightArm"},
                                             {B::RightLowerArm, "RightForeArm"},
                                             {B::RightHand, "RightHand"},
                                             {B::LeftUpperLeg, "LeftUpLeg"},
                                             {B::LeftLowerLeg, "LeftLeg"},
                                             {B::LeftFoot, "LeftFoot"},
                                             {B::LeftToes, "LeftToeBase"},
                                             {B::RightUpperLeg, "RightUpLeg"},
                                             {B::RightLowerLeg, "RightLeg"},
                                             {B::RightFoot, "RightFoot"},
                                             {B::RightToes, "RightToeBase"}};
  // A role missing from the table makes at() throw, so a skeleton using this scheme may contain
  // only the roles listed.
  return "mixamorig:" + n.at(b);
}

// The scheme of a common motion-capture file: no clavicle, the upper arm named after the shoulder.
std::string Mocap(B b) {
  // There are no entries for the shoulders or the upper chest, so a case with this scheme has to
  // set both skeleton flags to false or at() throws.
  static const std::map<B, std::string> n = {{B::Hips, "Hips"},
                                             {B::Spine, "Chest"},
                                             {B::Chest, "Chest2"},
                                             {B::Neck, "Neck"},
                                             {B::Head, "Head"},
                                             {B::LeftUpperArm, "LeftShoulder"},
                                             {B::LeftLowerArm, "LeftElbow"},
                                             {B::LeftHand, "LeftWrist"},
                                             {B::RightUpperArm, "RightShoulder"},
                                             {B::RightLowerArm, "RightElbow"},
                                             {B::RightHand, "RightWrist"},
                                             {B::LeftUpperLeg, "LeftHip"},
                                             {B::LeftLowerLeg, "LeftKnee"},
                                             {B::LeftFoot, "LeftAnkle"},
                                             {B::LeftToes, "LeftToe"},
                                             {B::RightUpperLeg, "RightHip"},
                                             {B::RightLowerLeg, "RightKnee"},
                                             {B::RightFoot, "RightAnkle"},
                                             {B::RightToes, "RightToe"}};
  return n.at(b);
}

// Sides as "L_"/"R_" prefixes, game-engine style bone words.
std::string Prefixed(B b) {
  // The side is a single letter in front of the bone word, so the importer has to tell the two
  // apart, as in L_Calf.
  static const std::map<B, std::string> n = {{B::Hips, "Pelvis"},
                                             {B::Spine, "Spine"},
                                             {B::Chest, "Chest"},
                                             {B::UpperChest, "UpperChest"},
                                             {B::Neck, "Neck"},
                                             {B::Head, "Head"},
                                             {B::LeftShoulder, "L_Clavicle"},
                                             {B::LeftUpperArm, "L_UpperArm"},
                                             {B::LeftLowerArm, "L_Forearm"},
                                             {B::LeftHand, "L_Hand"},
                                             {B::RightShoulder, "R_Clavicle"},
                                             {B::RightUpperArm, "R_UpperArm"},
                                             {B::RightLowerArm, "R_Forearm"},
                                             {B::RightHand, "R_Hand"},
                                             {B::LeftUpperLeg, "L_Thigh"},
                                             {B::LeftLowerLeg, "L_Calf"},
                                             {B::LeftFoot, "L_Foot"},
                                             {B::LeftToes, "L_Toe"},
                                             {B::RightUpperLeg, "R_Thigh"},
                                             {B::RightLowerLeg, "R_Calf"},
                                             {B::RightFoot, "R_Foot"},
                                             {B::RightToes, "R_Toe"}};
  return n.at(b);
}

// Carries no bone word or side, so a skeleton named this way can be mapped only from its shape.
std::string Numbered(B b) { return "joint" + std::to_string(static_cast<int>(b)); }

// One parameter set: how the skeleton is built and how its file is written.
struct Case {
  // Serves as file name and as test name suffix, so it must be unique and hold only characters
  // GoogleTest accepts in a test name.
  const char* name;
  bool clavicle, upperChest;
  std::string (*naming)(B);
  float unitsPerMetre;
  bool rightHanded;
};

class BvhRetarget : public ::testing::TestWithParam<Case> {
 public:
  void SetUp() override { PlayerLoop::Reset(); }
  void TearDown() override { PlayerLoop::Reset(); }
  // The process id in the folder name keeps parallel runs apart. The temporary stream closes at
  // the end of its statement, so the text is on disk before the path is returned.
  std::string Write(const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path() / ("quillora-bvh-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / (std::string(GetParam().name) + ".bvh");
    std::ofstream(path) << text;
    return path.string();
  }
};

// The file's joints end up on the humanoid bones whatever the naming scheme, units or handedness, and the model's
// bones point where the file's do through the whole motion, from its T-pose rest down to arms at the sides: on a
// model in a T-pose and on one in an A-pose with turned rest rotations, with no step between frames.
TEST_P(BvhRetarget, TheModelsBonesPointWhereTheFilesDo) {
  const Case& c = GetParam();
  const auto joints = Skeleton(c.clavicle, c.upperChest);
  BvhImportContext ctx;
  ctx.Parse(Write(WriteBvh(joints, c.naming, c.unitsPerMetre, c.rightHanded)));
  GameObject* source = ctx.Load();
  ASSERT_TRUE(source);
  // Stops the test here on a failed mapping, because the steps below look bones up by the names
  // this avatar gives.
  ASSERT_TRUE(ctx.avatar() && ctx.avatar()->isValid()) << ctx.mappingProblem();
  EXPECT_TRUE(ctx.mappingProblem().empty());
  // An empty bone name means the role was not mapped. Each joint written has a role, so none may
  // be left out, toes and clavicles included.
  for (const JointDef& j : joints)
    EXPECT_EQ(ctx.avatar()->BoneName(j.role).empty(), false) << HumanTrait::BoneName(static_cast<int>(j.role));
  // Imported into our frame: her left on -X whatever the file's handedness, facing +Z.
  const Vector3 leftHand = source->transform()->InverseTransformPoint(
      detail::FindBone(source->transform(), ctx.avatar()->BoneName(B::LeftHand))->position());
  // The bound is a ratio to the hand's height, so it holds in any unit. By the rest offsets of the
  // tallest skeleton the hand is at x = -0.69 and y = 1.45, against a bound of about -0.36.
  EXPECT_LT(leftHand.x, -0.3f * leftHand.y / 1.2f);
  // Given an avatar but no source of its own here; both targets read their pose from this one
  // component.
  auto* from = source->AddComponentWith<HumanPoseTransfer>([&](HumanPoseTransfer& p) { p.avatar = ctx.avatar(); });

  // Targets: the fixture humanoid as it is (T-pose), and one with its arms lowered 40 degrees and every bone's
  // rest axes turned (an A-pose with non-identity rest rotations), its avatar read from that rest.
  struct Target {
    animtest::Humanoid h;
    std::shared_ptr<Avatar> avatar;
  };
  std::vector<Target> targets;
  for (int k = 0; k < 2; ++k) {
    Target t{animtest::MakeHumanoid(k == 0 ? "TPose" : "APose"), nullptr};
    // Places the models at x = 1 and x = 3. The comparison uses directions in each root's own
    // frame, so where they stand does not matter.
    t.h.root->transform()->setPosition({2.0f * static_cast<float>(k) + 1, 0, 0});
    if (k == 1) {
      // Every bone's axes turned, the joints kept where they were (parents first, so each stays put).
      std::vector<std::pair<Transform*, Vector3>> all;
      // Collects the hips and the bones below them, parents before children, with their world
      // positions as they are before anything turns.
      std::function<void(Transform*)> walk = [&](Transform* x) {
        all.emplace_back(x, x->position());
        for (Transform* ch : x->children()) walk(ch);
      };
      walk(t.h.Get(B::Hips));
      int i = 0;
      for (auto& [tr, p] : all) {
        // Angles run from 20 to 74 degrees in steps of 9 and start again after seven bones, so
        // neighbouring bones get different axes.
        tr->setRotation(Quaternion::AngleAxis(20.0f + 9.0f * static_cast<float>(i++ % 7), Vector3(0.3f, 0.8f, 0.5f)) *
                        tr->rotation());
        // Turning a bone swings its descendants away. Writing the saved positions back after each
        // turn leaves only the axes changed, not the shape of the skeleton.
        for (auto& [other, q] : all) other->setPosition(q);
      }
      for (B arm : {B::LeftUpperArm, B::RightUpperArm}) {
        Transform* tr = t.h.Get(arm);
        // The turn is multiplied on the left, so it acts about the world's forward axis whatever
        // the bone's own axes are now. +40 degrees takes the left arm from -X to about (-0.77,
        // -0.64), and -40 lowers the right arm likewise.
        tr->setRotation(Quaternion::AngleAxis(arm == B::LeftUpperArm ? 40.0f : -40.0f, Vector3::forward) *
                        tr->rotation());
      }
    }
    // Comes after the turns above, because the pose at this moment is what the avatar takes as
    // rest. The animator and the transfer below share the result.
    t.avatar = AvatarBuilder::BuildHumanAvatar(t.h.root, t.h.names);
    t.h.root->AddComponent<Animator>()->setAvatar(t.avatar);
    t.h.root->AddComponentWith<HumanPoseTransfer>([&](HumanPoseTransfer& p) {
      p.avatar = t.avatar;
      p.sourceType = HumanPoseTransfer::SourceType::HumanPoseTransfer;
      p.source = from;
    });
    targets.push_back(std::move(t));
  }

  auto sourceBone = [&](B b) { return detail::FindBone(source->transform(), ctx.avatar()->BoneName(b)); };
  // Tells AimBone which bones this file has, so that it picks a bone that sourceBone can find.
  auto has = [&](int b) { return !ctx.avatar()->BoneName(static_cast<B>(b)).empty(); };
  // Largest error of each bone over the whole motion, so one bad frame is enough to fail.
  std::map<int, float> worst;
  // Previous direction of each bone, one map per target; the array size has to match the number of
  // targets built above.
  std::map<int, Vector3> last[2];
  float maxFrameTurn = 0, leftHandDrop = 0;
  // Two seconds less a few frames: the file's loop back to its first frame is a jump of its own.
  for (int frame = 0; frame < 116; ++frame) {
    PlayerLoop::Step();
    for (size_t k = 0; k < targets.size(); ++k) {
      Target& t = targets[k];
      for (const JointDef& j : joints) {
        const int b = static_cast<int>(j.role);
        const int aim = HumanReference::AimBone(b, has);
        // A negative result means the bone has nothing to point at. The hips are left out of the
        // direction check.
        if (aim < 0 || j.role == B::Hips) continue;
        // Taken in the source root's frame, as the target's is in its own below, so the two can be
        // compared although the roots stand apart.
        const Vector3 s = source->transform()->InverseTransformDirection(sourceBone(static_cast<B>(aim))->position() -
                                                                         sourceBone(j.role)->position());
        // The fixture model may lack a bone that the file has; such a pair is skipped before Get
        // is called for it.
        if (!t.h.paths.count(j.role) || !t.h.paths.count(static_cast<B>(aim))) continue;
        Transform* a = t.h.Get(j.role);
        Transform* e = t.h.Get(static_cast<B>(aim));
        const Vector3 d = t.h.root->transform()->InverseTransformDirection(e->position() - a->position());
        // An angle ignores length, so limbs of different proportions still compare. A bone's first
        // entry starts from zero.
        worst[b] = std::max(worst[b], Vector3::Angle(s, d));
        // There is no earlier direction on the first frame, and reading one would insert a default
        // vector and distort the result.
        if (last[k].count(b)) maxFrameTurn = std::max(maxFrameTurn, Vector3::Angle(last[k][b], d));
        last[k][b] = d;
      }
    }
    // Overwritten on each step, so after the loop it holds the final pose of the T-pose model.
    leftHandDrop = targets[0].h.Get(B::LeftUpperArm)->position().y - targets[0].h.Get(B::LeftHand)->position().y;
  }
  std::string report;
  for (const auto& [b, err] : worst) {
    EXPECT_LT(err, 3.0f) << HumanTrait::BoneName(b);
    char line[64];
    std::snprintf(line, sizeof line, "%s %.2f; ", std::string(HumanTrait::BoneName(b)).c_str(), err);
    report += line;
  }
  std::printf("%s: worst per-bone direction error against the source skeleton (degrees): %s\n", c.name, report.c_str());
  RecordProperty("worstDirectionErrorDegrees", report);
  // The fastest single joint turns 75 degrees over about 120 steps, roughly 0.6 degrees a step.
  // Six leaves room for turns added up along the chain but catches a bone that jumps to another
  // solution.
  EXPECT_LT(maxFrameTurn, 6.0f) << "a bone flips between frames";
  // At the end the arms hang where the motion put them, not raised as the T-pose rest is.
  EXPECT_GT(leftHandDrop, 0.3f);
}

// The cases vary naming, units and handedness together. The inch case has numbered joints, so
// neither names nor a familiar scale help: hips at 0.95 m become 37.4015.
INSTANTIATE_TEST_SUITE_P(Schemes, BvhRetarget,
                         ::testing::Values(Case{"MixamoCentimetres", true, true, Mixamo, 100.0f, false},
                                           Case{"MocapNoClavicleDecimetres", false, false, Mocap, 10.0f, false},
                                           Case{"PrefixedRightHandedCentimetres", true, true, Prefixed, 100.0f, true},
                                           Case{"NumberedByShapeInches", true, true, Numbered, 39.37f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A skeleton that neither names nor shape can map is reported with what is missing.
TEST(BvhRetargetErrors, AnUnmappableSkeletonSaysWhichBonesAreMissing) {
  PlayerLoop::Reset();
  const auto path =
      std::filesystem::temp_directory_path() / ("quillora-bvh-chain-" + std::to_string(::getpid()) + ".bvh");
  // Two joints in a line, with three channels each, root included, which makes the six values of
  // the single frame.
  std::ofstream(path) << "HIERARCHY\nROOT a\n{\n  OFFSET 0 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
                         "  JOINT b\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                         "    End Site\n    {\n      OFFSET 0 10 0\n    }\n  }\n}\nMOTION\nFrames: 1\n"
                         "Frame Time: 0.1\n0 0 0 0 0 0\n";
  BvhImportContext ctx;
  ctx.Parse(path.string());
  // Loading still yields an object when the mapping fails; the failure shows in the avatar and in
  // the problem text.
  ASSERT_TRUE(ctx.Load());
  EXPECT_FALSE(ctx.avatar()->isValid());
  EXPECT_NE(ctx.mappingProblem().find("LeftUpperArm"), std::string::npos) << ctx.mappingProblem();
  EXPECT_NE(ctx.mappingProblem().find("Hips"), std::string::npos) << ctx.mappingProblem();
  ctx.Destroy();
  std::filesystem::remove(path);
  PlayerLoop::Reset();
}

}  // namespace

namespace {

// Joint names as motion files of other tools spell them.
TEST(BvhJointNames, CommonSchemesNameTheirBones) {
  // A name is looked up here on its own. In a whole file the result can differ: Chest2 gives the
  // upper chest here, while the Mocap skeleton, with only Chest and Chest2, must fill both spine
  // and chest.
  const std::pair<const char*, B> named[] = {{"mixamorig:LeftForeArm", B::LeftLowerArm},
                                             {"LeftUpLeg", B::LeftUpperLeg},
                                             {"L_UpperArm", B::LeftUpperArm},
                                             {"UpperArm_R", B::RightUpperArm},
                                             {"Bip01 L Thigh", B::LeftUpperLeg},
                                             {"forearm.L", B::LeftLowerArm},
                                             {"J_Bip_R_Hand", B::RightHand},
                                             {"RHand", B::RightHand},
                                             {"lshoulder", B::LeftShoulder},
                                             {"LeftElbow", B::LeftLowerArm},
                                             {"RightWrist", B::RightHand},
                                             {"LeftHip", B::LeftUpperLeg},
                                             {"Hips", B::Hips},
                                             {"pelvis", B::Hips},
                                             {"Chest2", B::UpperChest},
                                             {"spine_02", B::Chest},
                                             {"RightToeBase", B::RightToes},
                                             {"l_calf", B::LeftLowerLeg},
                                             {"ball_r", B::RightToes}};
  for (const auto& [name, bone] : named) {
    const auto got = BvhImportContext::HumanBoneForJoint(name);
    // Guards the dereference below, and ends the test at the first name that is not recognised.
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_EQ(*got, bone) << name;
  }
  // A side without a bone word, as in Left, and a limb word without a side, as in leg, must both
  // give no bone rather than a guess.
  for (const char* other : {"joint7", "LeftEar", "Tail", "Left", "leg"})
    EXPECT_FALSE(BvhImportContext::HumanBoneForJoint(other).has_value()) << other;
}

}  // namespace

namespace {

// Random skeletons (seeded): whatever their shape, the mapping either makes a humanoid or says what is missing.
TEST(BvhRetargetErrors, RandomSkeletonsMapOrSayWhy) {
  PlayerLoop::Reset();
  // A fixed seed with plain remainders instead of library distributions gives the same skeletons
  // with any standard library, so a failure can be repeated.
  std::mt19937 rng(7);
  const auto path =
      std::filesystem::temp_directory_path() / ("quillora-bvh-random-" + std::to_string(::getpid()) + ".bvh");
  const char* words[] = {"Hips", "Spine", "Chest", "Neck", "Head", "LeftArm", "RightArm", "LeftLeg", "x", "y"};
  for (int round = 0; round < 150; ++round) {
    // Between 1 and 24 joints, so a lone root is covered too.
    const int n = 1 + static_cast<int>(rng() % 24);
    std::vector<int> parent(static_cast<size_t>(n), -1);
    // A parent is picked among lower indices, which makes one tree rooted at 0 without cycles.
    // Joint 1 can only get parent 0.
    for (int i = 1; i < n; ++i) parent[static_cast<size_t>(i)] = static_cast<int>(rng() % static_cast<unsigned>(i));
    std::string text = "HIERARCHY\n";
    std::function<void(int)> emit = [&](int i) {
      // The appended index keeps names unique although the words repeat, as in Neck3 and Neck7.
      text += std::string(i == 0 ? "ROOT " : "JOINT ") + words[rng() % 10] + std::to_string(i) + "\n{\n";
      // Sideways and upward offsets range from -10 to 10 and depth from -2 to 2, so bones of zero
      // length can occur.
      const int dx = static_cast<int>(rng() % 21) - 10, dy = static_cast<int>(rng() % 21) - 10,
                dz = static_cast<int>(rng() % 5) - 2;
      text += "OFFSET " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(dz) + "\n";
      text += "CHANNELS 3 Zrotation Xrotation Yrotation\n";
      bool leaf = true;
      for (int c = 1; c < n; ++c)
        if (parent[static_cast<size_t>(c)] == i) {
          emit(c);
          leaf = false;
        }
      if (leaf) text += "End Site\n{\nOFFSET 0 1 0\n}\n";
      text += "}\n";
    };
    emit(0);
    text += "MOTION\nFrames: 1\nFrame Time: 0.1\n";
    // Three angles for each joint, from 0 to 89 degrees. The root has no position channels here,
    // so the count is exactly n * 3.
    for (int i = 0; i < n * 3; ++i) text += std::to_string(static_cast<int>(rng() % 90)) + " ";
    text += "\n";
    std::ofstream(path) << text;
    BvhImportContext ctx;
    ctx.Parse(path.string());
    ASSERT_TRUE(ctx.Load());
    // Either outcome is accepted, but the two must agree: a valid avatar with no problem text, or
    // an invalid one with a reason. The file's text is printed on failure.
    EXPECT_EQ(ctx.avatar()->isValid(), ctx.mappingProblem().empty()) << text;
    ctx.Destroy();
    PlayerLoop::Step();
  }
  std::filesystem::remove(path);
  PlayerLoop::Reset();
}

}  // namespace
