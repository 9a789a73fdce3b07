#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;
class CommandBuffer;
class Material;
class Mesh;
class RenderTexture;
class Texture;

class Graphics {
 public:
  // Copies source into dest (null: the screen) with a full-target quad: through the material, whose _MainTex is
  // the source, or a plain copy when there is none. dest becomes the active render target, as engines do.
  static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest,
                   const std::shared_ptr<Material>& material = nullptr, int pass = -1);
  // Runs a command buffer now, outside any camera (CameraTarget is the active target).
  static void ExecuteCommandBuffer(CommandBuffer& buffer);
  // Queued for this frame: every camera that sees `layer` draws it (or only `camera`).
  static void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                       const std::shared_ptr<Material>& material, int layer = 0, Camera* camera = nullptr,
                       int submeshIndex = 0);
  // Draws at once into the active target with the current camera's matrices (identity outside a render).
  static void DrawMeshNow(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                          const std::shared_ptr<Material>& material, int submeshIndex = 0);
  // Debug lines for this frame, drawn by every camera over the scene (vertex colour, alpha blended).
  static void DrawLine(const Vector3& from, const Vector3& to, const Color& color);
  static void DrawLines(std::span<const Vector3> points, const Color& color, bool strip = false);

  // Renders every enabled camera by depth, then drops this frame's queued draws. The player loop's render hook
  // runs it; Install registers that hook (idempotent, done by the first enabled camera as well).
  static void RenderFrame();
  static void Install();
};

}  // namespace engine
