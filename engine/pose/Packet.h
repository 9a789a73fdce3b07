#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace engine::pose {

// Microseconds of the graph's clock.
using Timestamp = int64_t;
constexpr Timestamp kUnsetTimestamp = std::numeric_limits<Timestamp>::min();

// One immutable value of any type, stamped with a time. An empty packet carries only its timestamp (an output
// observed with timestamp bounds gives one when the graph produced nothing for that time).
class Packet {
 public:
  Packet() = default;

  template <class T>
  static Packet Make(T value, Timestamp timestamp = kUnsetTimestamp) {
    Packet p;
    p.value_ = std::make_shared<const T>(std::move(value));
    p.type_ = typeid(T);
    p.timestamp_ = timestamp;
    return p;
  }
  static Packet Empty(Timestamp timestamp) {
    Packet p;
    p.timestamp_ = timestamp;
    return p;
  }

  bool IsEmpty() const { return value_ == nullptr; }
  Timestamp timestamp() const { return timestamp_; }
  Packet At(Timestamp t) const {
    Packet p = *this;
    p.timestamp_ = t;
    return p;
  }
  template <class T>
  bool Holds() const {
    return value_ && type_ == std::type_index(typeid(T));
  }
  // Null when the packet is empty or holds another type.
  template <class T>
  const T* Get() const {
    return Holds<T>() ? static_cast<const T*>(value_.get()) : nullptr;
  }

 private:
  std::shared_ptr<const void> value_;
  std::type_index type_ = typeid(void);
  Timestamp timestamp_ = kUnsetTimestamp;
};

}  // namespace engine::pose
