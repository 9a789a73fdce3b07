#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/HumanReference.h"
#include "engine/anim/HumanTrait.h"
#include "engine/core/Debug.h"
#include "engine/render/RenderDevice.h"
#include "engine/tasks/TaskScheduler.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/character/body/HumanoidHandPose.h"
#include "app/CharacterSceneBuilder.h"
#include "src/character/hub/ReactionGesture.h"
#include "src/character/scenedata/CharacterSceneData.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMImporter.h"
#include "src/models/VRMLoader.h"
#include "tests/src/character_hub/HubFixture.h"

using namespace quillora;

using namespace hub_test;
namespace {

using engine::HumanBodyBones;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

std::string ModelPath(const std::string& name) {
  if (name == "Tessaline.vrm") return quillora::BuiltInAvatarPath();
  const char* dir = std::getenv("QUILLORA_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/test-models/" + name;
}

// A clock that runs with the frames, as the reaction's clip timer does.
class FrameTimer : public IAnimationTimer {
 public:
  AnimationPhase phase() const override { return phase_; }
  float elapsedTime() const override { return t_; }
  void Tick() override {
    if (phase_ == AnimationPhase::NotBegin) {
      phase_ = AnimationPhase::Began;
      return;
    }
    t_ += engine::Time::deltaTime();
    phase_ = t_ > 5.6f ? AnimationPhase::Finished : AnimationPhase::Animating;
  }
  void Reset() override {
    phase_ = AnimationPhase::NotBegin;
    t_ = 0;
  }

 private:
  AnimationPhase phase_ = AnimationPhase::NotBegin;
  float t_ = 0;
};

// Segments whose world direction a humanoid pose decides: a bone and the joint it points at.
const HumanBodyBones kMeasured[] = {
    HumanBodyBones::Spine,         HumanBodyBones::Chest,         HumanBodyBones::Neck,
    HumanBodyBones::LeftShoulder,  HumanBodyBones::LeftUpperArm,  HumanBodyBones::LeftLowerArm,
    HumanBodyBones::LeftHand,      HumanBodyBones::RightShoulder, HumanBodyBones::RightUpperArm,
    HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand,     HumanBodyBones::LeftUpperLeg,
    HumanBodyBones::LeftLowerLeg,  HumanBodyBones::LeftFoot,      HumanBodyBones::RightUpperLeg,
    HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot};

struct Sample {
  std::string clip;
  float time;
};

class RigVariantsTest : public HubTest {
 public:
  void SetUp() override {
    HubTest::SetUp();
    if (!std::getenv("QUILLORA_ASSETS_DIR"))
      if (const char* build = std::getenv("QUILLORA_BUILD_DIR"))
        ::setenv("QUILLORA_ASSETS_DIR", (std::string(build) + "/assets").c_str(), 1);
  }

  // Loads a model file through the loader into the built scene and shows it at the pointer.
  engine::GameObject* LoadAndShow(const std::string& file) {
    auto importer = VRMImporter::FromFile(ModelPath(file), nullptr, false);
    if (!importer) return nullptr;
    if (!loader->Load(importer.get())) return nullptr;
    for (int i = 0; i < 2000 && loader->isLoading(); ++i) {
      engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
      engine::PlayerLoop::Step();
    }
    if (loader->lastDisplayedImporter() != importer.get()) return nullptr;
    importers.push_back(std::move(importer));
    SetPointerHit(true);
    hub->AppearCharacter();
    return hub->GetCharacterModel();
  }

  // Each measured segment's direction in the model root's space at each sample, on the model's own animator with
  // the shipped clips played directly (no breath, gaze or IK on top).
  std::vector<std::map<int, Vector3>> Directions(engine::Animator* animator, const std::vector<Sample>& samples,
                                                 const std::map<int, int>& aims) {
    auto controller = engine::AnimatorController::Create("Probe");
    const int layer = controller->AddLayer("Base Layer");
    auto standing = CharacterSceneData::BuildStandingClips(HumanoidBonePaths::BuiltInAvatar());
    auto sitting = CharacterSceneData::BuildSittingClips(HumanoidBonePaths::BuiltInAvatar());
    controller->AddState(layer, "StandingIdle", standing->idleAnimationClip);
    controller->AddState(layer, "StandingStretch", standing->actionAnimationClips[1]);
    controller->AddState(layer, "SittingIdle", sitting->idleAnimationClip);
    controller->AddState(layer, "SittingLegSwing", sitting->actionAnimationClips[2]);
    const auto saved = animator->runtimeAnimatorController();
    animator->setRuntimeAnimatorController(controller);
    std::vector<std::map<int, Vector3>> out;
    Transform* root = animator->transform();
    for (const Sample& s : samples) {
      animator->Play("Base Layer." + s.clip, 0, 0);
      animator->Update(s.time);
      std::map<int, Vector3> dirs;
      for (const auto& [bone, aim] : aims) {
        Transform* a = animator->GetBoneTransform(static_cast<HumanBodyBones>(bone));
        Transform* b = animator->GetBoneTransform(static_cast<HumanBodyBones>(aim));
        dirs[bone] = root->InverseTransformDirection(b->position() - a->position()).normalized();
      }
      out.push_back(dirs);
    }
    animator->setRuntimeAnimatorController(saved);
    return out;
  }

  VRMLoader* loader = nullptr;
  std::vector<std::unique_ptr<VRMImporter>> importers;
};

// Every variant of the avatar as other tools rig it loads through the real loader and hub and comes alive as the
// built-in one does: its arms come down from the rest pose, the left shoulder does not drift, the reaction
// gesture moves the hand without a step, and the shipped clips give each bone the built-in avatar's world
// direction at the same clip time.
TEST_F(RigVariantsTest, EveryRigComesAliveWithTheBuiltInAvatarsDirections) {
  const std::vector<std::string> files = {"Tessaline.vrm", "rig-renamed.vrm", "rig-apose.vrm",
                                          "rig-small.vrm", "rig-large.vrm",   "rig-sparse.vrm"};
  for (const auto& f : files)
    if (!std::filesystem::exists(ModelPath(f))) GTEST_SKIP() << "the build has not made " << f;
  ASSERT_TRUE(engine::RenderDevice::EnsureContext());

  // Behind her, looking away: gaze follows the camera, but no reaction of the camera's starts a gesture of its own.
  camera->transform()->SetPositionAndRotation({0, 1.35f, 0.8f}, Quaternion::Euler(0, 180, 0));
  loader = engine::GameObject::Create("VRMLoader")->AddComponent<VRMLoader>();
  hub = CharacterSceneBuilder::Build({anchor->transform(), placement, loader, camera});
  engine::PlayerLoop::Step();

  const std::vector<Sample> samples = {{"StandingIdle", 0.4f},    {"StandingIdle", 1.5f},    {"StandingIdle", 3.1f},
                                       {"StandingStretch", 0.5f}, {"StandingStretch", 1.6f}, {"StandingStretch", 2.9f},
                                       {"SittingIdle", 1.2f},     {"SittingLegSwing", 0.6f}};
  std::vector<std::map<int, Vector3>> reference;
  std::map<int, Vector3> referenceFingers;
  std::map<int, float> worst;  // per bone, across the variants and samples (degrees)
  std::map<std::string, float> peakStep;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    engine::GameObject* model = LoadAndShow(file);
    ASSERT_TRUE(model);
    ASSERT_EQ(hub->displayState(), Display::Displaying);
    auto* animator = model->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator && animator->isHuman());
    const float scale = animator->avatar()->hipsHeight() / engine::HumanReference::kHipsHeight;
    Transform* upperArm = animator->GetBoneTransform(HumanBodyBones::LeftUpperArm);
    Transform* hand = animator->GetBoneTransform(HumanBodyBones::LeftHand);
    Transform* root = animator->transform();

    // Alive for 40 s: clips, breath, gaze and blink run. The left shoulder, which no clip turns, must not drift.
    Transform* shoulder = animator->GetBoneTransform(HumanBodyBones::LeftShoulder);
    auto shoulderDir = [&] { return root->InverseTransformDirection(upperArm->position() - shoulder->position()); };
    Vector3 shoulder90;
    float shoulderSwing = 0;
    for (int frame = 0; frame < 60 * 40; ++frame) {
      engine::PlayerLoop::Step();
      if (frame == 90) {
        // Hanging at the sides the hand is 0.4 m below the shoulder joint (scaled); the T-pose rest holds it
        // level, the A-pose rest 0.28 m below.
        EXPECT_GT(upperArm->position().y - hand->position().y, 0.35f * scale) << "the arms stay in the rest pose";
        shoulder90 = shoulderDir();
      } else if (frame > 90) {
        shoulderSwing = std::max(shoulderSwing, Vector3::Angle(shoulder90, shoulderDir()));
      }
    }
    EXPECT_LT(shoulderSwing, 10.0f) << "the left shoulder drifts";

    // The reaction gesture from where the hand is: no step over 3 cm in a frame, in and out.
    auto* gesture = model->GetComponent<BipedIKAnimation>();
    ASSERT_TRUE(gesture);
    auto timer = std::make_shared<FrameTimer>();
    const auto lists = CharacterSceneData::BuildReactionGestures();
    ReactionGesture::Start(gesture, model->transform(), animator, *lists[0], timer);
    Transform* rightHand = animator->GetBoneTransform(HumanBodyBones::RightHand);
    Vector3 last = rightHand->position(), far = last;
    float maxStep = 0, reach = 0;
    for (int frame = 0; frame < 60 * 6; ++frame) {
      timer->Tick();
      engine::PlayerLoop::Step();
      const Vector3 p = rightHand->position();
      maxStep = std::max(maxStep, Vector3::Distance(p, last));
      reach = std::max(reach, Vector3::Distance(p, far));
      last = p;
    }
    // The reach takes 0.5 s from the hips to beside the head: its fastest frame moves the hand about 4 cm.
    EXPECT_LT(maxStep, 0.05f * scale) << "the hand jumps";
    peakStep[file] = maxStep;
    EXPECT_GT(reach, 0.15f * scale) << "the gesture does not move the hand";

    // A fist on the left hand: each finger segment points the same way from the hand as on the built-in avatar.
    std::map<int, Vector3> fingers;
    if (animator->GetBoneTransform(HumanBodyBones::LeftIndexProximal)) {
      auto* hands = model->AddComponentWith<HumanoidHandPose>(
          [](HumanoidHandPose& h) { h._LeftShape = HumanoidHandPose::HandPose::Fist; });
      engine::PlayerLoop::Step(8);
      Transform* leftHand = animator->GetBoneTransform(HumanBodyBones::LeftHand);
      const Quaternion handFrame =
          leftHand->rotation() * Quaternion::Inverse(animator->avatar()->rest(HumanBodyBones::LeftHand).fromReference);
      for (int b = static_cast<int>(HumanBodyBones::LeftThumbProximal);
           b <= static_cast<int>(HumanBodyBones::LeftLittleDistal); ++b) {
        if ((b - static_cast<int>(HumanBodyBones::LeftThumbProximal)) % 3 == 2) continue;
        Transform* a = animator->GetBoneTransform(static_cast<HumanBodyBones>(b));
        Transform* e = animator->GetBoneTransform(static_cast<HumanBodyBones>(b + 1));
        fingers[b] = (Quaternion::Inverse(handFrame) * (e->position() - a->position())).normalized();
      }
      engine::Object::DestroyImmediate(hands);
      // Curled: the middle segment of the index no longer runs along the arm (-X on the reference).
      EXPECT_GT(Vector3::Angle(fingers[static_cast<int>(HumanBodyBones::LeftIndexIntermediate)], Vector3::left), 45.0f);
    }
    if (file == "Tessaline.vrm") {
      referenceFingers = fingers;
    } else {
      for (const auto& [b, d] : fingers) {
        const float err = Vector3::Angle(d, referenceFingers.at(b));
        worst[b] = std::max(worst[b], err);
        EXPECT_LT(err, 4.0f) << engine::HumanTrait::BoneName(b) << " in the fist";
      }
    }

    // The clips' bone directions against the built-in avatar's.
    std::map<int, int> aims;
    for (HumanBodyBones b : kMeasured) {
      const int aim = engine::HumanReference::AimBone(static_cast<int>(b), [&](int c) {
        return animator->GetBoneTransform(static_cast<HumanBodyBones>(c)) != nullptr;
      });
      if (aim >= 0 && animator->GetBoneTransform(b)) aims[static_cast<int>(b)] = aim;
    }
    const auto dirs = Directions(animator, samples, aims);
    if (file == "Tessaline.vrm") {
      reference = dirs;
      continue;
    }
    // The built-in avatar's segment to the same joint (a missing bone in between spans both).
    for (size_t s = 0; s < samples.size(); ++s) {
      for (const auto& [bone, d] : dirs[s]) {
        auto it = reference[s].find(bone);
        if (it == reference[s].end()) continue;
        float err = Vector3::Angle(d, it->second);
        if (aims[bone] != engine::HumanReference::AimBone(bone, [](int) { return true; })) continue;
        worst[bone] = std::max(worst[bone], err);
        EXPECT_LT(err, 4.0f) << engine::HumanTrait::BoneName(bone) << " at " << samples[s].clip << " "
                             << samples[s].time;
      }
    }
  }
  std::string report;
  for (const auto& [bone, err] : worst) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %.2f; ", std::string(engine::HumanTrait::BoneName(bone)).c_str(), err);
    report += line;
  }
  for (const auto& [file, step] : peakStep) {
    char line[96];
    std::snprintf(line, sizeof line, "[%s peak hand step %.1f cm] ", file.c_str(), step * 100);
    report += line;
  }
  RecordProperty("worstDirectionErrorDegrees", report);
  std::printf("worst per-bone direction error across the variants (degrees): %s\n", report.c_str());
}

}  // namespace
