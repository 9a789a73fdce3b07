#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/anim/BlendShapeTarget.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Transform;

// Channels of a transform track.
enum class TransformChannel : int {
  PositionX,
  PositionY,
  PositionZ,
  RotationX,
  RotationY,
  RotationZ,
  RotationW,
  EulerX,
  EulerY,
  EulerZ,
  ScaleX,
  ScaleY,
  ScaleZ,
  Count
};

// Keyed motion of the objects below a root, addressed by relative paths ("" is the root itself, "Hips/Spine").
// Properties: "localPosition.x|y|z", "localRotation.x|y|z|w", "localEulerAngles.x|y|z" (degrees),
// "localScale.x|y|z", and "blendShape.NAME" (a shape weight, 0-100). An asset shared by controllers.
class AnimationClip {
 public:
  static constexpr int kChannels = static_cast<int>(TransformChannel::Count);
  struct TransformTrack {
    std::string path;
    std::array<int, kChannels> curve;  // index into curves(), -1 when not keyed
    bool hasPosition = false, hasQuaternion = false, hasEuler = false, hasScale = false;
    int humanBone = -1;  // a humanoid track: the HumanBodyBones it keys (path unused)
  };
  struct BlendShapeTrack {
    std::string path;
    std::string shape;
    int curve = -1;
  };

  AnimationClip() = default;
  explicit AnimationClip(std::string name) : name_(std::move(name)) {}
  static std::shared_ptr<AnimationClip> Create(std::string name) {
    return std::make_shared<AnimationClip>(std::move(name));
  }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  float frameRate = 60;
  WrapMode wrapMode = WrapMode::Default;
  // Loops in an animator state (and in a legacy state whose wrap mode is Default).
  bool isLooping() const { return loop_ || wrapMode == WrapMode::Loop; }
  void setLooping(bool loop) { loop_ = loop; }
  // The last key time of all curves, or the length set explicitly (whichever is larger).
  float length() const { return length_ > keyedLength_ ? length_ : keyedLength_; }
  void setLength(float seconds) { length_ = seconds; }
  bool empty() const { return curves_.empty(); }

  // Replaces the curve of that property (an empty curve removes it). False for an unknown property name.
  bool SetCurve(const std::string& relativePath, const std::string& propertyName, AnimationCurve curve);
  // A humanoid curve: "localRotation.x|y|z|w" is the bone's rotation relative to the reference rest pose
  // (HumanReference), "localPosition.x|y|z" (hips only) the hips' position in the reference's root space. A human
  // animator plays these on any avatar; path binding and SampleAnimation ignore them.
  bool SetHumanCurve(HumanBodyBones bone, const std::string& propertyName, AnimationCurve curve);
  bool isHumanMotion() const;
  void ClearCurves();

  // Poses the objects under `root` at `time` (seconds, folded by the clip's wrap mode); unkeyed channels keep
  // their current values.
  void SampleAnimation(GameObject* root, float time) const;

  const std::vector<TransformTrack>& transformTracks() const { return tracks_; }
  const std::vector<BlendShapeTrack>& blendShapeTracks() const { return shapes_; }
  const std::vector<AnimationCurve>& curves() const { return curves_; }

  // Samples one track at a clip time; channels it lacks come from the given values.
  void SampleTrack(const TransformTrack& track, float time, Vector3& position, Quaternion& rotation,
                   Vector3& scale) const;
  float SampleShape(const BlendShapeTrack& track, float time) const { return curves_[track.curve].Evaluate(time); }
  // Folds a time into the clip by wrap mode (looping clips repeat, others clamp).
  float WrapTime(float time, WrapMode mode) const;

 private:
  void RecomputeLength();
  bool SetTrackCurve(const std::string& relativePath, int humanBone, int channel, AnimationCurve curve);
  std::string name_;
  bool loop_ = false;
  float length_ = 0;
  float keyedLength_ = 0;
  std::vector<AnimationCurve> curves_;
  std::vector<TransformTrack> tracks_;
  std::vector<BlendShapeTrack> shapes_;
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

namespace detail {
// A clip's tracks resolved on one root.
struct ClipBinding {
  const AnimationClip* clip = nullptr;
  std::vector<Ref<Transform>> transforms;  // per transform track
  std::vector<BlendShapeAccess> shapes;    // per blend-shape track
  void Bind(const AnimationClip& c, Transform* root);
};
}  // namespace detail

}  // namespace engine
