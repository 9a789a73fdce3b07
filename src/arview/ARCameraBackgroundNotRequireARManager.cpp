/*
 * Draws the AR feed behind a camera by way of a command buffer that blits the current picture
 * through a material. Each camera frame event refreshes the picture, starts, rebuilds or stops the
 * pass to match, then hands the material and the camera that frame's values. The uploaded picture
 * is shared by all instances through one static record, while the pass and the saved camera state
 * belong to each instance. Enabling saves the camera's clear flags and field of view, and
 * disabling puts them back.
 */
#include "src/arview/ARCameraBackgroundNotRequireARManager.h"

#include <cmath>

#include "engine/ar/XRCpuImage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Shader.h"

namespace quillora {

using engine::CameraEvent;

const CameraEvent ARCameraBackgroundNotRequireARManager::kDefaultCameraEvents[2] = {CameraEvent::BeforeForwardOpaque,
                                                                                    CameraEvent::BeforeGBuffer};

namespace {

// The feed's picture of one frame, shared by every background drawing the same camera manager (both eyes), so a
// frame is uploaded once.
struct FeedPicture {
  engine::Ref<engine::ARCameraManager> manager;  // null once it is gone, so a new one never reuses its frame
  int frame = -1;
  bool has = false;
  std::shared_ptr<engine::Texture2D> texture;
};

// Allocated once and never deleted, so the texture is not destroyed among the statics at exit.
FeedPicture& Feed() {
  static FeedPicture* feed = new FeedPicture();
  return *feed;
}

}  // namespace

// May be null when neither source has a material, so callers test the result.
std::shared_ptr<engine::Material> ARCameraBackgroundNotRequireARManager::material() const {
  if (m_UseCustomMaterial && m_CustomMaterial) return m_CustomMaterial;
  return m_CameraManager ? m_CameraManager->cameraMaterial : nullptr;
}

void ARCameraBackgroundNotRequireARManager::Awake() { m_Camera = GetComponent<engine::Camera>(); }

void ARCameraBackgroundNotRequireARManager::OnEnable() {
  m_BackgroundRenderingEnabled = false;
  if (engine::ARCameraManager* cm = m_CameraManager.get()) {
    // The manager subscribed to is remembered, so OnDisable takes the token back from that one
    // even if the scene field has been changed since.
    subscribedCamera_ = cm;
    cameraToken_ = cm->frameReceived.Add(this, &ARCameraBackgroundNotRequireARManager::OnCameraFrameReceived);
  }
  if (engine::AROcclusionManager* om = m_OcclusionManager.get()) {
    subscribedOcclusion_ = om;
    occlusionToken_ = om->frameReceived.Add(this, &ARCameraBackgroundNotRequireARManager::OnOcclusionFrameReceived);
  }
}

void ARCameraBackgroundNotRequireARManager::OnDisable() {
  if (engine::ARCameraManager* cm = subscribedCamera_.get()) cm->frameReceived.Remove(cameraToken_);
  if (engine::AROcclusionManager* om = subscribedOcclusion_.get()) om->frameReceived.Remove(occlusionToken_);
  subscribedCamera_ = nullptr;
  subscribedOcclusion_ = nullptr;
  DisableBackgroundRendering();
  // The projection set by camera frames is undone only here; DisableBackgroundRendering restores
  // just the clear flags and field of view.
  if (engine::Camera* cam = m_Camera.get()) cam->ResetProjectionMatrix();
}

// The first caller in a frame does the upload. With two eyes on one manager, at frame 100 the
// first converts the image, and the second finds manager and frame unchanged and only takes the
// shared texture.
bool ARCameraBackgroundNotRequireARManager::UpdateCameraTexture() {
  FeedPicture& feed = Feed();
  engine::ARCameraManager* cm = m_CameraManager.get();
  const int frame = engine::Time::frameCount();
  if (!cm || feed.manager.get() != cm || feed.frame != frame) {
    feed.manager = cm;
    feed.frame = frame;
    // Cleared before the attempt, so a failed one also counts for the whole frame and the next
    // background does not try again.
    feed.has = false;
    engine::XRCpuImage image;
    if (cm && cm->TryAcquireLatestCpuImage(image)) {
      // The texture object is kept while the size holds. A new object after a size change is what
      // the comparison with recordedTexture_ notices.
      if (!feed.texture || feed.texture->width() != image.width() || feed.texture->height() != image.height()) {
        feed.texture = engine::Texture2D::Create(image.width(), image.height(), engine::TextureFormat::RGBA32);
        feed.texture->setWrapMode(engine::TextureWrapMode::Clamp);
      }
      // The sensor's rows start at the top, a texture's at the bottom.
      engine::XRCpuImage::ConversionParams params(image, engine::TextureFormat::RGBA32,
                                                  engine::XRCpuImage::Transformation::MirrorX);
      std::span<uint8_t> raw = feed.texture->GetRawTextureData();
      // Convert fills the texture's own memory, so the sizes must agree exactly; otherwise the
      // frame counts as having no picture.
      if (feed.texture->valid() && raw.size() == image.GetConvertedDataSize(params)) {
        image.Convert(params, raw);
        feed.texture->Apply(false);
        feed.has = true;
      }
    }
  }
  texture_ = feed.has ? feed.texture : nullptr;
  return feed.has;
}

void ARCameraBackgroundNotRequireARManager::OnCameraFrameReceived(const engine::ARCameraFrameEventArgs& args) {
  const bool hasTextures = UpdateCameraTexture();
  // The simulated camera never asks for inverted culling.
  const bool invertCulling = false;
  if (m_BackgroundRenderingEnabled) {
    if (!hasTextures) {
      DisableBackgroundRendering();
    } else if (m_CommandBuffer && (m_CommandBufferCullingState != invertCulling || recordedTexture_ != texture_)) {
      // The pass names its picture: a new texture (the feed changed size) needs the pass built again.
      ConfigureLegacyCommandBuffer(*m_CommandBuffer);
    }
  } else if (hasTextures) {
    // This comes before the projection is applied below, because it saves the field of view; the
    // other way round, the feed's value would be saved and later restored as the camera's own.
    EnableBackgroundRendering();
  }

  if (std::shared_ptr<engine::Material> m = material()) {
    // Set on every frame, not just when the pass is rebuilt, since the display matrix can change
    // while the texture object stays the same.
    if (texture_) m->SetTexture(kMainTexName, texture_);
    if (args.displayMatrix) m->SetMatrix(kDisplayTransformName, *args.displayMatrix);
  }

  if (args.projectionMatrix) {
    if (engine::Camera* cam = m_Camera.get()) {
      cam->setProjectionMatrix(*args.projectionMatrix);
      // m11 is 1 / tan(fov / 2), and the factor is 2 * 180 / pi, giving the full vertical angle in
      // degrees: m11 = 1 gives atan(1) = 0.7854, so 90 degrees.
      cam->fieldOfView = std::atan(1.0f / args.projectionMatrix->m11) * 114.59156f;
    }
  }
}

void ARCameraBackgroundNotRequireARManager::OnOcclusionFrameReceived(const engine::AROcclusionFrameEventArgs& args) {
  std::shared_ptr<engine::Material> m = material();
  if (!m) return;
  // Textures and names are paired by index, and the shorter list ends the loop.
  for (size_t i = 0; i < args.textures.size() && i < args.propertyNameIds.size(); ++i)
    m->SetTexture(args.propertyNameIds[i], args.textures[i]);
  engine::Matrix4x4 l2w = transform()->localToWorldMatrix();
  // The third column is the local forward axis in world space, so its length is the scale along
  // it: a z scale of 2 gives 2.
  m->SetFloat(kCameraForwardScaleName, engine::Vector3(l2w.m02, l2w.m12, l2w.m22).magnitude());
}

void ARCameraBackgroundNotRequireARManager::EnableBackgroundRendering() {
  m_BackgroundRenderingEnabled = true;
  engine::Camera* cam = m_Camera.get();
  if (!cam) return;
  m_PreviousCameraClearFlags = cam->clearFlags;
  cam->clearFlags = engine::CameraClearFlags::Nothing;
  m_PreviousCameraFieldOfView = cam->fieldOfView;
  // Whichever material is in use decides, so a custom material draws without a platform one.
  if (material()) {
    if (!m_CommandBuffer) m_CommandBuffer = engine::CommandBuffer::Create();
    m_CommandBuffer->name = kPassName;
    ConfigureLegacyCommandBuffer(*m_CommandBuffer);
    AddCommandBuffer();
  }
}

void ARCameraBackgroundNotRequireARManager::DisableBackgroundRendering() {
  m_BackgroundRenderingEnabled = false;
  // The buffer has to be detached before the pointer is dropped, as RemoveCommandBuffer does
  // nothing without it.
  RemoveCommandBuffer();
  m_CommandBuffer = nullptr;
  engine::Camera* cam = m_Camera.get();
  if (cam && m_PreviousCameraClearFlags) cam->clearFlags = *m_PreviousCameraClearFlags;
  // Emptying the saved values makes a repeated call harmless to the camera: OnDisable calls this
  // even when drawing never started.
  m_PreviousCameraClearFlags.reset();
  if (cam && m_PreviousCameraFieldOfView) cam->fieldOfView = *m_PreviousCameraFieldOfView;
  m_PreviousCameraFieldOfView.reset();
}

void ARCameraBackgroundNotRequireARManager::ConfigureLegacyCommandBuffer(engine::CommandBuffer& buffer) {
  std::shared_ptr<engine::Material> m = material();
  std::shared_ptr<engine::Texture> picture = texture_;
  if (!picture && m && m->HasProperty(kMainTexName)) picture = m->GetTexture(kMainTexName);
  // Recording starts from empty, so a rebuild replaces the old blit. The buffer object stays the
  // same and need not be attached again.
  buffer.Clear();
  m_CommandBufferCullingState = false;
  buffer.SetInvertCulling(m_CommandBufferCullingState);
  buffer.ClearRenderTarget(true, false, engine::Color(0, 0, 0, 0));
  // Holds the feed texture, not the material's fallback picture, because OnCameraFrameReceived
  // compares it with texture_.
  recordedTexture_ = texture_;
  if (picture && m) buffer.Blit(picture, engine::BuiltinRenderTextureType::CameraTarget, m);
}

void ARCameraBackgroundNotRequireARManager::AddCommandBuffer() {
  engine::Camera* cam = m_Camera.get();
  if (!cam || !m_CommandBuffer) return;
  for (CameraEvent e : kDefaultCameraEvents) cam->AddCommandBuffer(e, m_CommandBuffer);
}

void ARCameraBackgroundNotRequireARManager::RemoveCommandBuffer() {
  engine::Camera* cam = m_Camera.get();
  if (!cam || !m_CommandBuffer) return;
  // Walks the same events as AddCommandBuffer, so the buffer is detached from each one it was
  // added to.
  for (CameraEvent e : kDefaultCameraEvents) cam->RemoveCommandBuffer(e, m_CommandBuffer);
}

}  // namespace quillora
