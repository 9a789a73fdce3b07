#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class Space { World, Self };

// Position, rotation and scale of a GameObject in its parent's space, with the world pose cached: a change marks
// the transform and its descendants dirty, a read of a clean transform costs a flag test.
class Transform final : public Component {
 public:
  // --- hierarchy
  Transform* parent() const { return parent_; }
  // Keeps the world pose.
  void setParent(Transform* p) { SetParent(p, true); }
  // Appends to p's children (or to the scene's roots for null). Refuses (logs an error) to parent a transform
  // under itself or its descendants.
  void SetParent(Transform* p, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  // Null when out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  Transform* root() const;
  bool IsChildOf(const Transform* p) const;  // true for itself too
  // Child by name, or by a path of names below this transform ("Arm/Hand"); null when none.
  Transform* Find(std::string_view path) const;
  void DetachChildren();
  // Told after a transform got a new parent or a new place among its siblings (`oldParent` is the parent it had
  // before). One listener for the process: the UI keeps its rectangles' layout in step with it.
  using HierarchyListener = void (*)(Transform* moved, Transform* oldParent);
  static void SetHierarchyListener(HierarchyListener listener);
  // Told after the position of a transform marked placedByOther was set directly: the component that places it
  // (a UI rectangle) puts it back at its next step.
  using PositionListener = void (*)(Transform* moved);
  static void SetPositionListener(PositionListener listener);
  bool placedByOther() const { return placedByOther_; }
  void setPlacedByOther(bool v) { placedByOther_ = v; }

  // --- local pose
  const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& q);
  const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::Euler(e)); }
  void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

  // --- world pose (cached)
  const Vector3& position() const {
    if (dirty_) Recalculate();
    return worldPosition_;
  }
  void setPosition(const Vector3& p);
  const Quaternion& rotation() const {
    if (dirty_) Recalculate();
    return worldRotation_;
  }
  void setRotation(const Quaternion& q);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e)); }
  // World scale as far as a scale can describe it (exact without skew).
  Vector3 lossyScale() const;
  const Matrix4x4& localToWorldMatrix() const {
    if (dirty_) Recalculate();
    return localToWorld_;
  }
  const Matrix4x4& worldToLocalMatrix() const;

  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }
  void setForward(const Vector3& v) { setRotation(Quaternion::LookRotation(v, Vector3::up)); }
  void setRight(const Vector3& v) { setRotation(Quaternion::FromToRotation(Vector3::right, v)); }
  void setUp(const Vector3& v) { setRotation(Quaternion::FromToRotation(Vector3::up, v)); }

  // --- conversions
  Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
  // Rotation only.
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  // Rotation and scale, no translation.
  Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
  Vector3 InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

  // --- motion
  void Translate(const Vector3& t, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  // Turns forward to the target, up towards worldUp. No change when the target is at the position.
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
  void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up);

  Transform(const Transform&) = delete;

 private:
  friend class GameObject;
  friend struct detail::Runtime;
  Transform() = default;
  void MarkDirty();
  void Recalculate() const;
  void PositionSet();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one;
  bool placedByOther_ = false;

  mutable bool dirty_ = true;
  mutable bool inverseDirty_ = true;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable Matrix4x4 localToWorld_ = Matrix4x4::identity;
  mutable Matrix4x4 worldToLocal_ = Matrix4x4::identity;
};

}  // namespace engine

#include "engine/core/GameObject.h"
