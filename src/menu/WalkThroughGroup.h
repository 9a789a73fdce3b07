#pragma once

#include <string>
#include <vector>

#include "src/menu/WalkThroughElement.h"

namespace quillora {

// The pages of one walk-through in one language (a data asset), e.g. group id "intro-en".
class WalkThroughGroup {
 public:
  std::string groupId;
  std::vector<WalkThroughElement> walkThroughElements;
};

}  // namespace quillora
