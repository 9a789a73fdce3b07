#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"

namespace quillora {

// One eye of the head-mounted view, on the eye camera's object. The eye's horizontal position is the object's
// local x (negative: left eye). After the scene is drawn, the camera's picture goes through this eye's
// lens-distortion material, whose "_Transform" places it at its physical size for the eye-screen distance.
class HMDCameraShader : public engine::Behaviour {
 public:
  static constexpr float InchToMeter = 0.0254f;
  // The material property id of "_Transform".
  static const int ShaderPropTransform;

  HMDCameraShader() = default;
  // A clone builds its own pass on its own camera.
  HMDCameraShader(const HMDCameraShader& o)
      : engine::Behaviour(o),
        eyeScreenDistance(o.eyeScreenDistance),
        material(o.material),
        _autoUpdate(o._autoUpdate),
        verticalPosition(o.verticalPosition) {}

  float eyeScreenDistance = 0.06f;  // metres
  std::shared_ptr<engine::Material> material;
  bool _autoUpdate = true;
  float verticalPosition = 0.0f;  // screen heights

  bool autoUpdate() const { return _autoUpdate; }
  // Turning it on refreshes at once.
  void setAutoUpdate(bool value);

  float eyePosition() const;
  float ipd() const;

  // Local x becomes ±value/2, keeping the side (x = 0 counts as the right eye).
  void SetIpd(float value);
  void SetEyeScreenDistance(float distance);
  void SetImageVerticalPosition(float value);
  // Recomputes "_Transform" from this eye camera's projection.
  void UpdateScreen();

  // x: image width in half-screen widths, y: height in screen heights, z: left edge from the eye half's left
  // edge in half-screen widths, w: bottom edge in screen heights. Uses the screen's pixel size and dpi; where
  // either is unknown (or the projection is degenerate) the image fills the eye's half: (1, 1, 0, 0).
  static engine::Vector4 CalcHmdShaderParam(const engine::Matrix4x4& projection, float eyePosition,
                                            float eyeScreenDistance, float verticalPosition);

  // The image pass, once built.
  const std::shared_ptr<engine::CommandBuffer>& commandBuffer() const { return commandBuffer_; }

  void Start() override;

 private:
  engine::Camera* EyeCamera();
  std::shared_ptr<engine::CommandBuffer> commandBuffer_;
  engine::Ref<engine::Camera> camera_;
};

}  // namespace quillora
