#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Identifies one added handler for removal.
using EventToken = uint64_t;

// Multicast callback. Handlers run in the order added; a raise runs over a snapshot of the handlers taken when it
// starts (a handler may add or remove handlers, itself included; that affects the next raise). Raising with no
// handler does nothing; an exception from a handler propagates out of Invoke and skips the handlers after it.
// Copying an Event gives one without handlers (a cloned component does not inherit the original's subscribers).
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) {
    Clear();
    return *this;
  }
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;

  EventToken Add(Handler h) {
    if (!h) return 0;
    EventToken t = ++nextToken_;
    Modify().push_back(Entry{t, Key{}, std::move(h)});
    return t;
  }
  // Member-function handler; removable with Remove(obj, method).
  template <class C>
  EventToken Add(C* obj, void (C::*method)(Args...)) {
    EventToken t = ++nextToken_;
    Modify().push_back(Entry{t, MakeKey(obj, method), [obj, method](Args... a) { (obj->*method)(a...); }});
    return t;
  }
  // Plain function handler; removable with Remove(fn). (A template so lambdas go to the std::function form.)
  template <class F>
  requires std::is_same_v<F, void (*)(Args...)> EventToken Add(F fn) {
    if (!fn) return 0;
    EventToken t = ++nextToken_;
    Modify().push_back(Entry{t, MakeKey(fn), fn});
    return t;
  }
  // Removes that handler; false when it is not there.
  bool Remove(EventToken token) {
    if (token == 0) return false;
    return RemoveIf([&](const Entry& e) { return e.token == token; });
  }
  // Removes the last added instance of obj->method, as delegates do.
  template <class C>
  bool Remove(C* obj, void (C::*method)(Args...)) {
    Key k = MakeKey(obj, method);
    return RemoveIf([&](const Entry& e) { return e.key == k; });
  }
  bool Remove(void (*fn)(Args...)) {
    Key k = MakeKey(fn);
    return RemoveIf([&](const Entry& e) { return e.key == k; });
  }

  EventToken operator+=(Handler h) { return Add(std::move(h)); }
  template <class F>
  requires std::is_same_v<F, void (*)(Args...)> EventToken operator+=(F fn) { return Add(fn); }
  Event& operator-=(EventToken token) {
    Remove(token);
    return *this;
  }
  Event& operator-=(void (*fn)(Args...)) {
    Remove(fn);
    return *this;
  }

  void Invoke(Args... args) const {
    if (!entries_ || entries_->empty()) return;
    auto snapshot = entries_;  // keeps this list alive; changes during the raise copy the list
    for (const Entry& e : *snapshot) e.fn(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

  void Clear() { entries_.reset(); }
  size_t count() const { return entries_ ? entries_->size() : 0; }
  bool empty() const { return count() == 0; }

 private:
  struct Key {
    const void* obj = nullptr;
    unsigned char method[sizeof(void(Key::*)()) * 2] = {};
    bool set = false;
    bool operator==(const Key& o) const {
      return set && o.set && obj == o.obj && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
  };
  struct Entry {
    EventToken token;
    Key key;
    Handler fn;
  };

  template <class C, class M>
  static Key MakeKey(C* obj, M method) {
    static_assert(sizeof(M) <= sizeof(Key::method));
    Key k;
    k.obj = obj;
    std::memcpy(k.method, &method, sizeof(M));
    k.set = true;
    return k;
  }
  static Key MakeKey(void (*fn)(Args...)) {
    Key k;
    std::memcpy(k.method, &fn, sizeof(fn));
    k.set = true;
    return k;
  }

  // Copy-on-write: a raise in progress keeps its snapshot.
  std::vector<Entry>& Modify() {
    if (!entries_) {
      entries_ = std::make_shared<std::vector<Entry>>();
    } else if (entries_.use_count() > 1) {
      entries_ = std::make_shared<std::vector<Entry>>(*entries_);
    }
    return *entries_;
  }
  template <class P>
  bool RemoveIf(P pred) {
    if (!entries_) return false;
    for (size_t i = entries_->size(); i-- > 0;) {
      if (pred((*entries_)[i])) {
        Modify().erase(Modify().begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<std::vector<Entry>> entries_;
  EventToken nextToken_ = 0;
};

}  // namespace engine
