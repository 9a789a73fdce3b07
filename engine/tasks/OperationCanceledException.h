#pragma once

#include <stdexcept>

namespace engine {

// Thrown by an await that was cancelled (a token fired, or the awaited task ended as canceled).
// A task whose body ends with it counts as canceled, not faulted.
class OperationCanceledException : public std::runtime_error {
 public:
  OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
  explicit OperationCanceledException(const char* what) : std::runtime_error(what) {}
};

}  // namespace engine
