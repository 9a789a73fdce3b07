/*
 * Keeps the list of enabled cameras, converts points between world, viewport and pixel space, and
 * draws a camera's frame. The conversions build on pixelRect, worldToCameraMatrix and
 * projectionMatrix, which are worked out afresh on each call, so a changed field takes effect at
 * once. Render binds the target, clears it, gathers the draw items, then runs the command buffers
 * in event order around two submissions split by render queue. The camera list holds plain
 * pointers, which OnDisable and OnDestroy take out again.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/GLInternal.h"
#include "engine/render/Graphics.h"
#include "engine/render/Pipeline.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

struct CameraRegistry {
  std::vector<Camera*> cameras;
  // Set only while Render runs, and put back to its earlier value at the end.
  Camera* current = nullptr;
};

CameraRegistry& Cameras() {
  // Never deleted, so a camera destroyed during program exit can still unregister.
  static CameraRegistry* r = new CameraRegistry();
  return *r;
}

// Does nothing for a camera that is not listed, so OnDisable followed by OnDestroy is fine.
void Unregister(Camera* c) { std::erase(Cameras().cameras, c); }

}  // namespace

void Camera::OnEnable() {
  Graphics::Install();
  auto& list = Cameras().cameras;
  // A repeated OnEnable does not list the camera twice. One that was disabled goes back in at the
  // end, which changes its place in main() and among equal depths.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void Camera::OnDisable() { Unregister(this); }
void Camera::OnDestroy() { Unregister(this); }

// Goes by the order of enabling; depth plays no part.
Camera* Camera::main() {
  for (Camera* c : Cameras().cameras)
    if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Cameras().cameras)
    if (c->isActiveAndEnabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* Camera::current() { return Cameras().current; }

Rect Camera::pixelRect() const {
  float w = static_cast<float>(target_ ? target_->width() : RenderDevice::screenWidth());
  float h = static_cast<float>(target_ ? target_->height() : RenderDevice::screenHeight());
  // Clamps the edges, not the size: x = -0.25 with width 1 on an 800-pixel target runs from 0 to
  // 600, not 0 to 800.
  float x0 = std::clamp(rect.x, 0.0f, 1.0f) * w, y0 = std::clamp(rect.y, 0.0f, 1.0f) * h;
  float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f) * w, y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f) * h;
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {
// Rounded edges rather than rounded sizes, so that cameras sharing a target tile it without gap or overlap.
void PixelSpan(float from, float size, int& start, int& length) {
  // Two halves of a 101-pixel target: 0 to 50.5 gives start 0 and length 51, 50.5 to 101 gives
  // start 51 and length 50, together 101.
  start = static_cast<int>(std::lround(from));
  length = std::max(0, static_cast<int>(std::lround(from + size)) - start);
}
}  // namespace

// Rounds through PixelSpan as Render does, so the result matches the width of the viewport drawn
// to.
int Camera::pixelWidth() const {
  Rect r = pixelRect();
  int x, w;
  PixelSpan(r.x, r.width, x, w);
  return w;
}
int Camera::pixelHeight() const {
  Rect r = pixelRect();
  int y, h;
  PixelSpan(r.y, r.height, y, h);
  return h;
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  // While a custom matrix is set, the field of view, clip planes and aspect have no effect on it.
  if (customProjection_) return projection_;
  Matrix4x4 p = Matrix4x4::zero;
  float n = nearClipPlane, f = farClipPlane, a = aspect();
  if (orthographic) {
    float size = orthographicSize != 0 ? orthographicSize : 1e-5f;
    // Size 5 with aspect 2 shows 10 units to each side of the centre, so x = 10 lands on clip 1.
    p.m00 = 1.0f / (size * a);
    p.m11 = 1.0f / size;
    p.m22 = -2.0f / (f - n);
    p.m23 = -(f + n) / (f - n);
    p.m33 = 1;
  } else {
    float t = 1.0f / std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    p.m00 = t / a;
    p.m11 = t;
    // Maps the near plane to -1 and the far plane to 1 after the divide by w. With n = 1 and f = 3
    // the terms are -2 and -3: view z -1 gives -1 / 1, view z -3 gives 3 / 3. The clip planes must
    // differ.
    p.m22 = -(f + n) / (f - n);
    p.m23 = -2.0f * f * n / (f - n);
    p.m32 = -1;
  }
  return p;
}

void Camera::setProjectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  customProjection_ = true;
}

void Camera::ResetProjectionMatrix() { customProjection_ = false; }

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  Matrix4x4 flip = Matrix4x4::Scale({1, 1, -1});
  // The scale is left out, so a scaled object does not distort its camera's view. The flip comes
  // after the inverse: a point 5 units ahead has local z 5 and view z -5.
  return flip * Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one).inverse();
}

Matrix4x4 Camera::cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  Matrix4x4 view = worldToCameraMatrix();
  Vector4 v = view * Vector4(p.x, p.y, p.z, 1);
  Vector4 c = projectionMatrix() * v;
  float w = c.w != 0 ? c.w : 1e-7f;
  // View z is negative in front of the camera, so the sign is turned to give a distance. A
  // negative result means the point lies behind, where a perspective projection also mirrors x and
  // y.
  return {(c.x / w + 1) * 0.5f, (c.y / w + 1) * 0.5f, -v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

Vector3 Camera::ViewportToScreenPoint(const Vector3& p) const {
  Rect r = pixelRect();
  return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& p) const {
  Rect r = pixelRect();
  return {r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0, p.z};
}

namespace {
// Points on the near and far planes under a viewport position.
void Unproject(const Camera& cam, float vx, float vy, Vector3& nearP, Vector3& farP) {
  // Undoes projection and view in one step; clip z -1 is the near plane and 1 the far plane.
  Matrix4x4 inv = (cam.projectionMatrix() * cam.worldToCameraMatrix()).inverse();
  float nx = vx * 2 - 1, ny = vy * 2 - 1;
  Vector4 a = inv * Vector4(nx, ny, -1, 1);
  Vector4 b = inv * Vector4(nx, ny, 1, 1);
  nearP = Vector3(a.x, a.y, a.z) / (a.w != 0 ? a.w : 1e-7f);
  farP = Vector3(b.x, b.y, b.z) / (b.w != 0 ? b.w : 1e-7f);
}
}  // namespace

Vector3 Camera::ViewportToWorldPoint(const Vector3& p) const {
  Vector3 np, fp;
  Unproject(*this, p.x, p.y, np, fp);
  Vector3 pos = transform()->position(), fwd = transform()->forward();
  float dn = Vector3::Dot(np - pos, fwd), df = Vector3::Dot(fp - pos, fwd);
  // Places the point by its distance along the view axis: with the planes at 1 and 3, a z of 2
  // gives t = 0.5. It is not clamped, so a z outside the planes extends the line.
  float t = df != dn ? (p.z - dn) / (df - dn) : 0;
  return np + (fp - np) * t;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(const Vector3& p) const {
  Vector3 np, fp;
  Unproject(*this, p.x, p.y, np, fp);
  // The ray starts on the near plane rather than at the camera's position, and p.z is ignored.
  return Ray(np, fp - np);
}

Ray Camera::ScreenPointToRay(const Vector3& p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

void Camera::AddCommandBuffer(CameraEvent evt, std::shared_ptr<CommandBuffer> buffer) {
  // Null is dropped here, which lets Render dereference each entry unchecked. A buffer added twice
  // to an event runs twice, and RemoveCommandBuffer takes out both.
  if (buffer) buffers_.emplace_back(evt, std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent evt, const std::shared_ptr<CommandBuffer>& buffer) {
  std::erase_if(buffers_, [&](const auto& e) { return e.first == evt && e.second == buffer; });
}

void Camera::RemoveCommandBuffers(CameraEvent evt) {
  std::erase_if(buffers_, [&](const auto& e) { return e.first == evt; });
}

void Camera::RemoveAllCommandBuffers() { buffers_.clear(); }

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent evt) const {
  std::vector<std::shared_ptr<CommandBuffer>> out;
  for (const auto& e : buffers_)
    if (e.first == evt) out.push_back(e.second);
  return out;
}

void Camera::Render() {
  if (!RenderDevice::EnsureContext()) return;
  detail::TargetBinding target = target_ ? detail::TextureTarget(target_) : detail::ScreenTarget();
  if (target.width == 0 || target.fbo == 0) return;
  Rect pr = pixelRect();
  PixelSpan(pr.x, pr.width, target.vx, target.vw);
  PixelSpan(pr.y, pr.height, target.vy, target.vh);
  // A rect that lies wholly outside the target leaves nothing to draw.
  if (target.vw <= 0 || target.vh <= 0) return;

  detail::CameraState cam =
      detail::MakeCameraState(worldToCameraMatrix(), projectionMatrix(), transform()->position(), Time::frameCount());
  cam.camera = this;
  cam.cullingMask = cullingMask;
  cam.target = target;

  // Kept so that a render started from within another, for example by a plug-in callback, hands
  // current back to the outer camera.
  Camera* previous = Cameras().current;
  Cameras().current = this;
  gl::Cache().Invalidate();
  detail::BindTarget(target);

  if (clearFlags != CameraClearFlags::Nothing) {
    // glClear ignores the viewport; without the scissor, a camera covering part of a target would
    // wipe the rest of it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(target.vx, target.vy, target.vw, target.vh);
    GLbitfield bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // glClear obeys the write masks, so a depth mask left off by an earlier draw would leave the
    // old depth in place.
    glDepthMask(GL_TRUE);
    if (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor) {
      // No sky program: the sky is the background colour.
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    glClearDepthf(1.0f);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    // The masks were set directly in GL, so the cached state no longer matches and has to be
    // applied again.
    gl::Cache().stateValid = false;
  }

  detail::DrawList list;
  list.items.reserve(ActiveRenderers().size() + 16);
  for (Renderer* r : ActiveRenderers()) {
    int layer = r->gameObject()->layer();
    // Layer 5 is tested against bit 32; the & 31 keeps the shift within the width of the mask.
    if (!(cullingMask & (1 << (layer & 31)))) continue;
    r->CollectDraws(list, cam);
  }
  detail::CollectQueued(list, cam, cullingMask);

  // One context serves all events of this render, so culling inverted by one buffer carries over
  // to later ones and to the submissions.
  detail::CommandContext ctx;
  ctx.cam = &cam;
  ctx.cameraTarget = target;
  ctx.current = target;
  auto runEvent = [&](int e) {
    bool ran = false;
    // Over a snapshot: a callback may add or remove buffers.
    auto snapshot = buffers_;
    for (const auto& [evt, cb] : snapshot) {
      if (static_cast<int>(evt) != e) continue;
      detail::Execute(*cb, ctx);
      ran = true;
    }
    if (ran) {
      ctx.current = target;
      // A buffer may leave another target bound; the next draws must go to the camera's own.
      detail::BindTarget(target);
    }
  };
  // The bounds follow the numbers of CameraEvent: 10 is BeforeForwardOpaque, 16 BeforeForwardAlpha
  // and 20 AfterEverything. Renumbering the enum means changing these loops.
  for (int e = 0; e <= 10; ++e) runEvent(e);
  // Queue 2500 still belongs to this submission and 2501 to the second, so each item is drawn in
  // exactly one of them.
  detail::SortAndSubmit(list, cam, ctx.invertCulling, INT_MIN, 2500);
  for (int e = 11; e <= 16; ++e) runEvent(e);
  detail::SortAndSubmit(list, cam, ctx.invertCulling, 2501, INT_MAX);
  for (int e = 17; e <= 20; ++e) runEvent(e);
  // Has to follow the last event, since a buffer there may still read a temporary made earlier.
  detail::ReleaseTemporaries(ctx);
  gl::CheckErrors("Camera::Render");
  Cameras().current = previous;
}

}  // namespace engine
