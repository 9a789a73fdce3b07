/*
 * Keeps each transform's local position, rotation and scale as the source of truth and derives
 * world values from them on demand. Setters store local values and mark the subtree dirty; the
 * next world read recalculates through the dirty parents. SetParent and SetSiblingIndex edit the
 * child lists, with the scene's root list standing in for a null parent. Two optional process-wide
 * listeners hear of hierarchy changes and of position writes.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace engine {

namespace {
Transform::HierarchyListener gHierarchyListener = nullptr;
Transform::PositionListener gPositionListener = nullptr;
}  // namespace

void Transform::SetHierarchyListener(HierarchyListener listener) { gHierarchyListener = listener; }
void Transform::SetPositionListener(PositionListener listener) { gPositionListener = listener; }

// Only transforms flagged placedByOther_ report. Rotation and scale setters don't call this, nor
// does SetParent, which writes localPosition_ directly.
void Transform::PositionSet() {
  if (placedByOther_ && gPositionListener) gPositionListener(this);
}

void Transform::MarkDirty() {
  // A dirty transform's descendants are all dirty already.
  if (dirty_) return;
  dirty_ = true;
  inverseDirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

// Cleans dirty parents first, so a clean transform never sits under a dirty one; MarkDirty's early
// return relies on that. For a parent at x = 10 with scale 2, a local x of 1 gives world x 12. The
// inverse matrix stays stale until worldToLocalMatrix needs it.
void Transform::Recalculate() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    if (parent_->dirty_) parent_->Recalculate();
    localToWorld_ = parent_->localToWorld_ * local;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    worldPosition_ = parent_->localToWorld_.MultiplyPoint3x4(localPosition_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
    worldPosition_ = localPosition_;
  }
  dirty_ = false;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
  if (dirty_) Recalculate();
  if (inverseDirty_) {
    worldToLocal_ = localToWorld_.inverse();
    inverseDirty_ = false;
  }
  return worldToLocal_;
}

// Exact while the axes stay perpendicular: scale 3 under a parent of scale 2 gives 6. A rotated
// child under a non-uniformly scaled parent is skewed, and the off-diagonal part is dropped.
Vector3 Transform::lossyScale() const {
  const Matrix4x4& m = localToWorldMatrix();
  // Diagonal of the matrix with the world rotation taken out.
  return {Vector3::Dot(right(), Vector3(m.m00, m.m10, m.m20)), Vector3::Dot(up(), Vector3(m.m01, m.m11, m.m21)),
          Vector3::Dot(forward(), Vector3(m.m02, m.m12, m.m22))};
}

void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
  PositionSet();
}

void Transform::setLocalRotation(const Quaternion& q) {
  localRotation_ = Quaternion::Normalize(q);
  MarkDirty();
}

void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
  localPosition_ = p;
  localRotation_ = Quaternion::Normalize(q);
  MarkDirty();
  // Called once both values are stored, so the listener sees the final pose.
  PositionSet();
}

void Transform::setPosition(const Vector3& p) {
  // Stored relative to the parent: under a parent at x = 10 with scale 2, a world x of 14 becomes
  // local 2.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  MarkDirty();
  PositionSet();
}

void Transform::setRotation(const Quaternion& q) {
  localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
  MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  setPosition(p);
  setRotation(q);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// Moves this to the end of the new parent's children, or of the scene roots when p is null. With
// worldPositionStays the local values are recomputed to keep the world pose; otherwise they stay
// as they are and the object may jump.
void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  GameObject* g = gameObject();
  if (!g || g->dying_) return;
  if (p && (p->IsChildOf(this) || p->gameObject()->dying_)) {
    Debug::LogErrorFormat("Cannot parent \"{}\" under \"{}\": it would make a cycle", name(), p->name());
    return;
  }
  // Read before relinking, because afterwards these getters would work from the new parent.
  Vector3 wp, ws;
  Quaternion wr;
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  auto& rt = detail::Runtime::Get();
  Transform* oldParent = parent_;
  auto& from = parent_ ? parent_->children_ : rt.scene.roots_;
  std::erase(from, this);
  parent_ = p;
  (p ? p->children_ : rt.scene.roots_).push_back(this);
  if (worldPositionStays) {
    if (p) {
      localPosition_ = p->InverseTransformPoint(wp);
      localRotation_ = Quaternion::Normalize(Quaternion::Inverse(p->rotation()) * wr);
      Vector3 ps = p->lossyScale();
      // World scale 6 under a parent of scale 2 becomes local 3. A parent axis of zero yields 0
      // instead of a division by zero.
      localScale_ = {ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0};
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  dirty_ = false;  // force the walk: the parent changed even if this was dirty
  MarkDirty();
  rt.RefreshActive(g);
  // Comes last, so the listener finds links and active state updated. A null oldParent means it
  // was a root.
  if (gHierarchyListener) gHierarchyListener(this, oldParent);
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : detail::Runtime::Get().scene.roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : detail::Runtime::Get().scene.roots_;
  std::erase(list, this);
  // Clamped after the erase, so the size excludes this one: in A, B, C, moving A to index 2 gives
  // B, C, A.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  // Passing the current parent as the old one tells the listener that only the order changed.
  if (gHierarchyListener) gHierarchyListener(this, parent_);
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

// Counts a transform as its own child, which lets SetParent refuse to parent an object to itself.
bool Transform::IsChildOf(const Transform* p) const {
  if (!p) return false;
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

// Descends one name per path part, taking the first direct child that matches and never
// backtracking to a later sibling of the same name. Empty parts are skipped, so "a//b" finds the
// same as "a/b"; a path without any names returns null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->name() == part) {
        next = c;
        break;
      }
    cur = next;
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

void Transform::DetachChildren() {
  // A copy is needed because each SetParent erases the child from children_.
  auto copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

void Transform::Translate(const Vector3& t, Space relativeTo) {
  setPosition(position() + (relativeTo == Space::Self ? TransformDirection(t) : t));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the transform's own axes; the world branch multiplies
    // on the left to turn about world axes.
    setLocalRotation(localRotation_ * q);
  } else {
    setRotation(q * rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  if (relativeTo == Space::Self) {
    setLocalRotation(localRotation_ * q);
  } else {
    setRotation(q * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Turns the offset from the point, then adds the point back: a half turn about y around x = 1
  // takes x = 3 to x = -1. The rotation below gets the same turn.
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Vector3 dir = worldPosition - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation is left
  // alone.
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
  if (target) LookAt(target->position(), worldUp);
}

}  // namespace engine
