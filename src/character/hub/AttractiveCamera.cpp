/*
 * Measures how long the camera has been pointed at the character's face and starts a reaction when
 * that time is reached. The hub supplies the model through SetTarget, which caches bones and
 * components in Initialize; UnsetTarget drops them again. Update accumulates the time and launches
 * the clip, gesture and effect, which share one timer. LateUpdate advances that timer and then
 * applies the effect.
 */
#include "src/character/hub/AttractiveCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Container.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "src/character/ManpuAnimationController.h"
#include "src/character/MotionManager.h"
#include "src/character/hub/CharacterManager.h"
#include "src/character/hub/ReactionGesture.h"
#include "src/common/ZanthMerlis/RandomEx.h"

namespace quillora {

using engine::HumanBodyBones;
using engine::Vector3;

void AttractiveCamera::Inject(engine::Container& container) {
  if (!characterManager) characterManager = container.TryResolve<CharacterManager>();
}

void AttractiveCamera::Awake() {
  // With a model present the hub calls SetTarget from inside this call, before the clip groups are
  // filled; that is fine because the groups are not read until a reaction is checked.
  if (characterManager) characterManager->RegisterAttractiveObject(this);
  clipGrpups[CharacterMode::SittingMode] = clips;
  clipGrpups[CharacterMode::StandingMode] = clipsForStanding;
}

void AttractiveCamera::SetTarget(CharacterManager* manager) {
  if (!manager) return;
  engine::GameObject* model = manager->GetCharacterModel();
  if (!model) return;
  engine::Animator* animator = model->GetComponent<engine::Animator>();
  if (!animator) animator = model->GetComponentInChildren<engine::Animator>(true);
  Initialize(model, animator, model->GetComponent<MotionManager>(), ReactionGesture::FindGesturePlayer(model));
}

void AttractiveCamera::Initialize(engine::GameObject* root, engine::Animator* animator, MotionManager* motion,
                                  engine::Behaviour* gesture) {
  modelRoot = root;
  motionManager = motion;
  bipedIKAnimation = gesture;
  leftEyeTrans = animator ? animator->GetBoneTransform(HumanBodyBones::LeftEye) : nullptr;
  rightEyeTrans = animator ? animator->GetBoneTransform(HumanBodyBones::RightEye) : nullptr;
  headTrans = animator ? animator->GetBoneTransform(HumanBodyBones::Head) : nullptr;
  // A new timer for each model; its clip is filled in when a reaction starts.
  animationTimer = std::make_shared<AnimationTimerByAnimation>(animator, nullptr, 0);
  lookAtDuration = 0;
  // Lets a misfitting index be reported once more for the new model.
  warnedIndex_ = false;
  isInitialized = true;
}

void AttractiveCamera::UnsetTarget() {
  // Stops CheckReaction and the timer until the next SetTarget; clearing animationController stops
  // the effect as well.
  isInitialized = false;
  lookAtDuration = 0;
  animationController = nullptr;
  motionManager = nullptr;
  bipedIKAnimation = nullptr;
  animationTimer.reset();
  modelRoot = nullptr;
  leftEyeTrans = nullptr;
  rightEyeTrans = nullptr;
  headTrans = nullptr;
}

bool AttractiveCamera::IsPlayerLookAtModelFace() const {
  Vector3 face;
  if (leftEyeTrans && rightEyeTrans) {
    face = (leftEyeTrans->position() + rightEyeTrans->position()) * 0.5f;
  } else if (headTrans) {
    // Without both eyes, a point 0.1 along the head bone's local y axis stands in for the face.
    face = headTrans->TransformPoint(Vector3(0, 0.1f, 0));
  } else {
    return false;
  }
  const Vector3 f = transform()->forward().normalized();
  const Vector3 toFace = face - transform()->position();
  const float length = toFace.magnitude();
  // A camera practically at the face has no usable direction, and dividing by this length would
  // blow up.
  if (length <= 1e-5f) return false;
  const Vector3 d = toFace / length;
  // Rounding can push the dot product of two unit vectors just past ±1.
  const float cosine = std::clamp(Vector3::Dot(f, d), -1.0f, 1.0f);
  // A face 9° off the forward axis gives about 0.157 rad and counts as looked at; 11° gives about
  // 0.192 and does not.
  return std::acos(cosine) < lookAtTh;
}

SaveIKTransformPtr AttractiveCamera::Saved(HumanBodyBones bone) const {
  if (animationIndex < 0 || animationIndex >= static_cast<int>(bipedIKTransformLists.size())) return nullptr;
  const auto& list = bipedIKTransformLists[static_cast<size_t>(animationIndex)];
  return list ? list->Find(bone) : nullptr;
}

// Without a hub the sitting clips are used. `group` is set even when the result is false, and may
// then be null.
bool AttractiveCamera::ReactionFits(const std::vector<engine::AnimationClipPtr>*& group) {
  const CharacterMode mode = characterManager ? characterManager->currentCharacterMode() : CharacterMode::SittingMode;
  auto it = clipGrpups.find(mode);
  group = it == clipGrpups.end() ? nullptr : &it->second;
  const auto fits = [this](size_t count) { return animationIndex >= 0 && static_cast<size_t>(animationIndex) < count; };
  // The one index selects both clip and gesture, so index 2 needs at least three entries in each
  // list, with a non-null gesture. The effect is drawn at random from manpus, which must therefore
  // not be empty.
  const bool ok = group && fits(group->size()) && fits(bipedIKTransformLists.size()) &&
                  bipedIKTransformLists[static_cast<size_t>(animationIndex)] && !manpus.empty();
  // After a misfit lookAtDuration stays above the threshold and this is reached again in the next
  // frames; the flag keeps the log to one warning.
  if (!ok && !warnedIndex_) {
    warnedIndex_ = true;
    engine::Debug::LogWarning("AttractiveCamera: reaction " + std::to_string(animationIndex) +
                              " has no clip, saved gesture or effect; the reaction is skipped");
  }
  return ok;
}

void AttractiveCamera::CheckReaction() {
  if (!isInitialized) return;
  if (!IsPlayerLookAtModelFace()) {
    // Looking away also cancels the negative value set after a reaction: steady looking needs 8 s
    // until the next one, but looking away and back needs 5 s.
    lookAtDuration = 0;
    return;
  }
  lookAtDuration += engine::Time::deltaTime();
  // The time keeps growing while the character is busy, so a user who has looked long enough gets
  // the reaction in the first idle frame.
  if (lookAtDuration < lookAtTimeTh || !motionManager || !motionManager->isIdle()) return;
  const std::vector<engine::AnimationClipPtr>* group = nullptr;
  if (!ReactionFits(group)) return;

  const engine::AnimationClipPtr& clip = (*group)[static_cast<size_t>(animationIndex)];
  motionManager->StartAnimation(clip);
  animationTimer->setClip(clip);
  // The timer object is reused between reactions, so it is rewound before the gesture and effect
  // receive it.
  animationTimer->setPhase(AnimationPhase::NotBegin);
  animationTimer->setElapsedTime(0);

  engine::Animator* animator = motionManager->animator();
  if (bipedIKAnimation && modelRoot)
    ReactionGesture::Start(bipedIKAnimation.get(), modelRoot->transform(), animator,
                           *bipedIKTransformLists[static_cast<size_t>(animationIndex)], animationTimer);

  animationController = modelRoot ? modelRoot->GetComponent<ManpuAnimationController>() : nullptr;
  if (animationController)
    animationController->SetHartAnimation(ZanthMerlis::RandomEx::Sample(manpus).get(), animationTimer);
  lookAtDuration = lookAtDurationAfterReaction;
}

void AttractiveCamera::TickReaction() {
  // The tick comes first so that the effect is applied with this frame's time.
  if (isInitialized && animationTimer) animationTimer->Tick();
  if (animationController && animationController->controller()) animationController->controller()->Apply();
}

}  // namespace quillora
