#pragma once

#include <stdexcept>
#include <string>

#include "engine/hosting/Records.h"

namespace quillora {

using ApiErrorFormat = engine::hosting::ApiErrorFormat;

// The service's error record carried as an error.
class ApiErrorFormatException : public std::runtime_error {
 public:
  explicit ApiErrorFormatException(ApiErrorFormat apiErrorFormat);
  ApiErrorFormat apiErrorFormat;

  // "Code: {0}\nMessage: {1}\nDetail: {2}", the details as compact JSON.
  static std::string MessageOf(const ApiErrorFormat& e);
};

}  // namespace quillora
