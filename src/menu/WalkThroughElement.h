#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

namespace quillora {

// One page of a walk-through (a data asset).
class WalkThroughElement {
 public:
  std::string id;
  std::string title;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  bool showMainImage = true;
  std::string description;
  bool showDescription = true;
};

}  // namespace quillora
