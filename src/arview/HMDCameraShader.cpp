/*
 * Places one eye's picture on the physical screen and adds the pass that draws it through the lens
 * material. Start builds the pass once and writes a first placement; later changes go through the
 * setters, which store their value and call UpdateScreen while auto-update is on. With auto-update
 * off, several values can be changed and then applied together by turning it on again.
 * UpdateScreen passes the eye's projection to CalcHmdShaderParam, which does the geometry, and
 * writes the result to the material.
 */
#include "src/arview/HMDCameraShader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Shader.h"
#include "src/arview/LensDistortionShader.h"

namespace quillora {

using engine::Matrix4x4;
using engine::Vector4;

const int HMDCameraShader::ShaderPropTransform = engine::Shader::PropertyToID("_Transform");

void HMDCameraShader::setAutoUpdate(bool value) {
  _autoUpdate = value;
  if (value) UpdateScreen();
}

float HMDCameraShader::eyePosition() const { return transform()->localPosition().x; }

float HMDCameraShader::ipd() const { return 2.0f * std::abs(eyePosition()); }

void HMDCameraShader::SetIpd(float value) {
  engine::Vector3 p = transform()->localPosition();
  // An ipd of 0.064 puts an eye at x = -0.032 to -0.032 and one at x = 0.03 to 0.032.
  p.x = p.x >= 0 ? value / 2 : -value / 2;
  transform()->setLocalPosition(p);
  if (_autoUpdate) UpdateScreen();
}

void HMDCameraShader::SetEyeScreenDistance(float distance) {
  eyeScreenDistance = distance;
  if (_autoUpdate) UpdateScreen();
}

void HMDCameraShader::SetImageVerticalPosition(float value) {
  verticalPosition = value;
  if (_autoUpdate) UpdateScreen();
}

engine::Camera* HMDCameraShader::EyeCamera() {
  // Looked up on demand, as a setter may need the camera before Start has run.
  if (!camera_) camera_ = GetComponent<engine::Camera>();
  return camera_.get();
}

void HMDCameraShader::UpdateScreen() {
  engine::Camera* cam = EyeCamera();
  if (!cam || !material) return;
  Matrix4x4 p = cam->projectionMatrix();
  // A portrait projection counts as landscape: m00 always holds the smaller focal term.
  if (p.m00 > p.m11) {
    std::swap(p.m00, p.m11);
    // The centre offsets move with their axes, though CalcHmdShaderParam reads only m00 and m11.
    std::swap(p.m02, p.m12);
  }
  material->SetVector(ShaderPropTransform, CalcHmdShaderParam(p, eyePosition(), eyeScreenDistance, verticalPosition));
}

Vector4 HMDCameraShader::CalcHmdShaderParam(const Matrix4x4& projection, float eyePosition, float eyeScreenDistance,
                                            float verticalPosition) {
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  const float dpi = engine::Screen::dpi();
  // Without the physical size (dpi 0) or a usable projection the formula divides by zero.
  if (!(dpi > 0) || !(w > 0) || !(h > 0) || projection.m00 == 0 || projection.m11 == 0) return {1, 1, 0, 0};
  // Pixels per inch over metres per inch: 508 dpi gives 20000 pixels per metre, so 2400 x 1000
  // pixels measure 0.12 m x 0.05 m.
  const float pixelsPerMetre = dpi / InchToMeter;
  const float longSide = std::max(w, h) / pixelsPerMetre;
  const float shortSide = std::min(w, h) / pixelsPerMetre;
  // Width of the view at the eye-screen distance: 0.05 m with m00 = 1 gives 0.1 m.
  const float a = 2 * eyeScreenDistance / projection.m00;
  const float c = (2 * eyeScreenDistance / projection.m11) / shortSide;
  // Continuing those numbers with m11 = 2, eye x = -0.03 and vertical position 0: x = 0.2 / 0.12 =
  // 1.67, y = 0.05 / 0.05 = 1, z = 1 + (-0.03 - 0.05) / 0.06 = -0.33, w = 0. The added 1 moves the
  // left eye's origin from the screen's middle to its left edge.
  return {2 * a / longSide, c, (eyePosition < 0 ? 1.0f : 0.0f) + (eyePosition - a / 2) / (longSide / 2),
          1 - c - verticalPosition};
}

void HMDCameraShader::Start() {
  engine::Camera* cam = EyeCamera();
  if (!cam) {
    engine::Debug::LogError("HMDCameraShader: no camera on " + gameObject()->name());
    return;
  }
  // A material made before the program was registered still holds the slot's pass-through program.
  if (material && material->shader() && material->shader()->name() == LensDistortion::kShaderName &&
      LensDistortion::RegisterLensDistortionShader()) {
    auto registered = engine::Shader::Find(LensDistortion::kShaderName);
    if (registered && registered != material->shader()) material->setShader(registered);
  }
  if (!commandBuffer_) {
    using engine::BuiltinRenderTextureType;
    const int temp = engine::Shader::PropertyToID("_PostEffectTempTexture");
    commandBuffer_ = engine::CommandBuffer::Create("HMD lens distortion");
    commandBuffer_->Blit(BuiltinRenderTextureType::CurrentActive, BuiltinRenderTextureType::CameraTarget);
    // The lens pass reads the picture while writing the camera target, so it needs a separate copy
    // as its source.
    commandBuffer_->GetTemporaryRT(temp, -1, -1);
    commandBuffer_->Blit(BuiltinRenderTextureType::CameraTarget, engine::RenderTargetIdentifier(temp));
    commandBuffer_->Blit(engine::RenderTargetIdentifier(temp), BuiltinRenderTextureType::CameraTarget, material);
    commandBuffer_->ReleaseTemporaryRT(temp);
    cam->AddCommandBuffer(engine::CameraEvent::BeforeImageEffects, commandBuffer_);
  }
  if (!material) return;
  // The first placement comes from the main camera's projection as it is; without one, from this eye's.
  engine::Camera* main = engine::Camera::main();
  if (main) {
    material->SetVector(ShaderPropTransform, CalcHmdShaderParam(main->projectionMatrix(), eyePosition(),
                                                                eyeScreenDistance, verticalPosition));
  } else {
    UpdateScreen();
  }
}

}  // namespace quillora
