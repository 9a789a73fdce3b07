#pragma once

#include <string>
#include <typeindex>
#include <utility>

namespace quillora {

// Editor-only marker of a field that accepts components of one type (or interface); no effect at run time.
class ComponentRestrictionAttribute {
 public:
  ComponentRestrictionAttribute(std::type_index type, std::string label) : type(type), label(std::move(label)) {}
  std::type_index type;
  std::string label;
};

}  // namespace quillora
