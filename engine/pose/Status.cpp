/*
 * Turns a status into text and into an exception: AssertOk throws a StatusError, whose what() is
 * the text ToString builds.
 */
#include "engine/pose/Status.h"

namespace engine::pose {

std::string Status::ToString() const {
  const char* name = "UNKNOWN";
  switch (code_) {
    // Returns at once, so an OK status never shows its message.
    case StatusCode::Ok: return "OK";
    case StatusCode::InvalidArgument: name = "INVALID_ARGUMENT"; break;
    case StatusCode::NotFound: name = "NOT_FOUND"; break;
    case StatusCode::FailedPrecondition: name = "FAILED_PRECONDITION"; break;
    case StatusCode::Internal: name = "INTERNAL"; break;
  }
  return std::string(name) + ": " + message_;
}

void AssertOk(const Status& status) {
  if (!status.ok()) throw StatusError(status);
}

}  // namespace engine::pose
