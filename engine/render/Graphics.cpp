/*
 * Carries out draws at once or holds them for the cameras of the current frame. Blit,
 * ExecuteCommandBuffer and DrawMeshNow go straight to GL and return early when no context can be
 * had; DrawMesh, DrawLine and DrawLines only add to a queue. RenderFrame, run by the loop hook
 * that Install adds, renders the cameras and then empties that queue, so a draw queued after it
 * waits for the next run. The immediate calls share the active RenderTexture, and Blit changes it.
 */
#include "engine/render/Graphics.h"

#include "engine/core/FrameProfile.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GLInternal.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Pipeline.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

// The queue lives outside this source: these declarations must match its definitions exactly, or
// the link fails.
void Graphics_QueueDraw(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera, int submesh);
void Graphics_QueueLine(const Vector3& a, const Vector3& b, const Color& c);
void Graphics_ClearQueue();
namespace detail {
void SetLastRenderFrame(int f);
}

namespace {
// Looked up anew by each caller, since a Blit in between may have changed the active target; none
// active means the screen.
detail::TargetBinding ActiveBinding() {
  auto rt = RenderTexture::active();
  return rt ? detail::TextureTarget(rt) : detail::ScreenTarget();
}
}  // namespace

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& dest,
                    const std::shared_ptr<Material>& material, int) {
  if (!RenderDevice::EnsureContext()) return;
  if (!source) return;
  detail::TargetBinding target = dest ? detail::TextureTarget(dest) : detail::ScreenTarget();
  // Leaving here, as with a null source, keeps the previous active target.
  if (target.width == 0) return;
  std::shared_ptr<Texture> src = source;
  std::shared_ptr<RenderTexture> scratch;
  if (dest && source == std::static_pointer_cast<Texture>(dest)) {
    // Reading and writing one texture is undefined in GL: go through a copy.
    scratch = RenderTexture::GetTemporary(dest->width(), dest->height(), 0, dest->format());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, dest->Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->Framebuffer());
    glBlitFramebuffer(0, 0, dest->width(), dest->height(), 0, 0, dest->width(), dest->height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    src = scratch;
  }
  // Makes the cache forget its program, vertex array and textures, so the draw below sets them
  // again instead of relying on old bindings.
  gl::Cache().Invalidate();
  detail::BlitTo(src, target, material.get());
  // Only after the draw has sampled it: a released temporary may be handed out again.
  if (scratch) RenderTexture::ReleaseTemporary(scratch);
  RenderTexture::setActive(dest);
  gl::CheckErrors("Graphics::Blit");
}

void Graphics::ExecuteCommandBuffer(CommandBuffer& buffer) {
  if (!RenderDevice::EnsureContext()) return;
  gl::Cache().Invalidate();
  detail::CommandContext ctx;
  // The active target stands in for the camera's, and drawing starts there until the buffer picks
  // another.
  ctx.cameraTarget = ActiveBinding();
  ctx.current = ctx.cameraTarget;
  detail::BindTarget(ctx.current);
  detail::Execute(buffer, ctx);
  detail::ReleaseTemporaries(ctx);
}

void Graphics::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera, int submeshIndex) {
  Graphics_QueueDraw(mesh, matrix, material, layer, camera, submeshIndex);
}

void Graphics::DrawMeshNow(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                           const std::shared_ptr<Material>& material, int submeshIndex) {
  if (!mesh || !material || !RenderDevice::EnsureContext()) return;
  detail::TargetBinding t = ActiveBinding();
  Camera* cam = Camera::current();
  detail::CameraState state =
      cam ? detail::MakeCameraState(cam->worldToCameraMatrix(), cam->projectionMatrix(), cam->transform()->position(),
                                    Time::frameCount())
          : detail::MakeCameraState(Matrix4x4::identity, Matrix4x4::identity, {}, Time::frameCount());
  // Under a current camera the framebuffer already bound is kept; only a draw without one binds
  // the active target itself.
  if (!cam) detail::BindTarget(t);
  // The item holds raw pointers, which the caller's shared_ptrs keep alive until SubmitDraw
  // returns.
  detail::DrawItem item{mesh.get(), submeshIndex, material.get(), matrix, nullptr, 0, 0};
  detail::SubmitDraw(item, state, false);
}

void Graphics::DrawLine(const Vector3& from, const Vector3& to, const Color& color) {
  Graphics_QueueLine(from, to, color);
}

void Graphics::DrawLines(std::span<const Vector3> points, const Color& color, bool strip) {
  if (strip) {
    // Neighbours share a point: 4 points give 3 segments. Starting at 1 makes an empty or
    // one-point span draw nothing, with no size() - 1 to wrap around.
    for (size_t i = 1; i < points.size(); ++i) Graphics_QueueLine(points[i - 1], points[i], color);
  } else {
    // Separate pairs: 5 points give segments 0-1 and 2-3, and the odd last point is dropped.
    for (size_t i = 1; i < points.size(); i += 2) Graphics_QueueLine(points[i - 1], points[i], color);
  }
}

void Graphics::RenderFrame() {
  static const int kSection = FrameProfile::Section("scene render");
  FrameProfile::Scope profile(kSection);
  int frame = Time::frameCount();
  // Skinned meshes flagged to update offscreen are prepared before any camera renders, whether or
  // not one will see them.
  for (Renderer* r : ActiveRenderers()) {
    if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(r); s && s->updateWhenOffscreen && RenderDevice::HasContext())
      s->PrepareFrame(detail::NextStamp());
  }
  for (Camera* c : Camera::allCameras()) {
    if (c->isActiveAndEnabled()) c->Render();
  }
  // Must follow the whole camera loop, as each camera may draw the same queued items.
  Graphics_ClearQueue();
  RenderTexture::CollectTemporaries();
  detail::SetLastRenderFrame(frame);
  // A profiled frame charges the GPU's work to the pass that issued it, not to the next read-back.
  if (FrameProfile::enabled() && RenderDevice::HasContext()) RenderDevice::Finish();
}

void Graphics::Install() {
  static bool installed = false;
  // A second hook would run RenderFrame twice per loop, the second time with the queue already
  // emptied.
  if (installed) return;
  installed = true;
  AddLoopHook(LoopHook::Render, 0, [] { Graphics::RenderFrame(); });
}

}  // namespace engine
