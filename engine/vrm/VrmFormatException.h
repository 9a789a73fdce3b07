#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::vrm {

// A glTF/VRM file that cannot be used; the message names what is wrong and where. Bytes of the file quoted in it
// (a parser's "last read" text) come out escaped where they are not printable text, so the log stays readable.
class VrmFormatException : public std::runtime_error {
 public:
  explicit VrmFormatException(const std::string& message) : std::runtime_error(Printable(message)) {}

  // Control bytes and bytes that are not UTF-8 as \xNN; printable text, also non-ASCII, as it is.
  static std::string Printable(std::string_view text);
};

}  // namespace engine::vrm
