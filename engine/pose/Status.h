#pragma once

#include <stdexcept>
#include <string>

namespace engine::pose {

enum class StatusCode { Ok = 0, InvalidArgument = 3, NotFound = 5, FailedPrecondition = 9, Internal = 13 };

// The outcome of a graph call: OK, or a code with a message.
class Status {
 public:
  Status() = default;
  Status(StatusCode code, std::string message) : code_(code), message_(std::move(message)) {}
  static Status OkStatus() { return {}; }

  bool ok() const { return code_ == StatusCode::Ok; }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_; }
  // "OK", or e.g. "NOT_FOUND: model file not found: pose_detection.bytes".
  std::string ToString() const;

 private:
  StatusCode code_ = StatusCode::Ok;
  std::string message_;
};

// A status that is not OK, raised as a failure.
class StatusError : public std::runtime_error {
 public:
  explicit StatusError(Status status) : std::runtime_error(status.ToString()), status_(std::move(status)) {}
  const Status& status() const { return status_; }

 private:
  Status status_;
};

// Throws StatusError unless the status is OK.
void AssertOk(const Status& status);

}  // namespace engine::pose
