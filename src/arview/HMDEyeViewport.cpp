/*
 * Renders an eye camera into its own texture and later draws that texture onto the camera's part
 * of the screen. OnEnable and LateUpdate call Refresh, which keeps the texture matched to the
 * screen size and attached to the camera. A render hook added in OnEnable calls Present, which
 * draws the texture as a quad. OnDisable removes the hook and detaches the texture.
 */
#include "src/arview/HMDEyeViewport.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Shader.h"

namespace {
// After the cameras (the renderer draws them at order 0 of the render point).
constexpr int kPresentOrder = 100;
}  // namespace

void HMDEyeViewport::OnEnable() {
  camera_ = GetComponent<engine::Camera>();
  Refresh();
  if (!hook_) {
    // The hook captures a Ref instead of a bare this, so the null check can skip a component that
    // is gone.
    engine::Ref<HMDEyeViewport> self(this);
    hook_ = engine::AddLoopHook(engine::LoopHook::Render, kPresentOrder, [self] {
      if (HMDEyeViewport* v = self.get()) v->Present();
    });
  }
}

void HMDEyeViewport::OnDisable() {
  if (hook_) engine::RemoveLoopHook(hook_);
  hook_ = 0;
  // Only the texture assigned by Refresh is taken off; a target set by other code stays.
  if (engine::Camera* cam = camera_.get(); cam && texture_ && cam->targetTexture() == texture_)
    cam->setTargetTexture(nullptr);
}

void HMDEyeViewport::LateUpdate() { Refresh(); }

void HMDEyeViewport::Refresh() {
  engine::Camera* cam = camera_.get();
  if (!cam || !engine::RenderDevice::HasContext()) return;
  const int sw = engine::RenderDevice::screenWidth(), sh = engine::RenderDevice::screenHeight();
  const float x0 = std::clamp(viewport.x, 0.0f, 1.0f), x1 = std::clamp(viewport.x + viewport.width, 0.0f, 1.0f);
  const float y0 = std::clamp(viewport.y, 0.0f, 1.0f), y1 = std::clamp(viewport.y + viewport.height, 0.0f, 1.0f);
  // The viewport (0.5, 0, 0.5, 1) on a 2000 x 1000 screen gives a 1000 x 1000 texture.
  const int w = static_cast<int>(std::lround((x1 - x0) * sw)), h = static_cast<int>(std::lround((y1 - y0) * sh));
  if (w <= 0 || h <= 0) return;
  if (!texture_ || texture_->width() != w || texture_->height() != h) {
    texture_ = engine::RenderTexture::Create(w, h, 24);
    texture_->name = gameObject()->name() + " eye";
  }
  if (cam->targetTexture() != texture_) cam->setTargetTexture(texture_);
}

void HMDEyeViewport::Present() {
  engine::Camera* cam = camera_.get();
  if (!texture_ || !cam || !cam->isActiveAndEnabled() || !engine::RenderDevice::HasContext()) return;
  if (!copy_) copy_ = engine::Material::Create(engine::Shader::Find("Hidden/Blit"));
  if (!quad_) {
    quad_ = engine::Mesh::Create("HMD eye quad");
    quad_->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    quad_->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    quad_->SetTriangles({0, 1, 2, 0, 2, 3});
  }
  copy_->SetTexture("_MainTex", texture_);
  // Outside a camera the draw has no view or projection: this matrix takes the unit quad to the part in clip space.
  engine::Matrix4x4 m = engine::Matrix4x4::identity;
  // For the right eye (0.5, 0, 0.5, 1), m00 = 1 and m03 = 0 put x in 0..1, the right half of clip
  // space, while m11 = 2 and m13 = -1 spread y over -1..1.
  m.m00 = 2 * viewport.width;
  m.m03 = 2 * viewport.x - 1;
  m.m11 = 2 * viewport.height;
  m.m13 = 2 * viewport.y - 1;
  engine::RenderTexture::setActive(nullptr);
  engine::Graphics::DrawMeshNow(quad_, m, copy_);
}
