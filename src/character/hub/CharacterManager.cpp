/*
 * Ties the loaded model to its placement, gaze, attractions and per-frame steps. Loader events
 * drive the life cycle: the old model is forgotten before a load, then the new one is composed and
 * either shown or kept hidden. Markers and the position manager decide whether she can appear, and
 * changes go out through RaiseDisplayState. modelRoot_ is the shared state that nearly every path
 * checks first, since requests for gaze or external animation may arrive without a model; these
 * are stored and applied when one is loaded.
 */
#include "src/character/hub/CharacterManager.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Container.h"
#include "engine/core/Debug.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "src/character/ActionOrderManager.h"
#include "src/character/ManpuAnimationController.h"
#include "src/character/ManpuResources.h"
#include "src/character/MotionManager.h"
#include "src/character/face/AutoBlink.h"
#include "src/character/face/BlendShapeAdjuster.h"
#include "src/character/face/VRMBlendShapeAnimator.h"
#include "src/character/hub/AttractiveItem.h"
#include "src/character/hub/CharacterBehaviours.h"
#include "src/common/ZanthMerlis/EngineObjectExtensions.h"
#include "src/models/IVRMImporter.h"
#include "src/models/VRMLoader.h"

namespace quillora {

using engine::GameObject;
using ZanthMerlis::EngineObjectExtensions;
using DisplayState = CharacterManager::CharacterDisplayState;

namespace {

// An animator on the model itself takes precedence over one further down the hierarchy.
engine::Animator* AnimatorOf(GameObject* model) {
  if (!model) return nullptr;
  if (auto* a = model->GetComponent<engine::Animator>()) return a;
  return model->GetComponentInChildren<engine::Animator>(true);
}

}  // namespace

// Members that are already set are kept; the container fills the gaps.
void CharacterManager::Inject(engine::Container& container) {
  if (!manpuResources) manpuResources = container.TryResolve<ManpuResources>();
  if (!actionOrderManager) actionOrderManager = container.TryResolve<ActionOrderManager>();
  if (!vrmLoader) vrmLoader = container.TryResolve<quillora::VRMLoader>();
}

void CharacterManager::Awake() {
  // Taken before other code can change lookAtTarget, as GetLookAtTarget falls back on it once the
  // current target is null or gone.
  initialLookAtTarget_ = lookAtTarget;
  // The callback holds a Ref instead of `this`, so it does nothing once the hub is destroyed.
  engine::Ref<CharacterManager> self(this);
  CharacterModeChanged.Add([self](CharacterMode mode) {
    if (!self || !self->modelRoot_) return;
    if (auto* motion = self->modelRoot_->GetComponent<MotionManager>()) motion->UpdateOverrideController(mode);
  });
}

void CharacterManager::Start() { SubscribeLoader(); }

void CharacterManager::SubscribeLoader() {
  // A second call must not add the handlers again, or each load would compose the model twice.
  if (subscribedLoader_ || !vrmLoader) return;
  subscribedLoader_ = vrmLoader;
  engine::Ref<CharacterManager> self(this);
  vrmLoader->BeforeLoadEvents.Add([self](quillora::IVRMImporter* i) {
    if (self) self->PreVrmLoad(i);
  });
  vrmLoader->AfterLoadEvents.Add([self](quillora::IVRMImporter* i) {
    if (self) self->OnVRMLoaded(i);
  });
  vrmLoader->UnloadEvents.Add([self](quillora::IVRMImporter* i) {
    if (self) self->OnVRMUnloaded(i);
  });
}

void CharacterManager::OnEnable() {
  // A non-zero token means already subscribed, so repeated enabling adds no second handler.
  if (!characterPositionManager || positionToken_) return;
  subscribedPosition_ = characterPositionManager;
  engine::Ref<CharacterManager> self(this);
  positionToken_ = characterPositionManager->OnInitPositionStateChanged().Add([self](bool) {
    if (self) self->RaiseDisplayState();
  });
}

void CharacterManager::OnDisable() {
  // Removes the handler from the manager it was added to, even if characterPositionManager has
  // been reassigned since.
  if (subscribedPosition_ && positionToken_) subscribedPosition_->OnInitPositionStateChanged().Remove(positionToken_);
  positionToken_ = 0;
  subscribedPosition_ = nullptr;
}

void CharacterManager::Update() {
  // The object holding the gaze target went away (a code model removed with its marker): look at the scene's
  // initial target again.
  if (gazeApplied_ && !appliedGaze_ && modelRoot_) ApplyGaze();
}

engine::Transform* CharacterManager::GetLookAtTarget() const {
  return lookAtTarget ? lookAtTarget.get() : initialLookAtTarget_.get();
}

bool CharacterManager::canShow() const {
  return modelRoot_ && characterPositionManager && characterPositionManager->CanInitPosition();
}

// No model gives CannotDisplay, an active one Displaying; a hidden one gives CanDisplay or
// CannotDisplay depending on placement.
DisplayState CharacterManager::displayState() const {
  if (!modelRoot_) return DisplayState::CannotDisplay;
  // A shown character stays Displaying when her placement goes away (the pointer loses the floor, the marker is
  // lost with no pointer hit): she is still there, so the menu keeps Call usable and her item reads "Displaying.".
  if (modelRoot_->activeSelf()) return DisplayState::Displaying;
  return canShow() ? DisplayState::CanDisplay : DisplayState::CannotDisplay;
}

void CharacterManager::RaiseDisplayState() { stateChangedInvoker_.TryInvoke(displayState()); }

void CharacterManager::setCurrentCharacterMode(CharacterMode mode) {
  // Setting the current mode again raises no event, so the override controller is not updated
  // needlessly.
  if (currentCharacterMode_ == mode) return;
  currentCharacterMode_ = mode;
  CharacterModeChanged.Invoke(mode);
}

std::vector<IAttractiveObject*> CharacterManager::attractiveObjects() const {
  std::vector<IAttractiveObject*> out;
  for (const auto& a : attractiveObjects_)
    if (a) out.push_back(a.get());
  return out;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture; the hub reaches them as
// the second argument.
void CharacterManager::ForEachAttraction(void (*fn)(IAttractiveObject*, CharacterManager*)) {
  // Destroyed attractions leave the set here; the walk runs over a copy so a callee may register another.
  attractiveObjects_.erase(std::remove_if(attractiveObjects_.begin(), attractiveObjects_.end(),
                                          [](const engine::Ref<IAttractiveObject>& a) { return !a; }),
                           attractiveObjects_.end());
  const auto snapshot = attractiveObjects_;
  for (const auto& a : snapshot)
    if (a) fn(a.get(), this);
}

void CharacterManager::RegisterAttractiveObject(IAttractiveObject* attraction) {
  if (!attraction) return;
  engine::Ref<IAttractiveObject> ref(attraction);
  if (!ref) return;  // not a scene object: it could not be told apart once gone
  attractiveObjects_.erase(std::remove_if(attractiveObjects_.begin(), attractiveObjects_.end(),
                                          [](const engine::Ref<IAttractiveObject>& a) { return !a; }),
                           attractiveObjects_.end());
  // A repeated registration is ignored and does not call SetTarget again.
  for (const auto& a : attractiveObjects_)
    if (a.get() == attraction) return;
  attractiveObjects_.push_back(ref);
  // An attraction that registers after the model was loaded catches up here; earlier ones are
  // served by AppearCharacter.
  if (modelRoot_) attraction->SetTarget(this);
}

// Without a model the target is just stored, and ComposeModel picks it up on the next load. Null
// selects the scene's initial target.
void CharacterManager::SetLookAtTarget(engine::Transform* target) {
  lookAtTarget = target;
  if (modelRoot_) ApplyGaze();
}

void CharacterManager::ApplyGaze() {
  engine::Transform* target = GetLookAtTarget();
  CharacterBehaviours::SetGazeTarget(modelRoot_.get(), target, AnimatorOf(modelRoot_.get()));
  appliedGaze_ = target;
  gazeApplied_ = target != nullptr;
}

// Also serves a character who is already visible: she is restarted at the current placement.
// Nothing happens without a model and a usable placement.
void CharacterManager::AppearCharacter() {
  if (!canShow()) return;
  GameObject* model = modelRoot_.get();
  // Switching off first makes the next line a real activation even when the model was already
  // active.
  model->SetActive(false);
  model->SetActive(true);
  if (auto* driver = model->GetComponent<VRMBlendShapeAnimator>()) driver->ResetSkindMesh();
  model->transform()->SetParent(characterAnchor.get(), false);
  const auto source = characterPositionManager->InitTransform();
  // The mode is set before the trigger below, because its change event updates the motion's
  // override controller and the start motion should run on the right one.
  setCurrentCharacterMode(source == CharacterPositionManager::PositionSource::Pointer ? CharacterMode::StandingMode
                                                                                      : CharacterMode::SittingMode);
  ForEachAttraction([](IAttractiveObject* a, CharacterManager* hub) { a->SetTarget(hub); });
  // An attraction may have dropped the model (a handler that unloads); go on only with what is left.
  if (!modelRoot_) return;
  if (auto* animator = AnimatorOf(modelRoot_.get())) animator->SetTrigger(startMotionTrigger);
  RaiseDisplayState();
}

void CharacterManager::HideCharacter() {
  // With no placement left a visible character is not hidden; displayState goes on reporting
  // Displaying for her.
  if (!canShow() || !modelRoot_->activeSelf()) return;
  modelRoot_->SetActive(false);
  ForEachAttraction([](IAttractiveObject* a, CharacterManager*) { a->UnsetTarget(); });
  RaiseDisplayState();
}

void CharacterManager::OnMarkerDetected(ManagedTrackedImagePtr image) {
  // An image without a name never matches, because an empty optional differs from one that holds a
  // string.
  if (!image || image->imageName() != std::optional<std::string>(characterMarkerName)) return;
  trackedImage_ = image;
  // The position manager must hear of the image first: canShow and trackedImage in the next line
  // read its updated state.
  if (characterPositionManager) characterPositionManager->OnAnchorMarkerDetected(image);
  // canShow alone could be true because of the pointer, so the tracked image is checked as well.
  if (canShow() && characterPositionManager->trackedImage) AppearCharacter();
}

void CharacterManager::OnMarkerRemoved(ManagedTrackedImagePtr image) {
  // Every image of unknown kind is routed to the marker handler; only the one she sits on may unseat her.
  if (!image || image != trackedImage_) return;
  // Told before hiding, so HideCharacter judges by the placement that remains: if another is
  // usable she is hidden, otherwise she stays visible.
  if (characterPositionManager) characterPositionManager->OnAnchorMarkerRemoved(image);
  trackedImage_ = nullptr;
  HideCharacter();
}

void CharacterManager::OnModelPlaced(GameObject* model) {
  // With a character loaded, registration calls back at once and her gaze moves to the new model.
  if (model) model->AddComponent<AttractiveItem>()->Init(this);
}

void CharacterManager::PreVrmLoad(quillora::IVRMImporter*) {
  // Cleared before the event, so listeners hear CannotDisplay while the load runs.
  modelRoot_ = nullptr;
  gazeApplied_ = false;
  RaiseDisplayState();
}

void CharacterManager::OnVRMLoaded(quillora::IVRMImporter* importer) {
  GameObject* model = importer ? importer->Root() : nullptr;
  if (!model) {
    engine::Debug::LogWarning("CharacterManager: the loaded importer has no model root");
    return;
  }
  OnVRMLoaded(model);
}

void CharacterManager::OnVRMUnloaded(quillora::IVRMImporter*) {
  // Makes the attractions let go of the bones and components they cached from the model.
  ForEachAttraction([](IAttractiveObject* a, CharacterManager*) { a->UnsetTarget(); });
}

// Composition comes before showing, because AppearCharacter relies on the motion, expression and
// gaze components being in place.
void CharacterManager::OnVRMLoaded(GameObject* model) {
  if (!model) return;
  modelRoot_ = model;
  ComposeModel(model);

  // Only a tracked marker shows her straight away; with just a pointer hit she waits hidden until
  // AppearCharacter is called.
  if (canShow() && characterPositionManager->trackedImage) {
    AppearCharacter();
  } else if (modelRoot_) {
    modelRoot_->SetActive(false);
    RaiseDisplayState();  // change-only: heard as CanDisplay when the pointer has a hit
  }
  // Runs last, as it switches components that ComposeModel has just added. It brings an external
  // source chosen during an earlier model, or before any, to this one.
  ApplyExternalAnimation();
}

// Each component is added if missing, and the set-up callbacks run for new ones only, so
// components the model brings along keep their settings. The per-frame steps are registered at the
// end, once their components exist.
void CharacterManager::ComposeModel(GameObject* model) {
  engine::Animator* animator = AnimatorOf(model);

  EngineObjectExtensions::AddComponentIfNotExist<VRMBlendShapeAnimator>(model, [model](VRMBlendShapeAnimator*) {
    for (auto* r : model->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) r->updateWhenOffscreen = true;
  });
  engine::Ref<CharacterManager> self(this);
  EngineObjectExtensions::GetOrAddComponent<MotionManager>(model, [self](MotionManager* m) {
    m->Initialize(engine::Ref<ICharacterModeManager>(self.get()), self->animatorController,
                  self->animationClipSettings);
  });
  EngineObjectExtensions::AddComponentIfNotExist<engine::HumanPoseTransfer>(model);
  auto* blink = EngineObjectExtensions::GetOrAddComponent<AutoBlink>(
      model, [](AutoBlink* b) { b->Initalize(7, 2, 0.05f, 0.1f); });
  CharacterBehaviours::AddGaze(model, GetLookAtTarget(), animator);
  // Recorded here because AddGaze bypasses ApplyGaze, and Update needs both fields to notice a
  // destroyed target.
  appliedGaze_ = GetLookAtTarget();
  gazeApplied_ = appliedGaze_ != nullptr;
  CharacterBehaviours::AddBreath(model);
  auto* mixer = EngineObjectExtensions::GetOrAddComponent<BlendShapeAdjuster>(model);
  EngineObjectExtensions::GetOrAddComponent<engine::FullBodyBipedIK>(model, [model](engine::FullBodyBipedIK* ik) {
    engine::BipedReferences refs;
    // If detection fails the IK component stays on the model without references, and composition
    // continues.
    if (engine::BipedReferences::AutoDetectReferences(refs, model->transform())) {
      ik->SetReferences(refs, nullptr);
    } else {
      engine::Debug::LogWarning("CharacterManager: no humanoid bones found for the full-body IK of " + model->name());
    }
  });
  CharacterBehaviours::AddGesture(model);
  EngineObjectExtensions::AddComponentIfNotExist<ManpuAnimationController>(
      model, [self](ManpuAnimationController* c) { c->Initialize(self ? self->manpuResources.get() : nullptr); });

  if (!actionOrderManager) {
    engine::Debug::LogError("CharacterManager: no action order; the character's per-frame steps will not run");
    return;
  }
  engine::Ref<AutoBlink> blinkRef(blink);
  engine::Ref<BlendShapeAdjuster> mixerRef(mixer);
  CharacterBehaviours::RegisterSteps(*actionOrderManager, model);
  // Blink and Adjust have separate slots, as the mixer damps the blink value it finds in the
  // proxy.
  actionOrderManager->RegisterAction(
      [blinkRef] {
        if (blinkRef) blinkRef->Blink();
      },
      ActionOrderManager::ActionList::Blink);
  actionOrderManager->RegisterAction(
      [mixerRef] {
        if (mixerRef) mixerRef->Adjust();
      },
      ActionOrderManager::ActionList::BlendShapeAdjuster);
  auto* fullBody = model->GetComponent<engine::FullBodyBipedIK>();
  engine::IKSolver* lookAt = CharacterBehaviours::LookAtSolver(model);
  // The chain hangs on events of both solvers, so with one of them missing none of it is
  // connected.
  if (!lookAt || !fullBody) {
    engine::Debug::LogError("CharacterManager: the model lacks its IK solvers; the per-frame steps are not chained");
    return;
  }
  actionOrderManager->ApplyAction(lookAt->OnPreUpdate, lookAt->OnPostUpdate, fullBody->solver.OnPostUpdate);
}

void CharacterManager::ApplyExternalAnimation() {
  // A copy, because the calls below assign sourceTransferParams_ while their pose argument would
  // still refer into it.
  const HumanPoseTransferParameters p = sourceTransferParams_;
  // Type 2 replays a fixed pose, type 1 follows another transfer, and anything else returns to the
  // model's own animation.
  if (p.sourceType == 2) {
    EnableExternalAnimationMode(p.humanPose, p.lookAtEnabled);
  } else if (p.sourceType == 1) {
    EnableExternalAnimationMode(p.sourceTransfer.get(), p.lookAtEnabled);
  } else {
    DisableExternalAnimationMode();
  }
}

namespace {

// The animator and full-body IK also write bones, so they are off while an external pose drives
// the model; look-at can be left on above it.
void SetModelParts(GameObject* model, bool animatorOn, bool fullBodyOn, bool lookAtOn) {
  if (auto* a = AnimatorOf(model)) a->setEnabled(animatorOn);
  if (auto* ik = model->GetComponent<engine::FullBodyBipedIK>()) ik->setEnabled(fullBodyOn);
  CharacterBehaviours::SetLookAtEnabled(model, lookAtOn);
}

}  // namespace

void CharacterManager::EnableExternalAnimationMode(engine::HumanPoseTransfer* sourceTransfer, bool enableLookAt) {
  // Stored before the model check, so a request made without a model takes effect on the next
  // load.
  sourceTransferParams_ = HumanPoseTransferParameters(1, sourceTransfer, engine::HumanPose(), enableLookAt);
  if (!modelRoot_) return;
  SetModelParts(modelRoot_.get(), false, false, enableLookAt);
  if (auto* transfer = modelRoot_->GetComponent<engine::HumanPoseTransfer>()) {
    transfer->sourceType = engine::HumanPoseTransfer::SourceType::HumanPoseTransfer;
    transfer->source = sourceTransfer;
  }
}

void CharacterManager::EnableExternalAnimationMode(const engine::HumanPose& humanPose, bool enableLookAt) {
  sourceTransferParams_ = HumanPoseTransferParameters(2, nullptr, humanPose, enableLookAt);
  if (!modelRoot_) return;
  SetModelParts(modelRoot_.get(), false, false, enableLookAt);
  if (auto* transfer = modelRoot_->GetComponent<engine::HumanPoseTransfer>()) {
    // Detached from any live source first, so that an earlier one does not go on driving the model
    // over this pose.
    transfer->sourceType = engine::HumanPoseTransfer::SourceType::None;
    transfer->SetPose(humanPose);
  }
}

void CharacterManager::DisableExternalAnimationMode() {
  // Default parameters make the next load start with the model's own animation too. Look-at is
  // switched back on here whatever the external mode had chosen.
  sourceTransferParams_ = HumanPoseTransferParameters();
  if (!modelRoot_) return;
  SetModelParts(modelRoot_.get(), true, true, true);
  if (auto* transfer = modelRoot_->GetComponent<engine::HumanPoseTransfer>())
    transfer->sourceType = engine::HumanPoseTransfer::SourceType::None;
}

}  // namespace quillora
