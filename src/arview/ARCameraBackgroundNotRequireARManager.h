#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/AROcclusionManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace quillora {

// Draws the AR camera feed behind the scene of a camera that is not the AR camera itself (an eye of the
// head-mounted view): the camera and occlusion managers are scene references, not components of this object.
// Drawing starts with the first camera frame that has a picture and stops when frames come without one.
class ARCameraBackgroundNotRequireARManager : public engine::Behaviour {
 public:
  ARCameraBackgroundNotRequireARManager() = default;
  // Scene-set fields are copied; the pass and the saved camera state belong to one instance.
  ARCameraBackgroundNotRequireARManager(const ARCameraBackgroundNotRequireARManager& o)
      : engine::Behaviour(o),
        m_CameraManager(o.m_CameraManager),
        m_OcclusionManager(o.m_OcclusionManager),
        m_UseCustomMaterial(o.m_UseCustomMaterial),
        m_CustomMaterial(o.m_CustomMaterial) {}

  static constexpr const char* kPassName = "AR Background Pass (LegacyRP)";
  static constexpr const char* kMainTexName = "_MainTex";
  // The platform camera material's display transform (the AR background program's name for it).
  static constexpr const char* kDisplayTransformName = "_DisplayTransform";
  static constexpr const char* kCameraForwardScaleName = "_CameraForwardScale";
  static const engine::CameraEvent kDefaultCameraEvents[2];

  engine::Ref<engine::Camera> m_Camera;
  engine::Ref<engine::ARCameraManager> m_CameraManager;
  engine::Ref<engine::AROcclusionManager> m_OcclusionManager;  // may be none
  bool m_UseCustomMaterial = false;
  std::shared_ptr<engine::Material> m_CustomMaterial;

  // The custom material when chosen and set, else the camera manager's camera material.
  std::shared_ptr<engine::Material> material() const;
  bool backgroundRenderingEnabled() const { return m_BackgroundRenderingEnabled; }
  const std::shared_ptr<engine::CommandBuffer>& commandBuffer() const { return m_CommandBuffer; }
  // The picture last drawn (the feed's frame, rows bottom first).
  const std::shared_ptr<engine::Texture2D>& cameraTexture() const { return texture_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCameraFrameReceived(const engine::ARCameraFrameEventArgs& args);
  void OnOcclusionFrameReceived(const engine::AROcclusionFrameEventArgs& args);
  bool UpdateCameraTexture();
  void EnableBackgroundRendering();
  void DisableBackgroundRendering();
  void ConfigureLegacyCommandBuffer(engine::CommandBuffer& buffer);
  void AddCommandBuffer();
  void RemoveCommandBuffer();

  std::shared_ptr<engine::CommandBuffer> m_CommandBuffer;
  std::optional<engine::CameraClearFlags> m_PreviousCameraClearFlags;
  std::optional<float> m_PreviousCameraFieldOfView;
  bool m_BackgroundRenderingEnabled = false;
  bool m_CommandBufferCullingState = false;
  std::shared_ptr<engine::Texture2D> texture_;
  std::shared_ptr<engine::Texture2D> recordedTexture_;
  engine::Ref<engine::ARCameraManager> subscribedCamera_;
  engine::Ref<engine::AROcclusionManager> subscribedOcclusion_;
  engine::EventToken cameraToken_{}, occlusionToken_{};
};

}  // namespace quillora
