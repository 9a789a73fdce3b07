#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

class RefBase;

namespace detail {
// Raised while Instantiate copies components: Refs made then on the cloning thread are remembered so they can
// be remapped. A plain flag keeps the common path to one relaxed load.
struct CloneContext;
inline std::atomic<int> cloneGate{0};
void CloneTrack(RefBase* ref);
void CloneUntrack(RefBase* ref);
inline bool Cloning() { return cloneGate.load(std::memory_order_relaxed) != 0; }
}  // namespace detail

// Untyped part of Ref<T>: the object's life block and the T* as stored.
class RefBase {
 public:
  bool alive() const { return life_ != nullptr && life_->object != nullptr; }
  // The object as Object* (null when destroyed or empty).
  Object* object() const { return alive() ? life_->object : nullptr; }
  // Same target (identity, also after destruction).
  bool SameAs(const RefBase& o) const { return life_ == o.life_ && ptr_ == o.ptr_; }
  size_t Hash() const { return std::hash<const void*>()(life_); }

 protected:
  RefBase() = default;
  RefBase(detail::ObjectLife* life, void* ptr) : life_(life), ptr_(ptr) {
    if (life_) detail::RetainLife(life_);
    if (detail::Cloning()) detail::CloneTrack(this);
  }
  RefBase(const RefBase& o) : life_(o.life_), ptr_(o.ptr_) {
    if (life_) detail::RetainLife(life_);
    if (detail::Cloning()) detail::CloneTrack(this);
  }
  RefBase(RefBase&& o) noexcept : life_(o.life_), ptr_(o.ptr_) {
    o.life_ = nullptr;
    o.ptr_ = nullptr;
    if (detail::Cloning()) detail::CloneTrack(this);
  }
  RefBase& operator=(const RefBase& o) {
    if (this != &o) {
      if (o.life_) detail::RetainLife(o.life_);
      if (life_) detail::ReleaseLife(life_);
      life_ = o.life_;
      ptr_ = o.ptr_;
      if (detail::Cloning()) detail::CloneTrack(this);
    }
    return *this;
  }
  RefBase& operator=(RefBase&& o) noexcept {
    if (this != &o) {
      if (life_) detail::ReleaseLife(life_);
      life_ = o.life_;
      ptr_ = o.ptr_;
      o.life_ = nullptr;
      o.ptr_ = nullptr;
      if (detail::Cloning()) detail::CloneTrack(this);
    }
    return *this;
  }
  ~RefBase() {
    if (detail::Cloning()) detail::CloneUntrack(this);
    if (life_) detail::ReleaseLife(life_);
  }
  void ResetBase() {
    if (life_) detail::ReleaseLife(life_);
    life_ = nullptr;
    ptr_ = nullptr;
  }
  void* rawPtr() const { return alive() ? ptr_ : nullptr; }

 private:
  friend struct detail::CloneContext;
  detail::ObjectLife* life_ = nullptr;
  void* ptr_ = nullptr;
};

// Handle to a scene object (GameObject, component, or a component seen through an interface it implements).
// Reads as null once the object is destroyed. Cheap to copy (one atomic increment) and to test.
// Equality is identity: two Refs are equal when they were made from the same object.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(LifeOf(p), const_cast<std::remove_cv_t<T>*>(p)) {}
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& o)
      : Ref(static_cast<T*>(o.get())) {}
  Ref(const Ref&) = default;
  Ref(Ref&&) noexcept = default;
  Ref& operator=(const Ref&) = default;
  Ref& operator=(Ref&&) noexcept = default;
  Ref& operator=(std::nullptr_t) {
    ResetBase();
    return *this;
  }

  T* get() const { return static_cast<T*>(rawPtr()); }
  explicit operator bool() const { return alive(); }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() { ResetBase(); }

  // Cast to another type or interface (null when the object is not one).
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  bool operator==(const Ref& o) const { return SameAs(o); }
  bool operator==(std::nullptr_t) const { return !alive(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  static detail::ObjectLife* LifeOf(T* p) {
    if (!p) return nullptr;
    if constexpr (std::is_base_of_v<Object, T>) {
      return static_cast<const Object*>(p)->life();
    } else {
      static_assert(std::is_polymorphic_v<T>, "Ref<T> of an interface needs a polymorphic interface");
      const Object* o = dynamic_cast<const Object*>(p);
      return o ? o->life() : nullptr;
    }
  }
};

template <class T>
Ref<T> MakeRef(T* p) {
  return Ref<T>(p);
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  size_t operator()(const engine::Ref<T>& r) const { return r.Hash(); }
};
