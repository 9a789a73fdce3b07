#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct UIVertex {
  Vector3 position;
  Color color = Color::white;
  Vector2 uv0;
};

// Geometry of one graphic as quads (bottom-left, top-left, top-right, bottom-right), in the graphic's local
// space. Quads keep the UI batcher simple and let masks clip them exactly.
class VertexHelper {
 public:
  void Clear() {
    verts_.clear();
    quadTextures_.clear();
  }
  int quadCount() const { return static_cast<int>(verts_.size() / 4); }
  int currentVertCount() const { return static_cast<int>(verts_.size()); }
  void AddUIVertexQuad(const UIVertex quad[4]) { verts_.insert(verts_.end(), quad, quad + 4); }
  // An axis-aligned quad from a rectangle and its texture coordinates.
  // textureIndex ≥ 0 draws the quad with the graphic's TextureAt(index) instead of its main texture.
  void AddRect(float xMin, float yMin, float xMax, float yMax, float uMin, float vMin, float uMax, float vMax,
               const Color& color, int textureIndex = -1);
  // The texture index of a quad (−1: the main texture).
  int QuadTexture(int quad) const { return quad < static_cast<int>(quadTextures_.size()) ? quadTextures_[quad] : -1; }
  const std::vector<UIVertex>& vertices() const { return verts_; }
  std::vector<UIVertex>& vertices() { return verts_; }

 private:
  std::vector<UIVertex> verts_;
  std::vector<int> quadTextures_;  // empty while every quad uses the main texture
};

inline void VertexHelper::AddRect(float xMin, float yMin, float xMax, float yMax, float uMin, float vMin, float uMax,
                                  float vMax, const Color& color, int textureIndex) {
  if (textureIndex >= 0 || !quadTextures_.empty()) {
    quadTextures_.resize(verts_.size() / 4, -1);
    quadTextures_.push_back(textureIndex);
  }
  verts_.push_back({{xMin, yMin, 0}, color, {uMin, vMin}});
  verts_.push_back({{xMin, yMax, 0}, color, {uMin, vMax}});
  verts_.push_back({{xMax, yMax, 0}, color, {uMax, vMax}});
  verts_.push_back({{xMax, yMin, 0}, color, {uMax, vMin}});
}

}  // namespace engine
