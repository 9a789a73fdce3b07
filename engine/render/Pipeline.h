#pragma once

// Renderer internals: per-camera state, draw lists and submission.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Bounds.h"
#include "engine/render/CommandBuffer.h"

namespace engine {
class Camera;
class Material;
class Mesh;
class Renderer;
class RenderTexture;
class SkinnedMeshRenderer;
}  // namespace engine

namespace engine::detail {

struct TargetBinding {
  uint32_t fbo = 0;
  int width = 0;
  int height = 0;
  std::shared_ptr<RenderTexture> texture;  // null: the screen
  // Viewport inside the target: a camera's pixel rect for its target, else the whole target. Blits to the
  // target draw into it and blits from it read it.
  int vx = 0, vy = 0, vw = 0, vh = 0;
};

struct CameraState {
  Camera* camera = nullptr;
  Matrix4x4 view = Matrix4x4::identity;
  Matrix4x4 proj = Matrix4x4::identity;
  Matrix4x4 viewProj = Matrix4x4::identity;
  Vector3 position;
  Vector3 forward{0, 0, 1};
  int cullingMask = -1;
  uint64_t stamp = 0;  // unique per camera pass: programs re-read camera uniforms when it changes
  Vector4 planes[6];   // frustum planes (xyz normal pointing inside, w offset)
  TargetBinding target;
  int frame = 0;
  Vector4 lightDirection;  // towards the light, w 1 when there is one
  Vector4 lightColor;
  Vector4 ambient;
};

struct DrawItem {
  Mesh* mesh;
  int submesh;
  Material* material;
  Matrix4x4 model;
  SkinnedMeshRenderer* skin;  // null for plain meshes
  int queue;
  float distance;
};

struct DrawList {
  std::vector<DrawItem> items;
};

// Keeps cameras of one frame apart and frames apart.
uint64_t NextStamp();
CameraState MakeCameraState(const Matrix4x4& view, const Matrix4x4& proj, const Vector3& position, int frame);
bool InFrustum(const CameraState& cam, const Bounds& worldBounds);
// Binds the target with its viewport.
void BindTarget(const TargetBinding& t);
TargetBinding ScreenTarget();
TargetBinding TextureTarget(const std::shared_ptr<RenderTexture>& rt);
// Draws one item; false when it was skipped (invalid mesh, unsupported shader).
bool SubmitDraw(const DrawItem& item, const CameraState& cam, bool invertCulling);
void SortAndSubmit(DrawList& list, const CameraState& cam, bool invertCulling, int minQueue, int maxQueue);

// Command buffer execution inside a camera pass (or outside, with cam null).
struct CommandContext {
  const CameraState* cam = nullptr;
  TargetBinding cameraTarget;
  TargetBinding current;
  bool invertCulling = false;
  std::vector<std::pair<int, std::shared_ptr<RenderTexture>>> temporaries;
};
void Execute(const CommandBuffer& buffer, CommandContext& ctx);
void ReleaseTemporaries(CommandContext& ctx);

// A quad over dest's viewport through material (null: plain copy of source).
void BlitTo(const std::shared_ptr<Texture>& source, const TargetBinding& dest, Material* material);

// Draws queued by Graphics::DrawMesh / DrawLine for the frame.
void CollectQueued(DrawList& list, const CameraState& cam, int layerMask);

}  // namespace engine::detail
