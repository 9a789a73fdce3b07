#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"

// Gives an eye camera its own part of the screen. The camera draws into a texture of that part's pixel size
// (so its background, scene and lens pass work on the eye's picture alone and never touch the other eye's
// half), and once every camera has drawn, the texture is copied into the part. Sits beside the camera.
class HMDEyeViewport : public engine::Behaviour {
 public:
  HMDEyeViewport() = default;
  HMDEyeViewport(const HMDEyeViewport& o) : engine::Behaviour(o), viewport(o.viewport) {}

  // Normalised screen rectangle, origin bottom left: (0, 0, 0.5, 1) for the left eye, (0.5, 0, 0.5, 1) the right.
  engine::Rect viewport{0, 0, 0.5f, 1};

  const std::shared_ptr<engine::RenderTexture>& eyeTexture() const { return texture_; }
  // Makes or resizes the eye's texture for the current screen and gives it to the camera.
  void Refresh();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void Present();
  engine::Ref<engine::Camera> camera_;
  std::shared_ptr<engine::RenderTexture> texture_;
  std::shared_ptr<engine::Material> copy_;
  std::shared_ptr<engine::Mesh> quad_;
  engine::LoopHookId hook_ = 0;
};
