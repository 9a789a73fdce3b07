/*
 * Builds an exception whose message lists a service error's code, message and details.
 */
#include "src/models/ApiErrorFormatException.h"

#include <fmt/format.h>

namespace quillora {

std::string ApiErrorFormatException::MessageOf(const ApiErrorFormat& e) {
  // Null details become empty text, where dump() would give "null".
  const std::string details = e.details.is_null() ? std::string() : e.details.dump();
  return fmt::format("Code: {0}\nMessage: {1}\nDetail: {2}", e.code, e.message, details);
}

// The base is initialized before the member, so the message is built before e is moved from.
ApiErrorFormatException::ApiErrorFormatException(ApiErrorFormat e)
    : std::runtime_error(MessageOf(e)), apiErrorFormat(std::move(e)) {}

}  // namespace quillora
