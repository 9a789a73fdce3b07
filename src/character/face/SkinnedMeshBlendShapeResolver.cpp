/*
 * Registers a resolver that turns a blend-shape name into a renderer, an index and a pair of
 * accessors, through which the weight can then be read and written without another name lookup.
 */
#include "src/character/face/SkinnedMeshBlendShapeResolver.h"

#include "engine/anim/BlendShapeTarget.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace quillora {

namespace {

float GetWeight(engine::Component* c, int i) {
  auto* r = dynamic_cast<engine::SkinnedMeshRenderer*>(c);
  return r ? r->GetBlendShapeWeight(i) : 0.0f;
}
void SetWeight(engine::Component* c, int i, float w) {
  if (auto* r = dynamic_cast<engine::SkinnedMeshRenderer*>(c)) r->SetBlendShapeWeight(i, w);
}

// The first renderer on the object whose mesh has the shape wins; `out` is left untouched when
// false is returned.
bool Resolve(engine::GameObject* object, std::string_view name, engine::BlendShapeAccess& out) {
  for (auto* r : object->GetComponents<engine::SkinnedMeshRenderer>()) {
    if (!r->sharedMesh()) continue;
    const int index = r->sharedMesh()->GetBlendShapeIndex(name);
    if (index < 0) continue;
    out.component = r;
    out.index = index;
    out.get = &GetWeight;
    out.set = &SetWeight;
    return true;
  }
  return false;
}

}  // namespace

void EnsureSkinnedMeshBlendShapeResolver() {
  // Set before registering and kept for the life of the process, so later calls add no second
  // resolver.
  static bool added = false;
  if (added) return;
  added = true;
  engine::AddBlendShapeResolver(&Resolve);
}

}  // namespace quillora
