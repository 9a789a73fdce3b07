/*
 * Gives a UI element its colour, tint, texture and cached mesh. Changes mark the mesh stale, and
 * GetMesh refills it through OnPopulateMesh only when needed, giving each rebuild a new version
 * number.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIComponents.h"

namespace engine {

void Graphic::setColor(const Color& c) {
  // The separate alpha test makes an alpha-only change count, whatever Color's == compares.
  if (color_ == c && color_.a == c.a) return;
  color_ = c;
  SetVerticesDirty();
}

std::shared_ptr<Texture> Graphic::mainTexture() const { return Texture2D::whiteTexture(); }

std::shared_ptr<Texture> Graphic::TextureAt(int) const { return mainTexture(); }

RectTransform* Graphic::rectTransform() { return RectTransform::Ensure(gameObject()); }

// Finds the nearest enabled canvas from this object up, passing over disabled ones; null when
// there is none.
Canvas* Graphic::canvas() const {
  detail::UIComponents scratch;
  for (Transform* t = transform(); t; t = t->parent())
    for (Canvas* c : detail::ComponentsOf(t->gameObject(), scratch).canvases)
      if (c->enabled()) return c;
  return nullptr;
}

// Takes effect at once and leaves the mesh alone, as the tint is kept apart from color_. Without
// useAlpha the current tint alpha stays.
void Graphic::CrossFadeColor(const Color& target, float, bool, bool useAlpha) {
  tint_ = useAlpha ? target : Color(target.r, target.g, target.b, tint_.a);
}

void Graphic::CrossFadeAlpha(float alpha, float, bool) { tint_.a = alpha; }

void Graphic::SetLayoutDirty() {
  if (gameObject() && isAwake()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

bool Graphic::Raycast(Vector2 screenPoint, Camera* eventCamera) {
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, eventCamera);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  Rect r = rectTransform()->rect();
  vh.AddRect(r.xMin(), r.yMin(), r.xMax(), r.yMax(), 0, 0, 1, 1, color_);
}

const VertexHelper& Graphic::GetMesh(float canvasScale) {
  RectTransform* rt = rectTransform();
  Vector2 size = rt->rect().size();
  Vector2 pivot = rt->pivot();
  // Size, pivot and scale are compared here, so a change in them rebuilds the mesh even if nothing
  // marked it dirty. Position is not compared, so moving alone causes no rebuild.
  if (verticesDirty_ || !size.Equals(meshSize_) || !pivot.Equals(meshPivot_) || canvasScale != meshScale_) {
    meshSize_ = size;
    meshPivot_ = pivot;
    meshScale_ = canvasScale;
    // Cleared before OnPopulateMesh, so a mark set while the mesh is being filled lasts until the
    // next call.
    verticesDirty_ = false;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    // Unique across graphics: a graphic made where a destroyed one lived never matches the old one's batch.
    static uint64_t versions = 0;
    meshVersion_ = ++versions;
  }
  return mesh_;
}

}  // namespace engine
