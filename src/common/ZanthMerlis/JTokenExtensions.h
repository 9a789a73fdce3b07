#pragma once

#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace ZanthMerlis {

class JTokenExtensions {
 public:
  // `result` = the token converted with the JSON library's own conversion (a number or a boolean to a
  // number, a string to a string, ...). Returns false only for a JSON null read into a type that can be
  // empty (a string, an object); a null read into a number and any other unconvertible value throw
  // nlohmann::json::type_error.
  template <class T>
  static bool TryGetValue(const nlohmann::json& token, T& result) {
    if constexpr (!std::is_arithmetic_v<T> && !std::is_enum_v<T>) {
      if (token.is_null()) {
        result = T{};
        return false;
      }
    }
    result = token.template get<T>();
    return true;
  }

  // The member `key` of an object token; a missing member throws nlohmann::json::out_of_range.
  template <class T>
  static bool TryGetValue(const nlohmann::json& object, std::string_view key, T& result) {
    return TryGetValue(object.at(key), result);
  }
};

}  // namespace ZanthMerlis
