#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Camera;
class CommandBuffer;
class Material;
class Mesh;
class Texture2D;

// Draws the camera picture behind the scene of its camera: the material (the AR background shader, or a custom
// one) samples `backgroundTexture` (rows bottom first), mapped to the screen by the display matrix, which crops the
// picture to fill the camera's target at its aspect and turns it for the screen's orientation, as a phone does.
// It runs as a command buffer at the camera's BeforeForwardOpaque event; the picture is taken in LateUpdate.
class ARCameraBackground : public Behaviour {
 public:
  bool useCustomMaterial = false;
  std::shared_ptr<Material> customMaterial;
  std::shared_ptr<Material> defaultMaterial;
  std::shared_ptr<Texture2D> backgroundTexture;

  const std::shared_ptr<Material>& material() const {
    return useCustomMaterial && customMaterial ? customMaterial : defaultMaterial;
  }
  // Screen uv (origin bottom left) to texture uv, as last given to the material ("_DisplayTransform").
  const Matrix4x4& displayMatrix() const { return display_; }
  const std::shared_ptr<CommandBuffer>& commandBuffer() const { return buffer_; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void Record();
  Ref<Camera> camera_;
  std::shared_ptr<CommandBuffer> buffer_;
  std::shared_ptr<Mesh> quad_;
  std::shared_ptr<Material> recordedMaterial_;
  Matrix4x4 display_ = Matrix4x4::identity;
  int uploadedFrame_ = -1;  // the device's frame number of the picture in the texture
};

// Puts the AR background program into the renderer's "Quillora/ARBackground" slot (once; needs a GL context).
// Its material reads "_MainTex" and the "_DisplayTransform" matrix.
bool RegisterARBackgroundShader();

}  // namespace engine
