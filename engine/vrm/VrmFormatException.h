#pragma once

#include <stdexcept>
#include <string>

namespace engine::vrm {

// A glTF/VRM file that cannot be used; the message names what is wrong and where.
class VrmFormatException : public std::runtime_error {
 public:
  explicit VrmFormatException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine::vrm
