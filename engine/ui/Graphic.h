#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Camera;
class Canvas;
class Material;
class RectTransform;
class Texture;

// Something drawn on a canvas: a colour, an optional material (default "UI/Default"), its mesh made from its
// rectangle by OnPopulateMesh, and whether pointers hit it.
class Graphic : public Behaviour {
 public:
  const Color& color() const { return color_; }
  void setColor(const Color& c);
  bool raycastTarget = true;
  // Null: the UI default material.
  std::shared_ptr<Material> material;

  // The texture drawn (white when none).
  virtual std::shared_ptr<Texture> mainTexture() const;
  // Extra textures that quads of the mesh name by index (text atlas pages).
  virtual std::shared_ptr<Texture> TextureAt(int index) const;
  RectTransform* rectTransform();
  // The nearest canvas above or at this object (null when none).
  Canvas* canvas() const;

  // A tint multiplied into the colour (controls use it for their state colours).
  const Color& tintColor() const { return tint_; }
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

  void SetVerticesDirty() { verticesDirty_ = true; }
  void SetLayoutDirty();
  void SetAllDirty() {
    SetVerticesDirty();
    SetLayoutDirty();
  }
  // True when the point (screen pixels) lies on this graphic, before masks and groups.
  virtual bool Raycast(Vector2 screenPoint, Camera* eventCamera);

  void OnEnable() override { SetAllDirty(); }
  void OnDisable() override { SetLayoutDirty(); }

  // The local-space mesh, rebuilt when dirty or when the rectangle or the canvas scale changed (UI internals).
  const VertexHelper& GetMesh(float canvasScale);
  // Counts the rebuilds of that mesh: the canvas batch is remade only when a version (or a placement) changed.
  uint64_t meshVersion() const { return meshVersion_; }

 protected:
  Graphic() = default;
  Graphic(const Graphic& o) : Behaviour(o), raycastTarget(o.raycastTarget), material(o.material), color_(o.color_) {}
  virtual void OnPopulateMesh(VertexHelper& vh);
  // Canvas scale of the mesh being built (text rasterises glyphs at it).
  float meshScale() const { return meshScale_; }

 private:
  Color color_ = Color::white;
  Color tint_ = Color::white;
  VertexHelper mesh_;
  bool verticesDirty_ = true;
  Vector2 meshSize_{-1, -1};
  Vector2 meshPivot_{-1, -1};
  float meshScale_ = 1;
  uint64_t meshVersion_ = 0;
};

}  // namespace engine
