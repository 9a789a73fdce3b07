#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Ref.h"

namespace engine {

// Dependency-injection container: objects registered under a type (a class or an interface it implements).
// Scene objects are held weakly (a destroyed one resolves to null); other services may be owned (shared_ptr).
// The scene builder registers the scene's objects, then components receive it in Inject(Container&) before Awake.
class Container {
 public:
  // Registers `obj` as T (replacing an earlier T). Scene objects are tracked through a Ref.
  template <class T>
  void Register(T* obj) {
    Entry& e = entries_[std::type_index(typeid(T))];
    e = Entry{};
    e.ptr = const_cast<std::remove_cv_t<T>*>(obj);
    e.ref = Ref<T>(obj).template As<Object>();
    e.tracked = static_cast<bool>(e.ref);
  }
  template <class T>
  void Register(const Ref<T>& obj) {
    Register<T>(obj.get());
  }
  // Owned service.
  template <class T>
  void Register(std::shared_ptr<T> service) {
    Entry& e = entries_[std::type_index(typeid(T))];
    e = Entry{};
    e.ptr = const_cast<std::remove_cv_t<T>*>(service.get());
    e.owned = std::move(service);
  }
  template <class T>
  void Unregister() {
    entries_.erase(std::type_index(typeid(T)));
  }
  void Clear() { entries_.clear(); }

  // Null when not registered or destroyed.
  template <class T>
  T* TryResolve() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    if (it == entries_.end()) return nullptr;
    if (it->second.tracked && !it->second.ref) return nullptr;
    return static_cast<T*>(it->second.ptr);
  }
  // Throws std::runtime_error when nothing (alive) is registered as T.
  template <class T>
  T* Resolve() const {
    if (T* p = TryResolve<T>()) return p;
    throw std::runtime_error(std::string("Container: nothing registered as ") + typeid(T).name());
  }
  template <class T>
  bool IsRegistered() const {
    return TryResolve<T>() != nullptr;
  }

  // The container AddComponent injects with outside scene loading (null: none). Not owned.
  static Container* current();
  static void SetCurrent(Container* c);

 private:
  struct Entry {
    void* ptr = nullptr;
    Ref<Object> ref;
    bool tracked = false;
    std::shared_ptr<void> owned;
  };
  std::unordered_map<std::type_index, Entry> entries_;
};

}  // namespace engine
