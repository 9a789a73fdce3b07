/*
 * Draws an avatar to an RGBA image in software by rasterising its triangles one at a time.
 * RenderPreview paints a backdrop, picks a framing for the view, then offsets each primitive's
 * vertices by the named morph target, projects them and fills the pixels whose centres they cover.
 * One depth buffer serves all the meshes, so nearer surfaces win whatever order the meshes come
 * in. Bones and joint weights are not read, so the mesh shows in its rest pose.
 */
#include "tools/avatar-gen/Preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/avatar-gen/Textures.h"

namespace avatargen {

Image RenderPreview(const Avatar& avatar, int width, int height, PreviewView view, const std::string& expression) {
  Image out;
  out.name = "preview";
  out.width = width;
  out.height = height;
  // Filling with 255 also sets alpha to opaque; the backdrop and the triangles write only the
  // three colour bytes.
  out.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  std::vector<float> depth(static_cast<size_t>(width) * height, std::numeric_limits<float>::infinity());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
      const float t = static_cast<float>(y) / height;
      p[0] = static_cast<uint8_t>(200 + 30 * t), p[1] = static_cast<uint8_t>(222 + 20 * t), p[2] = 245;
    }
  // Framing is in metres and span is the visible height: the full view covers y from -0.05 to
  // 1.65, the face view 1.27 to 1.55.
  glm::vec2 centre(0.0f, 0.80f);
  float span = 1.70f;
  if (view == PreviewView::Bust) centre = {0.0f, 1.30f}, span = 0.62f;
  if (view == PreviewView::Face) centre = {0.0f, 1.41f}, span = 0.28f;
  const float spanW = span * width / height;
  // The viewer's right is -X.
  auto toScreen = [&](glm::vec3 p) {
    // Row 0 is the top of the image, so y is measured down from the upper edge of the frame.
    return glm::vec3((-p.x - (centre.x - spanW * 0.5f)) / spanW * width, (centre.y + span * 0.5f - p.y) / span * height,
                     p.z);
  };
  const glm::vec3 light = glm::normalize(glm::vec3(0.35f, 0.6f, -0.75f));
  for (size_t m = 0; m < avatar.meshes.size(); ++m) {
    const MeshPart& mesh = avatar.meshes[m];
    // A mesh that does not list the expression keeps -1 and is drawn undeformed.
    int target = -1;
    for (size_t t = 0; t < mesh.targetNames.size(); ++t)
      if (mesh.targetNames[t] == expression) target = static_cast<int>(t);
    for (const Primitive& prim : mesh.primitives) {
      const MaterialDef& mat = avatar.materials[prim.material];
      const Image* tex = mat.image >= 0 ? &avatar.images[mat.image] : nullptr;
      std::vector<glm::vec3> pos(prim.vertices.size());
      for (size_t i = 0; i < pos.size(); ++i) {
        pos[i] = prim.vertices[i].position;
        // Once a target matches, morphs must have an entry at that index in each primitive, though
        // the entry may be empty.
        if (target >= 0 && !prim.morphs[target].empty()) pos[i] += prim.morphs[target][i];
      }
      for (size_t i = 0; i + 2 < prim.indices.size(); i += 3) {
        const uint32_t ia = prim.indices[i], ib = prim.indices[i + 1], ic = prim.indices[i + 2];
        const glm::vec3 wn = glm::cross(pos[ib] - pos[ia], pos[ic] - pos[ia]);
        const bool facing = wn.z < 0.0f;
        if (!facing && !mat.doubleSided) continue;
        const glm::vec3 a = toScreen(pos[ia]), b = toScreen(pos[ib]), c = toScreen(pos[ic]);
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Triangles seen edge-on cover no pixels, and their area is a divisor below.
        if (std::abs(area) < 1e-9f) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Dividing by the signed area makes the weights positive inside the triangle for
            // either winding, so back faces of double-sided materials pass the same test.
            const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const float z = w0 * a.z + w1 * b.z + w2 * c.z;
            float& dz = depth[static_cast<size_t>(y) * width + x];
            // The viewer is at -Z, so the smaller z is nearer.
            if (z >= dz) continue;
            dz = z;
            glm::vec3 n = glm::normalize(w0 * prim.vertices[ia].normal + w1 * prim.vertices[ib].normal +
                                         w2 * prim.vertices[ic].normal);
            if (!facing) n = -n;
            const glm::vec2 uv = w0 * prim.vertices[ia].uv + w1 * prim.vertices[ib].uv + w2 * prim.vertices[ic].uv;
            glm::vec4 col = mat.color * (tex ? Sample(*tex, uv) : glm::vec4(1));
            // A narrow ramp gives the toon edge: a dot product of -0.1 or less is full shade, 0 is
            // halfway, 0.1 or more is fully lit.
            const float lit = std::clamp((glm::dot(n, light) + 0.1f) / 0.2f, 0.0f, 1.0f);
            const glm::vec3 rgb = glm::vec3(col) * glm::mix(glm::vec3(mat.shade), glm::vec3(1.0f), lit);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(rgb[k] * 255.0f + 0.5f, 0.0f, 255.0f));
          }
      }
    }
  }
  return out;
}

}  // namespace avatargen
