#pragma once

#include <memory>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/HumanPose.h"
#include "engine/anim/HumanPoseTransfer.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/character/AnimationClipSetting.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/ICharacterModeManager.h"
#include "src/character/hub/IAttractiveObject.h"
#include "src/common/ZanthMerlis/StateChangeInvoker.h"
#include "src/common/ICharacterMarkerListener.h"
#include "src/common/IManagedTrackedImage.h"
#include "src/common/IPlacedModelListener.h"

namespace quillora {

class ActionOrderManager;
class ManpuResources;
class IVRMImporter;
class VRMLoader;

// Turns each loaded avatar into the character: equips it with the behaviour components, chains their per-frame
// steps around the IK solves, shows it sitting on the character marker or standing at the plane pointer's hit,
// hides it, switches the external-animation mode and keeps the attractions it reacts to.
class CharacterManager : public engine::Behaviour,
                         public ICharacterModeManager,
                         public ICharacterMarkerListener,
                         public IPlacedModelListener {
 public:
  enum class CharacterDisplayState { CannotDisplay = 0, CanDisplay = 1, Displaying = 2 };
  using CharacterMode = quillora::CharacterMode;

  CharacterManager() = default;
  CharacterManager(const CharacterManager&) = delete;

  // 0 none, 1 another pose-transfer component, 2 a fixed humanoid pose.
  struct HumanPoseTransferParameters {
    int sourceType = 0;
    engine::Ref<engine::HumanPoseTransfer> sourceTransfer;
    engine::HumanPose humanPose;
    bool lookAtEnabled = false;
    HumanPoseTransferParameters() = default;
    HumanPoseTransferParameters(int type, engine::Ref<engine::HumanPoseTransfer> transfer, engine::HumanPose pose,
                                bool lookAt)
        : sourceType(type), sourceTransfer(std::move(transfer)), humanPose(std::move(pose)), lookAtEnabled(lookAt) {}
  };

  static constexpr const char* characterMarkerName = "PemvikMarker";
  static constexpr const char* startMotionTrigger = "StartMotion";

  // Injection (taken from the container in Inject when not set already).
  engine::Ref<ManpuResources> manpuResources;
  engine::Ref<ActionOrderManager> actionOrderManager;
  engine::Ref<quillora::VRMLoader> vrmLoader;
  // Scene.
  std::shared_ptr<engine::RuntimeAnimatorController> animatorController;
  engine::Ref<engine::Transform> characterAnchor;
  engine::Ref<engine::Transform> lookAtTarget;
  engine::Ref<CharacterPositionManager> characterPositionManager;
  std::vector<AnimationClipSettingPtr> animationClipSettings;

  engine::Event<CharacterMode> CharacterModeChanged;

  engine::Transform* CharacterAnchor() const { return characterAnchor.get(); }
  engine::GameObject* GetCharacterModel() const { return modelRoot_.get(); }
  // The target given last; the scene's initial one once that target's object is gone.
  engine::Transform* GetLookAtTarget() const;
  CharacterDisplayState displayState() const;
  CharacterMode currentCharacterMode() const override { return currentCharacterMode_; }
  void setCurrentCharacterMode(CharacterMode mode);
  bool IsExternalAnimationMode() const override { return sourceTransferParams_.sourceType != 0; }
  const HumanPoseTransferParameters& sourceTransferParams() const { return sourceTransferParams_; }
  engine::Event<CharacterDisplayState>& OnStateChanged() { return stateChangedInvoker_.OnStateChanged(); }
  const ManagedTrackedImagePtr& trackedImage() const { return trackedImage_; }
  // Registered attractions still alive, in insertion order.
  std::vector<IAttractiveObject*> attractiveObjects() const;

  void AppearCharacter();
  void HideCharacter();
  void OnMarkerDetected(ManagedTrackedImagePtr image) override;
  void OnMarkerRemoved(ManagedTrackedImagePtr image) override;
  // A placed model becomes an attraction she looks at while it is shown.
  void OnModelPlaced(engine::GameObject* model) override;
  void EnableExternalAnimationMode(engine::HumanPoseTransfer* sourceTransfer, bool enableLookAt);
  void EnableExternalAnimationMode(const engine::HumanPose& humanPose, bool enableLookAt);
  void DisableExternalAnimationMode();
  void RegisterAttractiveObject(IAttractiveObject* attraction);
  void SetLookAtTarget(engine::Transform* target);

  // Loader events (public so a scene without a loader, and tests, can drive them).
  void PreVrmLoad(quillora::IVRMImporter* importer);
  void OnVRMLoaded(quillora::IVRMImporter* importer);
  void OnVRMLoaded(engine::GameObject* model);
  void OnVRMUnloaded(quillora::IVRMImporter* importer);

  void Inject(engine::Container& container) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool canShow() const;
  void RaiseDisplayState();
  void ComposeModel(engine::GameObject* model);
  void ApplyExternalAnimation();
  void ForEachAttraction(void (*fn)(IAttractiveObject*, CharacterManager*));
  void SubscribeLoader();
  void ApplyGaze();

  engine::Ref<engine::GameObject> modelRoot_;
  ManagedTrackedImagePtr trackedImage_;
  ZanthMerlis::StateChangeInvoker<CharacterDisplayState> stateChangedInvoker_{CharacterDisplayState::CannotDisplay};
  HumanPoseTransferParameters sourceTransferParams_;
  std::vector<engine::Ref<IAttractiveObject>> attractiveObjects_;
  CharacterMode currentCharacterMode_ = CharacterMode::SittingMode;
  engine::Ref<engine::Transform> initialLookAtTarget_;
  // The gaze target last handed to the model; reads null once its object is destroyed.
  engine::Ref<engine::Transform> appliedGaze_;
  bool gazeApplied_ = false;
  engine::Ref<quillora::VRMLoader> subscribedLoader_;
  engine::Ref<CharacterPositionManager> subscribedPosition_;
  engine::EventToken positionToken_ = 0;
};

}  // namespace quillora
