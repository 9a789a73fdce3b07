#include <functional>
#include <string>
#include <vector>

#include "AnimFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanReference.h"
#include "engine/anim/HumanTrait.h"

namespace animtest {

using B = HumanBodyBones;

namespace {

// A humanoid clip over one second: the arms come down from the T-pose and forward, the left elbow bends, the
// spine and upper chest lean, the left knee lifts, the hips sink 10 % of the reference's hip height.
AnimationClipPtr ArmsDownClip() {
  auto clip = AnimationClip::Create("ArmsDown");
  auto rot = [&](B b, Quaternion end) {
    const Quaternion q0 = Quaternion::identity;
    const float xs[2] = {q0.x, end.x}, ys[2] = {q0.y, end.y}, zs[2] = {q0.z, end.z}, ws[2] = {q0.w, end.w};
    clip->SetHumanCurve(b, "localRotation.x", AnimationCurve::Linear({0, 1}, {xs[0], xs[1]}));
    clip->SetHumanCurve(b, "localRotation.y", AnimationCurve::Linear({0, 1}, {ys[0], ys[1]}));
    clip->SetHumanCurve(b, "localRotation.z", AnimationCurve::Linear({0, 1}, {zs[0], zs[1]}));
    clip->SetHumanCurve(b, "localRotation.w", AnimationCurve::Linear({0, 1}, {ws[0], ws[1]}));
  };
  rot(B::LeftUpperArm, Quaternion::Euler(0, 20, 70));
  rot(B::RightUpperArm, Quaternion::Euler(0, -20, -70));
  rot(B::LeftLowerArm, Quaternion::Euler(0, 40, 0));
  rot(B::Spine, Quaternion::Euler(10, 0, 0));
  rot(B::UpperChest, Quaternion::Euler(0, 15, 0));
  rot(B::LeftUpperLeg, Quaternion::Euler(-40, 0, 0));
  rot(B::LeftLowerLeg, Quaternion::Euler(50, 0, 0));
  const float h = HumanReference::kHipsHeight;
  clip->SetHumanCurve(B::Hips, "localPosition.y", AnimationCurve::Linear({0, 1}, {h, 0.9f * h}));
  return clip;
}

// The reference skeleton's direction of a segment at the clip's end (t = 1), in the root's space.
Vector3 ReferenceDirection(const AnimationClip& clip, int bone, int aim) {
  Quaternion local[kHumanBoneCount];
  for (const auto& track : clip.transformTracks()) {
    if (track.humanBone < 0) continue;
    Vector3 p, s;
    Quaternion q = Quaternion::identity;
    clip.SampleTrack(track, 1, p, q, s);
    local[track.humanBone] = q;
  }
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (local[b].x == 0 && local[b].y == 0 && local[b].z == 0 && local[b].w == 0) local[b] = Quaternion::identity;
  Quaternion root[kHumanBoneCount];
  HumanReference::ToRootSpace(local, root);
  // Missing bones between take their parent's turn, so the segment turns with its first bone's chain.
  Vector3 p[kHumanBoneCount];
  for (int b : HumanReference::ParentFirstOrder()) {
    const int parent = HumanTrait::GetParentBone(b);
    p[b] = parent < 0
               ? HumanReference::RestPosition(b)
               : p[parent] + root[parent] * (HumanReference::RestPosition(b) - HumanReference::RestPosition(parent));
  }
  return (p[aim] - p[bone]).normalized();
}

struct RigCase {
  const char* name;
  std::function<void(Humanoid&)> change;  // turns the rest pose before the avatar is read
  std::vector<B> without;                 // bones left out of the avatar
};

// Turns a bone's axes, keeping every joint where it was.
void TurnAxes(Humanoid& h, B bone, const Quaternion& turn) {
  Transform* t = h.Get(bone);
  std::vector<std::pair<Transform*, Vector3>> kids;
  for (Transform* c : t->children()) kids.emplace_back(c, c->position());
  t->setRotation(turn * t->rotation());
  for (auto& [c, p] : kids) c->setPosition(p);
}

class HumanoidClipTable : public AnimTest, public ::testing::WithParamInterface<RigCase> {};

// The same humanoid clip time gives every rig the reference's bone directions: a T-pose with identity rests, an
// A-pose with turned axes, mirrored axes on the right side, and a rig without an upper chest or neck.
TEST_P(HumanoidClipTable, SameDirectionsOnEveryRig) {
  const RigCase& c = GetParam();
  Humanoid h = MakeHumanoid("Rig", nullptr, 1.3f);
  c.change(h);
  auto names = h.names;
  for (B b : c.without) names.erase(b);
  auto avatar = AvatarBuilder::BuildHumanAvatar(h.root, names);
  ASSERT_TRUE(avatar->isHuman());
  auto* animator = h.root->AddComponent<Animator>();
  animator->setAvatar(avatar);
  auto controller = AnimatorController::Create("C");
  const int layer = controller->AddLayer("Base Layer");
  auto clip = ArmsDownClip();
  controller->AddState(layer, "Down", clip);
  animator->setRuntimeAnimatorController(controller);
  // A bone no clip keys (the right foot), turned by someone after the last frame: the animator sets it back.
  h.Get(B::RightFoot)->setLocalRotation(Quaternion::Euler(0, 0, 90) * h.Get(B::RightFoot)->localRotation());
  animator->Update(1.0f);
  auto has = [&](int b) { return avatar->HasBone(static_cast<B>(b)); };
  for (B b : {B::LeftUpperArm, B::LeftLowerArm, B::RightUpperArm, B::Spine, B::Chest, B::LeftUpperLeg, B::LeftLowerLeg,
              B::RightUpperLeg}) {
    const int aim = HumanReference::AimBone(static_cast<int>(b), has);
    ASSERT_GE(aim, 0);
    const Vector3 d =
        h.root->transform()->InverseTransformDirection(h.Get(static_cast<B>(aim))->position() - h.Get(b)->position());
    EXPECT_LT(Vector3::Angle(d, ReferenceDirection(*clip, static_cast<int>(b), aim)), 1.0f)
        << HumanTrait::BoneName(static_cast<int>(b));
  }
  const Quaternion footNow = Quaternion::Inverse(h.root->transform()->rotation()) * h.Get(B::RightFoot)->rotation();
  EXPECT_LT(Quaternion::Angle(footNow, avatar->rest(B::RightFoot).fromReference), 0.5f);
  // The hips sank by 10 % of this rig's own hip height.
  EXPECT_NEAR(h.Get(B::Hips)->position().y, 0.9f * avatar->hipsHeight(), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Rigs, HumanoidClipTable,
    ::testing::Values(
        RigCase{"TPose", [](Humanoid&) {}, {}},
        RigCase{"APoseTurnedAxes",
                [](Humanoid& h) {
                  int i = 0;
                  for (B b : {B::Hips, B::Spine, B::Chest, B::UpperChest, B::LeftShoulder, B::LeftUpperArm,
                              B::LeftLowerArm, B::RightUpperArm, B::LeftUpperLeg, B::LeftLowerLeg})
                    TurnAxes(h, b, Quaternion::AngleAxis(25.0f + 11.0f * static_cast<float>(i++), {0.2f, 0.9f, 0.4f}));
                  h.Get(B::LeftUpperArm)
                      ->setRotation(Quaternion::AngleAxis(45, Vector3::forward) * h.Get(B::LeftUpperArm)->rotation());
                  h.Get(B::RightUpperArm)
                      ->setRotation(Quaternion::AngleAxis(-45, Vector3::forward) * h.Get(B::RightUpperArm)->rotation());
                },
                {}},
        RigCase{"MirroredRightAxes",
                [](Humanoid& h) {
                  for (B b : {B::RightShoulder, B::RightUpperArm, B::RightLowerArm, B::RightHand, B::RightUpperLeg,
                              B::RightLowerLeg})
                    TurnAxes(h, b, Quaternion::AngleAxis(180, Vector3::up));
                },
                {}},
        RigCase{"NoUpperChestOrNeck", [](Humanoid&) {}, {B::UpperChest, B::Neck}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace animtest
