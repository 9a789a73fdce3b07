#include "engine/ar/ARCameraBackground.h"

#include <cstring>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARDevice.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// A full-target quad whatever the camera's matrices: the mesh spans [0,1]^2 and the vertex stage maps it to clip
// space itself. Drawn first, with no depth, so everything the camera draws lands in front of it.
const char* kBackgroundVertex = R"(
uniform mat4 _DisplayTransform;
out vec2 v_UV;
void main() {
  v_UV = (_DisplayTransform * vec4(a_Position.xy, 1.0, 0.0)).xy;
  gl_Position = vec4(a_Position.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kBackgroundFragment = R"(
uniform sampler2D _MainTex;
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = vec4(texture(_MainTex, v_UV).rgb, 1.0); }
)";

}  // namespace

bool RegisterARBackgroundShader() {
  static bool done = false;
  if (done) return true;
  if (!RenderDevice::EnsureContext()) return false;
  Shader::Find("Hidden/Blit");  // the built-ins first, so they do not take the slot back afterwards
  ShaderSource s;
  s.vertex = kBackgroundVertex;
  s.fragment = kBackgroundFragment;
  s.renderQueue = 1000;
  s.state.cull = CullMode::Off;
  s.state.zWrite = false;
  s.state.zTest = CompareFunction::Always;
  s.defaultTextures["_MainTex"] = "black";
  auto shader = Shader::Create("Quillora/ARBackground", std::move(s));
  if (!shader->isSupported()) return false;
  Shader::Register(shader);
  done = true;
  return true;
}

void ARCameraBackground::OnEnable() {
  camera_ = GetComponent<Camera>();
  if (!defaultMaterial && RegisterARBackgroundShader())
    defaultMaterial = Material::Create(Shader::Find("Quillora/ARBackground"));
  if (!quad_) {
    quad_ = Mesh::Create("AR background");
    quad_->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    quad_->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    quad_->SetTriangles({0, 1, 2, 0, 2, 3});
  }
  if (!buffer_) buffer_ = CommandBuffer::Create("AR background");
  Record();
  if (camera_) camera_->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, buffer_);
}

void ARCameraBackground::OnDisable() {
  if (camera_ && buffer_) camera_->RemoveCommandBuffer(CameraEvent::BeforeForwardOpaque, buffer_);
}

void ARCameraBackground::Record() {
  recordedMaterial_ = material();
  buffer_->Clear();
  if (recordedMaterial_) buffer_->DrawMesh(quad_, Matrix4x4::identity, recordedMaterial_);
}

void ARCameraBackground::LateUpdate() {
  if (material() != recordedMaterial_) Record();
  ARDevice* device = ARPlatform::device();
  if (!device || !camera_) return;
  std::shared_ptr<const CameraImageFrame> frame = device->AcquireFrame();
  if (frame && device->frameNumber() != uploadedFrame_) {
    if (!backgroundTexture || backgroundTexture->width() != frame->width ||
        backgroundTexture->height() != frame->height) {
      backgroundTexture = Texture2D::Create(frame->width, frame->height, TextureFormat::RGBA32);
      backgroundTexture->setWrapMode(TextureWrapMode::Clamp);
    }
    std::span<uint8_t> raw = backgroundTexture->GetRawTextureData();
    const size_t row = static_cast<size_t>(frame->width) * 4;
    if (raw.size() == row * frame->height && frame->rgba.size() == raw.size()) {
      // The sensor's rows start at the picture's top; a texture's at its bottom.
      for (int y = 0; y < frame->height; ++y)
        std::memcpy(raw.data() + static_cast<size_t>(frame->height - 1 - y) * row, frame->rgba.data() + y * row, row);
      backgroundTexture->Apply(false);
    }
    uploadedFrame_ = device->frameNumber();
  }
  // The display matrix for this camera's own target size, so the picture fills it without stretching.
  display_ = device->DisplayMatrixFor({camera_->pixelWidth(), camera_->pixelHeight()});
  for (const auto& m : {defaultMaterial, customMaterial}) {
    if (!m) continue;
    m->SetTexture("_MainTex", backgroundTexture);
    m->SetMatrix("_DisplayTransform", display_);
  }
}

}  // namespace engine
