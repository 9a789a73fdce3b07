/*
 * Implements the parts of Component and Behaviour that need the GameObject or the Runtime. Name,
 * tag and transform are forwarded to the owning GameObject, with neutral results while there is
 * none.
 */
#include "engine/core/Component.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Runtime.h"

namespace engine {

Component::~Component() = default;

// Only the per-type data and the enabled flag are copied. Owner, creation sequence and the awake,
// started, live and dying flags keep their defaults, so the copy begins its own life cycle.
Component::Component(const Component& o)
    : Object(o), hooks_(o.hooks_), cloner_(o.cloner_), order_(o.order_), enabled_(o.enabled_) {}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  // The function returns a reference, so the empty result needs static storage.
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

void Component::setName(std::string name) {
  if (gameObject_) gameObject_->setName(std::move(name));
}

const std::string& Component::tag() const {
  static const std::string none;
  return gameObject_ ? gameObject_->tag() : none;
}

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

// The base hooks tell the loop that the type has no Update/LateUpdate of its own; it then drops the component from
// that phase's list.
void Component::Update() { detail::Runtime::Get().baseUpdateHit = this; }
void Component::LateUpdate() { detail::Runtime::Get().baseLateUpdateHit = this; }

// Null when no cloner was captured, so callers must check.
std::unique_ptr<Component> Component::Clone() const { return cloner_ ? cloner_(*this) : nullptr; }

void Behaviour::setEnabled(bool value) { detail::Runtime::Get().SetEnabled(this, value); }

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !dying_;
}

}  // namespace engine
