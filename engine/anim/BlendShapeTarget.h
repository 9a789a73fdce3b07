#pragma once

#include <string_view>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class GameObject;

// What a clip's "blendShape.NAME" curve writes to: a component with named shape weights (0-100), such as a
// skinned mesh renderer. A component may implement the interface, or a module may register a resolver.
class IBlendShapeTarget {
 public:
  virtual ~IBlendShapeTarget() = default;
  // -1 when there is no shape of that name.
  virtual int GetBlendShapeIndex(std::string_view name) const = 0;
  virtual float GetBlendShapeWeight(int index) const = 0;
  virtual void SetBlendShapeWeight(int index, float weight) = 0;
};

// One resolved shape weight.
struct BlendShapeAccess {
  Ref<Component> component;
  int index = -1;
  float (*get)(Component*, int) = nullptr;
  void (*set)(Component*, int, float) = nullptr;

  bool valid() const { return index >= 0 && component && get && set; }
  float Get() const { return valid() ? get(component.get(), index) : 0.0f; }
  void Set(float w) const {
    if (valid()) set(component.get(), index, w);
  }
};

// Fills `out` for the shape `name` on `object`; false when this resolver does not serve it.
using BlendShapeResolver = bool (*)(GameObject* object, std::string_view name, BlendShapeAccess& out);
// Resolvers are tried newest first, then the IBlendShapeTarget interface.
void AddBlendShapeResolver(BlendShapeResolver resolver);
bool ResolveBlendShape(GameObject* object, std::string_view name, BlendShapeAccess& out);

}  // namespace engine
