#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Color = 2, Depth = 3, Nothing = 4 };

// Points of a camera's frame where command buffers run, engine numbering. A camera runs them in this order:
// depth-texture events, G-buffer and lighting events, forward opaque, skybox, forward alpha, image effects, end.
enum class CameraEvent {
  BeforeDepthTexture = 0,
  AfterDepthTexture = 1,
  BeforeDepthNormalsTexture = 2,
  AfterDepthNormalsTexture = 3,
  BeforeGBuffer = 4,
  AfterGBuffer = 5,
  BeforeLighting = 6,
  AfterLighting = 7,
  BeforeFinalPass = 8,
  AfterFinalPass = 9,
  BeforeForwardOpaque = 10,
  AfterForwardOpaque = 11,
  BeforeImageEffectsOpaque = 12,
  AfterImageEffectsOpaque = 13,
  BeforeSkybox = 14,
  AfterSkybox = 15,
  BeforeForwardAlpha = 16,
  AfterForwardAlpha = 17,
  BeforeImageEffects = 18,
  AfterImageEffects = 19,
  AfterEverything = 20
};

// A camera looks along its transform's +Z (left-handed, Y up). worldToCameraMatrix is in GL's view convention
// (camera looks down -Z) and projectionMatrix is GL-style, so clip space is GL's; row 0 of any target is its bottom.
// Screen coordinates are pixels from the bottom-left of the target; viewport coordinates are 0..1 of the rect.
class Camera : public Behaviour {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height, world units
  Rect rect{0, 0, 1, 1};          // normalised viewport
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  int cullingMask = -1;  // bit per GameObject layer
  float depth = 0;       // lower renders first

  std::shared_ptr<RenderTexture> targetTexture() const { return target_; }
  void setTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }

  // Pixel size of the target (the screen when there is no target texture) times rect.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Matrix4x4 projectionMatrix() const;
  // Keeps a custom matrix until ResetProjectionMatrix.
  void setProjectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix();
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& p) const;  // z: distance along the view axis
  Vector3 WorldToViewportPoint(const Vector3& p) const;
  Vector3 ScreenToWorldPoint(const Vector3& p) const;  // z: distance along the view axis
  Vector3 ViewportToWorldPoint(const Vector3& p) const;
  Vector3 ScreenToViewportPoint(const Vector3& p) const;
  Vector3 ViewportToScreenPoint(const Vector3& p) const;
  Ray ScreenPointToRay(const Vector3& p) const;
  Ray ViewportPointToRay(const Vector3& p) const;

  // Renders now, into the target texture or the screen.
  void Render();

  void AddCommandBuffer(CameraEvent evt, std::shared_ptr<CommandBuffer> buffer);
  void RemoveCommandBuffer(CameraEvent evt, const std::shared_ptr<CommandBuffer>& buffer);
  void RemoveCommandBuffers(CameraEvent evt);
  void RemoveAllCommandBuffers();
  std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent evt) const;
  int commandBufferCount() const { return static_cast<int>(buffers_.size()); }

  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras on active objects, by depth (ties in the order they were enabled).
  static std::vector<Camera*> allCameras();
  // The camera rendering right now (null outside a render).
  static Camera* current();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<RenderTexture> target_;
  bool customProjection_ = false;
  Matrix4x4 projection_ = Matrix4x4::identity;
  std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> buffers_;
};

}  // namespace engine
