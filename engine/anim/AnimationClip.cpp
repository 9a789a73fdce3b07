/*
 * Keeps a clip's curves in one pool and lets transform and blend-shape tracks point into it by
 * index. Setting a curve finds or makes its track, stores the curve and recomputes the keyed
 * length. Sampling folds the time once, evaluates each track over the object's current values and
 * writes the result back. Binding resolves the track paths once on a root, so a player can sample
 * without searching the hierarchy again.
 */
#include "engine/anim/AnimationClip.h"

#include <string_view>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Exact, case-sensitive match; -1 for other names, which is how SetCurve tells shape properties
// and unknown ones from channels.
int ChannelOf(std::string_view p) {
  struct Name {
    std::string_view name;
    TransformChannel ch;
  };
  static constexpr Name names[] = {
      {"localPosition.x", TransformChannel::PositionX}, {"localPosition.y", TransformChannel::PositionY},
      {"localPosition.z", TransformChannel::PositionZ}, {"localRotation.x", TransformChannel::RotationX},
      {"localRotation.y", TransformChannel::RotationY}, {"localRotation.z", TransformChannel::RotationZ},
      {"localRotation.w", TransformChannel::RotationW}, {"localEulerAngles.x", TransformChannel::EulerX},
      {"localEulerAngles.y", TransformChannel::EulerY}, {"localEulerAngles.z", TransformChannel::EulerZ},
      {"localScale.x", TransformChannel::ScaleX},       {"localScale.y", TransformChannel::ScaleY},
      {"localScale.z", TransformChannel::ScaleZ},
  };
  for (const Name& n : names)
    if (n.name == p) return static_cast<int>(n.ch);
  return -1;
}

constexpr std::string_view kShapePrefix = "blendShape.";

}  // namespace

// The name must be a known channel or the shape prefix followed by at least one character;
// "blendShape." alone is refused.
bool AnimationClip::SetCurve(const std::string& relativePath, const std::string& propertyName, AnimationCurve curve) {
  int ch = ChannelOf(propertyName);
  bool shape = propertyName.size() > kShapePrefix.size() && propertyName.starts_with(kShapePrefix);
  if (ch < 0 && !shape) return false;
  bool remove = curve.length() == 0;
  if (shape) {
    std::string name = propertyName.substr(kShapePrefix.size());
    for (size_t i = 0; i < shapes_.size(); ++i) {
      if (shapes_[i].path == relativePath && shapes_[i].shape == name) {
        if (remove) {
          // Only the track goes. Its curve stays in the pool, because erasing it would shift the
          // indices held by other tracks.
          shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          curves_[static_cast<size_t>(shapes_[i].curve)] = std::move(curve);
        }
        RecomputeLength();
        return true;
      }
    }
    // Removing a shape that was not keyed changes nothing and still succeeds.
    if (!remove) {
      curves_.push_back(std::move(curve));
      shapes_.push_back({relativePath, name, static_cast<int>(curves_.size()) - 1});
    }
    RecomputeLength();
    return true;
  }
  return SetTrackCurve(relativePath, -1, ch, std::move(curve));
}

bool AnimationClip::SetHumanCurve(HumanBodyBones bone, const std::string& propertyName, AnimationCurve curve) {
  const int ch = ChannelOf(propertyName);
  const int b = static_cast<int>(bone);
  if (b < 0 || b >= kHumanBoneCount) return false;
  // Relies on the enum order: PositionX to RotationW are adjacent, so this one range refuses Euler
  // and scale channels as well as the -1 of an unknown name.
  if (ch < static_cast<int>(TransformChannel::PositionX) || ch > static_cast<int>(TransformChannel::RotationW))
    return false;
  return SetTrackCurve("", b, ch, std::move(curve));
}

bool AnimationClip::isHumanMotion() const {
  for (const auto& t : tracks_)
    if (t.humanBone >= 0) return true;
  return false;
}

// Keeps one track per human bone or per path. Human tracks match by bone alone, since they all
// carry an empty path that would otherwise be taken for the root's track.
bool AnimationClip::SetTrackCurve(const std::string& relativePath, int humanBone, int ch, AnimationCurve curve) {
  const bool remove = curve.length() == 0;
  TransformTrack* track = nullptr;
  for (auto& t : tracks_)
    if (t.humanBone == humanBone && (humanBone >= 0 || t.path == relativePath)) track = &t;
  if (!track) {
    if (remove) return true;
    TransformTrack t;
    t.path = relativePath;
    t.humanBone = humanBone;
    // Zero is a valid pool index, so unkeyed channels need -1 before any slot is read.
    t.curve.fill(-1);
    tracks_.push_back(std::move(t));
    // Taken after the push, which may move the tracks.
    track = &tracks_.back();
  }
  int& slot = track->curve[static_cast<size_t>(ch)];
  if (remove) {
    slot = -1;  // the curve stays in the pool unused
  } else if (slot >= 0) {
    curves_[static_cast<size_t>(slot)] = std::move(curve);
  } else {
    curves_.push_back(std::move(curve));
    slot = static_cast<int>(curves_.size()) - 1;
  }
  // Tests an inclusive run of channels, so the X to Z (or W) members must stay adjacent in the
  // enum.
  auto has = [&](TransformChannel a, TransformChannel b) {
    for (int c = static_cast<int>(a); c <= static_cast<int>(b); ++c)
      if (track->curve[static_cast<size_t>(c)] >= 0) return true;
    return false;
  };
  // Derived again after each change: removing the last position curve clears hasPosition, and
  // samplers then leave the position alone.
  track->hasPosition = has(TransformChannel::PositionX, TransformChannel::PositionZ);
  track->hasQuaternion = has(TransformChannel::RotationX, TransformChannel::RotationW);
  track->hasEuler = has(TransformChannel::EulerX, TransformChannel::EulerZ);
  track->hasScale = has(TransformChannel::ScaleX, TransformChannel::ScaleZ);
  RecomputeLength();
  return true;
}

// Pool and tracks must be emptied together, as the tracks hold pool indices. A length set
// explicitly survives.
void AnimationClip::ClearCurves() {
  curves_.clear();
  tracks_.clear();
  shapes_.clear();
  keyedLength_ = 0;
}

// Walks the tracks rather than the pool, so curves left behind by a removal do not count. With
// curves ending at 1 and 2.5 seconds, removing the second brings the length back to 1.
void AnimationClip::RecomputeLength() {
  float len = 0;
  auto see = [&](int idx) {
    if (idx >= 0 && curves_[static_cast<size_t>(idx)].lastTime() > len)
      len = curves_[static_cast<size_t>(idx)].lastTime();
  };
  for (const auto& t : tracks_)
    for (int c : t.curve) see(c);
  for (const auto& s : shapes_) see(s.curve);
  keyedLength_ = len;
}

// For a clip of 2 seconds, time 2.5 becomes 0.5 with Loop, 1.5 with PingPong and 2 otherwise. A
// clip without length gives 0, which also keeps a zero length out of the folding.
float AnimationClip::WrapTime(float time, WrapMode mode) const {
  float len = length();
  if (len <= 0) return 0;
  if (mode == WrapMode::Default) mode = isLooping() ? WrapMode::Loop : WrapMode::Clamp;
  switch (mode) {
    case WrapMode::Loop: return Mathf::Repeat(time, len);
    case WrapMode::PingPong: return Mathf::PingPong(time, len);
    default: return Mathf::Clamp(time, 0.0f, len);
  }
}

// The three references are both input and output: what they hold on entry is the fallback for
// unkeyed channels. Quaternion curves win over Euler curves on the same track. The time is used as
// given, so callers fold it first.
void AnimationClip::SampleTrack(const TransformTrack& track, float time, Vector3& position, Quaternion& rotation,
                                Vector3& scale) const {
  auto eval = [&](TransformChannel ch, float fallback) {
    int i = track.curve[static_cast<size_t>(ch)];
    return i >= 0 ? curves_[static_cast<size_t>(i)].Evaluate(time) : fallback;
  };
  if (track.hasPosition) {
    position = {eval(TransformChannel::PositionX, position.x), eval(TransformChannel::PositionY, position.y),
                eval(TransformChannel::PositionZ, position.z)};
  }
  if (track.hasQuaternion) {
    // The four components are interpolated separately, so the result is generally not of unit
    // length.
    rotation = Quaternion::Normalize(
        {eval(TransformChannel::RotationX, rotation.x), eval(TransformChannel::RotationY, rotation.y),
         eval(TransformChannel::RotationZ, rotation.z), eval(TransformChannel::RotationW, rotation.w)});
  } else if (track.hasEuler) {
    // Unkeyed axes keep their present angle: with only Y keyed at 90, a rotation read as (10, 20,
    // 0) becomes (10, 90, 0).
    Vector3 e = rotation.eulerAngles();
    rotation = Quaternion::Euler(eval(TransformChannel::EulerX, e.x), eval(TransformChannel::EulerY, e.y),
                                 eval(TransformChannel::EulerZ, e.z));
  }
  if (track.hasScale) {
    scale = {eval(TransformChannel::ScaleX, scale.x), eval(TransformChannel::ScaleY, scale.y),
             eval(TransformChannel::ScaleZ, scale.z)};
  }
}

void AnimationClip::SampleAnimation(GameObject* root, float time) const {
  if (!root) return;
  float t = WrapTime(time, wrapMode);
  for (const auto& track : tracks_) {
    // Human tracks have an empty path and would pose the root object here.
    if (track.humanBone >= 0) continue;
    Transform* tr = track.path.empty() ? root->transform() : root->transform()->Find(track.path);
    if (!tr) continue;
    Vector3 p = tr->localPosition(), s = tr->localScale();
    Quaternion q = tr->localRotation();
    SampleTrack(track, t, p, q, s);
    tr->SetLocalPositionAndRotation(p, q);
    if (track.hasScale) tr->setLocalScale(s);
  }
  for (const auto& shape : shapes_) {
    Transform* tr = shape.path.empty() ? root->transform() : root->transform()->Find(shape.path);
    BlendShapeAccess a;
    if (tr && ResolveBlendShape(tr->gameObject(), shape.shape, a)) a.Set(SampleShape(shape, t));
  }
}

namespace detail {
// Adds one entry per track, in track order and empty where nothing resolves, so entry k belongs to
// track k. It is a snapshot: tracks added later need another Bind.
void ClipBinding::Bind(const AnimationClip& c, Transform* root) {
  // A plain pointer that does not keep the clip alive.
  clip = &c;
  transforms.clear();
  shapes.clear();
  for (const auto& track : c.transformTracks()) {
    Transform* tr = !root || track.humanBone >= 0 ? nullptr : (track.path.empty() ? root : root->Find(track.path));
    transforms.emplace_back(tr);
  }
  for (const auto& shape : c.blendShapeTracks()) {
    Transform* tr = !root ? nullptr : (shape.path.empty() ? root : root->Find(shape.path));
    BlendShapeAccess a;
    if (tr) ResolveBlendShape(tr->gameObject(), shape.shape, a);
    shapes.push_back(a);
  }
}
}  // namespace detail

}  // namespace engine
