#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Avatar.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Behaviour.h"

namespace engine {

// A layer's state as it plays. normalizedTime counts loops (1.5 = halfway through the second loop); length is the
// clip's length in seconds (1 for a state without motion), so normalizedTime * length is the time into the clip.
struct AnimatorStateInfo {
  int fullPathHash = 0;
  int shortNameHash = 0;
  int nameHash = 0;  // same as fullPathHash
  int tagHash = 0;
  float normalizedTime = 0;
  float length = 0;
  float speed = 1;
  float speedMultiplier = 1;
  bool loop = false;
  bool IsName(std::string_view name) const;
  bool IsTag(std::string_view tag) const;
};

struct AnimatorClipInfo {
  AnimationClipPtr clip;
  float weight = 0;
};

// Plays a RuntimeAnimatorController on the transforms below its object. The engine steps every enabled animator
// on an active object once a frame (after Update, before LateUpdate); Update(dt) steps it by hand.
class Animator : public Behaviour {
 public:
  Animator() = default;
  Animator(const Animator& o);
  ~Animator() override;

  static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

  const std::shared_ptr<RuntimeAnimatorController>& runtimeAnimatorController() const { return controller_; }
  // Resets the state machine and the parameters to their defaults.
  void setRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller);
  const std::shared_ptr<Avatar>& avatar() const { return avatar_; }
  void setAvatar(std::shared_ptr<Avatar> avatar);
  bool isHuman() const { return avatar_ && avatar_->isHuman(); }

  // With root motion the root bone's horizontal travel moves this object instead of the bone.
  bool applyRootMotion = false;
  float speed = 1;

  int layerCount() const;
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(std::string_view name) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int hash);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int hash);
  void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
  void SetBool(int hash, bool v);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int hash) const;
  void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
  void SetFloat(int hash, float v);
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int hash) const;
  void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
  void SetInteger(int hash, int v);
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  int GetInteger(int hash) const;

  // Jumps to the state (full-path or short-name hash) on `layer` (-1: the first layer that has it). With
  // normalizedTime -infinity a state already playing keeps its time and another one starts at 0.
  void Play(std::string_view stateName, int layer = -1,
            float normalizedTime = -std::numeric_limits<float>::infinity()) {
    Play(StringToHash(stateName), layer, normalizedTime);
  }
  void Play(int stateNameHash, int layer = -1, float normalizedTime = -std::numeric_limits<float>::infinity());
  // Cross-fades to the state over `duration` seconds.
  void CrossFadeInFixedTime(int stateNameHash, float duration, int layer = -1, float fixedTimeOffset = 0);
  bool HasState(int layer, int stateHash) const;

  // Steps the state machine by deltaTime (scaled by `speed`) and poses the bound transforms.
  void Update(float deltaTime);
  using Behaviour::Update;

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  // The clips of the current (next) state with their blend weights; the out-parameter forms do not allocate once
  // the vector has room.
  void GetCurrentAnimatorClipInfo(int layer, std::vector<AnimatorClipInfo>& out) const;
  std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
  void GetNextAnimatorClipInfo(int layer, std::vector<AnimatorClipInfo>& out) const;
  std::vector<AnimatorClipInfo> GetNextAnimatorClipInfo(int layer) const;
  int GetCurrentAnimatorClipInfoCount(int layer) const;
  int GetNextAnimatorClipInfoCount(int layer) const;

  // The transform of a humanoid bone (null without a human avatar or when the avatar lacks the bone).
  Transform* GetBoneTransform(HumanBodyBones bone) const;
  // Binds again from scratch: bones, animated properties and their rest values (the pose as it is now); the state
  // machine restarts at its default states.
  void Rebind();

  void Awake() override;
  void OnDestroy() override;

 private:
  struct Param {
    int hash;
    AnimatorControllerParameterType type;
    float f;
    int i;
    bool b;
  };
  struct LayerRun {
    int cur = -1, next = -1;
    float curTime = 0, prevCurTime = 0;
    float nextTime = 0, prevNextTime = 0;
    float fadeElapsed = 0, fadeDuration = 0;
    float weight = 1;
  };
  struct Slot {
    Ref<Transform> t;
    Vector3 restP, restS;
    Quaternion restR;
    bool animP = false, animR = false, animS = false;
    Vector3 outP, outS, accP, accS;
    Quaternion outR, accR;
    float wP = 0, wR = 0, wS = 0;
  };
  struct ShapeSlot {
    BlendShapeAccess access;
    float rest = 0, out = 0, acc = 0, w = 0;
  };
  struct ClipMap {
    AnimationClipPtr clip;
    std::vector<int> trackSlot;
    std::vector<int> shapeSlot;
    std::vector<int> trackHuman;  // per transform track: the humanoid bone it keys, -1 none
    int rootTrack = -1;
  };

  void ResetRuntime();
  void EnsureBound();
  void BindClips();
  int SlotFor(Transform* t);
  void ResolveBones() const;
  Param* FindParam(int hash);
  const Param* FindParam(int hash) const;
  bool ConditionsHold(const AnimatorStateTransition& tr) const;
  void ConsumeTriggers(const AnimatorStateTransition& tr);
  void StartTransition(int layer, const AnimatorStateTransition& tr);
  void StepLayer(int layer, float dt);
  void EvaluatePose();
  float StateLength(int layer, int state) const;
  float StateSpeed(int layer, int state) const;
  const AnimatorState* StateAt(int layer, int state) const;
  const ClipMap* ClipOf(int layer, int state) const;
  AnimatorStateInfo InfoOf(int layer, int state, float time) const;
  void Accumulate(const ClipMap& map, float clipTime, float prevClipTime, float weight, bool rootMotion,
                  Vector3& rootDelta);

  std::shared_ptr<RuntimeAnimatorController> controller_;
  std::shared_ptr<Avatar> avatar_;
  const AnimatorController* boundMachine_ = nullptr;
  uint64_t boundVersion_ = 0;
  bool needsBind_ = true;
  std::vector<Param> params_;
  std::vector<LayerRun> layers_;
  std::vector<Slot> slots_;
  std::vector<ShapeSlot> shapes_;
  std::vector<ClipMap> clipMaps_;
  std::vector<std::vector<int>> stateClip_;  // [layer][state] -> clipMaps_ index, -1 none
  int rootSlot_ = -1;
  bool humanRoot_ = false;  // the root-motion track is a humanoid hips track
  // Humanoid tracks blend here (rest: the reference pose) and reach the bones through the avatar.
  std::array<Slot, kHumanBoneCount> humans_{};
  bool humanPlayed_ = false;
  mutable bool bonesResolved_ = false;
  mutable std::array<Ref<Transform>, kHumanBoneCount> bones_{};
};

}  // namespace engine
