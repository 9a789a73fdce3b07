#pragma once

#include <stdexcept>
#include <string>

namespace engine::hosting {

// A request of the authorisation flow that failed: transport trouble or a refusal of the service. The message
// names the step and the status, never a credential.
class HttpRequestFailedException : public std::runtime_error {
 public:
  HttpRequestFailedException(const std::string& message, long status = 0)
      : std::runtime_error(message), status_(status) {}
  long status() const { return status_; }

 private:
  long status_;
};

}  // namespace engine::hosting
