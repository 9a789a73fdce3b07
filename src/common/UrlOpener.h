#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace quillora {

// Opens a link with the desktop's handler; bound to buttons, which supply the URL.
class UrlOpener : public engine::Behaviour {
 public:
  // Only http and https links are handed on; anything else is refused with a warning.
  void Open(const std::string& url);
};

}  // namespace quillora
