#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Parses JSON from outside the program (files, servers). A document nested deeper than `maxDepth` arrays and
// objects is refused while it is read, before any of it is built, so nothing later (copies, recursive readers,
// tinygltf) can run out of stack on it.
class JsonReader {
 public:
  static constexpr int kMaxDepth = 64;

  // Throws nlohmann::json::parse_error, also for the nesting limit ("nested deeper than 64 levels").
  static nlohmann::json Parse(std::string_view text, int maxDepth = kMaxDepth);
  // A discarded value on any error, as nlohmann::json::parse(text, nullptr, false); `tooDeep` tells the nesting limit
  // from other faults.
  static nlohmann::json TryParse(std::string_view text, bool* tooDeep = nullptr, int maxDepth = kMaxDepth);
  // The message for a document over the limit: "nested deeper than 64 levels".
  static std::string TooDeepMessage(int maxDepth = kMaxDepth);
};

}  // namespace engine
