/*
 * Finds who owns a named blend shape on an object and returns an accessor for its weight.
 * Registered resolvers get the first say, then components that implement the interface.
 */
#include "engine/anim/BlendShapeTarget.h"

#include <vector>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

std::vector<BlendShapeResolver>& Resolvers() {
  // Constructed on first use, so a resolver registered during another file's static initialisation
  // finds a live list.
  static std::vector<BlendShapeResolver> list;
  return list;
}

float GetViaInterface(Component* c, int i) {
  auto* t = dynamic_cast<IBlendShapeTarget*>(c);
  return t ? t->GetBlendShapeWeight(i) : 0.0f;
}
void SetViaInterface(Component* c, int i, float w) {
  if (auto* t = dynamic_cast<IBlendShapeTarget*>(c)) t->SetBlendShapeWeight(i, w);
}

}  // namespace

void AddBlendShapeResolver(BlendShapeResolver resolver) {
  if (resolver) Resolvers().push_back(resolver);
}

bool ResolveBlendShape(GameObject* object, std::string_view name, BlendShapeAccess& out) {
  out = BlendShapeAccess{};
  if (!object) return false;
  auto& list = Resolvers();
  for (size_t i = list.size(); i-- > 0;)
    if (list[i](object, name, out) && out.valid()) return true;
  for (size_t i = 1; i < object->componentCount(); ++i) {
    Component* c = object->componentAt(i);
    auto* t = dynamic_cast<IBlendShapeTarget*>(c);
    if (!t) continue;
    int index = t->GetBlendShapeIndex(name);
    if (index < 0) continue;
    out.component = c;
    out.index = index;
    out.get = &GetViaInterface;
    out.set = &SetViaInterface;
    return true;
  }
  // Wipes whatever a declining resolver may have written, so failure leaves an empty access.
  out = BlendShapeAccess{};
  return false;
}

}  // namespace engine
