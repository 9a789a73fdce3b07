/*
 * Draws the simulated world into offscreen targets and reads the pixels back as the camera image,
 * with optional depth in metres for the whole view and for the person alone. Build turns a scene
 * into meshes and materials, which are kept until a scene at another address comes in. Render adds
 * the person's boxes for the current time and runs each pass with one clip-from-world matrix, so
 * colour and depth pixels line up. Depth travels as the clip w, packed into four colour bytes by
 * the shader and unpacked after the read-back.
 */
#include "engine/ar/sim/RenderedCameraImageSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/ar/sim/GlmBridge.h"
#include "engine/ar/sim/WorldMeshes.h"
#include "engine/core/Debug.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace engine::sim {
namespace {

// The draw matrix carries clip-from-object whole, so the pass needs no camera: nothing of the world lives in a
// scene. The depth varying is the clip w, which is the distance along the optical axis.
const char* kVertex = R"(
out vec2 v_UV;
out float v_Depth;
void main() {
  v_UV = a_UV0;
  vec4 c = _ObjectToWorld * vec4(a_Position, 1.0);
  v_Depth = c.w;
  gl_Position = c;
}
)";

// Alpha is written as 1 whatever the texture holds, so the camera image is opaque.
const char* kColourFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = vec4(texture(_MainTex, v_UV).rgb * _Color.rgb, 1.0); }
)";

// Depth in 1/65536 m steps over the four bytes of an RGBA8 target: read back exactly, without float targets.
const char* kDepthFragment = R"(
precision highp int;
in float v_Depth;
out vec4 o_Color;
void main() {
  uint q = uint(clamp(v_Depth, 0.0, 65535.0) * 65536.0 + 0.5);
  o_Color = vec4(uvec4(q & 255u, (q >> 8) & 255u, (q >> 16) & 255u, q >> 24)) / 255.0;
}
)";

std::shared_ptr<Shader> MakeShader(const char* name, const char* fragment) {
  ShaderSource s;
  s.vertex = kVertex;
  s.fragment = fragment;
  // The sensor projection turns the picture upside down, which reverses the winding of triangles;
  // without culling that does not matter, and flat rectangles show from both sides.
  s.state.cull = CullMode::Off;
  // The fragment multiplies texture by colour, so white defaults let a material set just one of
  // the two.
  s.defaultTextures["_MainTex"] = "white";
  s.defaults["_Color"] = {1, 1, 1, 1};
  return Shader::Create(name, std::move(s));
}

// A texture of a top-row-first picture (textures keep the bottom row first).
std::shared_ptr<Texture2D> MakeTexture(int w, int h, const uint8_t* rgbaTopFirst, FilterMode filter) {
  auto t = Texture2D::Create(w, h, TextureFormat::RGBA32, filter == FilterMode::Trilinear);
  if (!t->valid()) return nullptr;
  std::span<uint8_t> raw = t->GetRawTextureData();
  const size_t row = static_cast<size_t>(w) * 4;
  // Source row 0 goes to the last texture row: with h = 3, rows 0, 1, 2 land in 2, 1, 0.
  for (int y = 0; y < h; ++y)
    std::memcpy(raw.data() + static_cast<size_t>(h - 1 - y) * row, rgbaTopFirst + y * row, row);
  t->setFilterMode(filter);
  t->setWrapMode(TextureWrapMode::Clamp);
  t->Apply(true, true);
  return t;
}

// The QR symbol with its quiet zone, a few texels a module so bilinear edges stay sharp.
std::shared_ptr<Texture2D> QrTexture(const PrintLayout& p) {
  const int n = p.modules + 2 * p.margin;
  // Rounded up, so the texture is at least 256 texels wide: 25 modules with a margin of 4 give n =
  // 33, k = 288 / 33 = 8 and a size of 264.
  const int k = std::max(1, (256 + n - 1) / n);
  const int size = n * k;
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Texel to module; inside the quiet zone the index is negative or at least p.modules, and
      // the bounds test below must come before the lookup in p.dark.
      int mx = x / k - p.margin, my = y / k - p.margin;
      bool dark =
          mx >= 0 && my >= 0 && mx < p.modules && my < p.modules && p.dark[static_cast<size_t>(my * p.modules + mx)];
      // The grey levels the software source prints with.
      uint8_t g = dark ? 13 : 242;
      uint8_t* d = &px[(static_cast<size_t>(y) * size + x) * 4];
      d[0] = d[1] = d[2] = g;
      d[3] = 255;
    }
  return MakeTexture(size, size, px.data(), FilterMode::Trilinear);
}

glm::mat4 PoseMatrix(const WorldPose& p) {
  return glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
}

// Clip space from world space for the sensor: the image's row 0 (its top) lands on the target's row 0, so the
// read-back rows come out top first without a flip.
glm::mat4 SensorViewProjection(const SimCamera& camera) {
  // Built so that image pixel (u, v) lands at (2u/W - 1, 2v/H - 1), matching
  // SimCamera::ProjectToImage. With W = 640, a focal length of 500 and a principal point of 320, a
  // point 0.5 m to the right at 1 m depth has u = 570 and lands at 0.78125.
  const WorldCamera& c = camera.sensor();
  const float W = static_cast<float>(c.imageSize.x), H = static_cast<float>(c.imageSize.y);
  const float n = c.nearClip, f = c.farClip;
  glm::mat4 P(0.0f);  // glm: P[column][row]
  P[0][0] = 2.0f * c.focalLength.x / W;
  P[2][0] = 2.0f * c.principalPoint.x / W - 1.0f;
  P[1][1] = -2.0f * c.focalLength.y / H;
  P[2][1] = 2.0f * c.principalPoint.y / H - 1.0f;
  // These two entries take depth n to -1 and depth f to +1 after the divide by w.
  P[2][2] = (f + n) / (f - n);
  P[3][2] = -2.0f * f * n / (f - n);
  // Makes w the forward distance, since the sensor looks along +Z; the depth shader relies on
  // this.
  P[2][3] = 1.0f;
  // The sensor sits at the viewer's position and differs from it in rotation alone.
  glm::mat4 V = glm::mat4_cast(glm::inverse(camera.sensorRotation())) *
                glm::translate(glm::mat4(1.0f), -camera.viewer().position);
  return P * V;
}

}  // namespace

// Everything kept between frames: the world's fixed draws, the person's materials, and the targets
// with the textures they are read into.
struct RenderedCameraImageSource::Impl {
  struct Draw {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    glm::mat4 model;
  };
  // The scene that statics was built from, compared by address; contents changed in place do not
  // cause a rebuild.
  const WorldScene* scene = nullptr;
  std::shared_ptr<Shader> colourShader, depthShader;
  std::shared_ptr<Material> depthMaterial;
  std::vector<Draw> statics;
  std::shared_ptr<Mesh> cube;
  std::vector<std::shared_ptr<Material>> personMaterials;  // reused frame to frame
  std::shared_ptr<RenderTexture> colourTarget, depthTarget;
  std::shared_ptr<Texture2D> colourRead, depthRead;
  std::shared_ptr<CommandBuffer> buffer = CommandBuffer::Create("AR world");

  bool Build(const WorldScene& s);
  bool Targets(glm::ivec2 size);
  void Pass(const std::shared_ptr<RenderTexture>& target, const Color& clear, const glm::mat4& vp,
            const std::vector<Draw>& draws, const std::shared_ptr<Material>& override);
};

// Fills statics with one rectangle per surface, then one per print. Returns false when either
// shader is not supported.
bool RenderedCameraImageSource::Impl::Build(const WorldScene& s) {
  scene = &s;
  statics.clear();
  if (!colourShader) {
    colourShader = MakeShader("Quillora/ARSimWorld", kColourFragment);
    depthShader = MakeShader("Quillora/ARSimDepth", kDepthFragment);
    if (!colourShader->isSupported() || !depthShader->isSupported()) return false;
    depthMaterial = Material::Create(depthShader);
    cube = MakeUnitCubeMesh();
  }
  const World& w = s.world();
  for (size_t i = 0; i < w.surfaces.size(); ++i) {
    const WorldSurface& surf = w.surfaces[i];
    auto mat = Material::Create(colourShader);
    // surfaceTextures() runs parallel to the world's surfaces, so the same index serves both; a
    // surface without a picture gets its plain colour.
    if (const auto& img = s.surfaceTextures()[i]) {
      mat->SetTexture("_MainTex", MakeTexture(img->width, img->height, img->rgba.data(), FilterMode::Trilinear));
    } else {
      mat->SetColor("_Color", Color(surf.colour.r, surf.colour.g, surf.colour.b, 1.0f));
    }
    statics.push_back({MakeRectangleMesh(surf.size, surf.name), mat, PoseMatrix(surf.pose)});
  }
  for (size_t i = 0; i < s.prints().size(); ++i) {
    const PrintLayout& p = s.prints()[i];
    auto mat = Material::Create(colourShader);
    // A print with modules is drawn as a QR symbol, otherwise as its picture; with neither it
    // becomes a light grey sheet.
    std::shared_ptr<Texture2D> tex =
        p.modules > 0 ? QrTexture(p)
        : p.picture   ? MakeTexture(p.picture->width, p.picture->height, p.picture->rgba.data(), FilterMode::Trilinear)
                      : nullptr;
    if (tex)
      mat->SetTexture("_MainTex", tex);
    else
      mat->SetColor("_Color", Color(0.8f, 0.8f, 0.8f, 1.0f));
    // Just off its surface, each later print a little further, so the later one wins where two overlap.
    WorldPose pose = p.pose;
    // The offset runs along the print's local +Y, its normal: print 0 floats 1 mm above the
    // surface and print 5 floats 1.5 mm.
    pose.position += p.pose.rotation * glm::vec3(0, 0.001f * (1.0f + 0.1f * static_cast<float>(i)), 0);
    statics.push_back({MakeRectangleMesh(p.paperSize(), w.prints[i].name), mat, PoseMatrix(pose)});
  }
  return true;
}

// Targets and read-back textures are replaced together when the sensor's size changes, because
// each read copies a whole target into a texture of equal size.
bool RenderedCameraImageSource::Impl::Targets(glm::ivec2 size) {
  if (!colourTarget || colourTarget->width() != size.x || colourTarget->height() != size.y) {
    colourTarget = RenderTexture::Create(size.x, size.y, 24);
    depthTarget = RenderTexture::Create(size.x, size.y, 24);
    colourRead = Texture2D::Create(size.x, size.y, TextureFormat::RGBA32);
    depthRead = Texture2D::Create(size.x, size.y, TextureFormat::RGBA32);
  }
  return colourTarget->Create() && depthTarget->Create() && colourRead->valid() && depthRead->valid();
}

// Draws the list into the target; a non-null override replaces the material of each draw, which is
// how the depth passes reuse the colour pass's geometry.
void RenderedCameraImageSource::Impl::Pass(const std::shared_ptr<RenderTexture>& target, const Color& clear,
                                           const glm::mat4& vp, const std::vector<Draw>& draws,
                                           const std::shared_ptr<Material>& override) {
  // The buffer is shared by all passes, so the commands of the previous one have to go first.
  buffer->Clear();
  buffer->SetRenderTarget(target);
  buffer->ClearRenderTarget(true, true, clear, 1.0f);
  for (const Draw& d : draws) buffer->DrawMesh(d.mesh, ToEngine(vp * d.model), override ? override : d.material);
  Graphics::ExecuteCommandBuffer(*buffer);
}

RenderedCameraImageSource::RenderedCameraImageSource() : impl_(std::make_unique<Impl>()) {}
RenderedCameraImageSource::~RenderedCameraImageSource() = default;

// Returns false without touching out when there is no context, the world cannot be built or the
// targets cannot be made.
bool RenderedCameraImageSource::Render(const WorldScene& scene, const SimCamera& camera, CameraImageFrame& out) {
  if (!RenderDevice::EnsureContext()) return false;
  Impl& m = *impl_;
  if (m.scene != &scene && !m.Build(scene)) {
    m.scene = nullptr;
    Debug::LogError("AR simulator: the world's shaders do not compile; no camera image");
    return false;
  }
  const glm::ivec2 size = camera.sensor().imageSize;
  if (!m.Targets(size)) return false;

  // A copy, so the person's boxes join this frame's list and do not pile up in the cached one.
  std::vector<Impl::Draw> draws = m.statics;
  std::vector<Impl::Draw> personDraws;
  if (const auto& person = scene.world().person) {
    std::vector<PersonBox> boxes = PersonBoxes(*person, static_cast<float>(time_));
    while (m.personMaterials.size() < boxes.size()) m.personMaterials.push_back(Material::Create(m.colourShader));
    // Each box needs its own material: colours are set here but drawn later in Pass, so a shared
    // material would show the last colour on all boxes.
    for (size_t i = 0; i < boxes.size(); ++i) {
      m.personMaterials[i]->SetColor("_Color", Color(boxes[i].colour.r, boxes[i].colour.g, boxes[i].colour.b, 1.0f));
      personDraws.push_back({m.cube, m.personMaterials[i], boxes[i].model});
    }
    draws.insert(draws.end(), personDraws.begin(), personDraws.end());
  }

  const glm::mat4 vp = SensorViewProjection(camera);
  // The read-backs below change the active target; the caller's is put back at the end.
  std::shared_ptr<RenderTexture> previous = RenderTexture::active();
  const Rect all(0, 0, static_cast<float>(size.x), static_cast<float>(size.y));
  const size_t pixels = static_cast<size_t>(size.x) * size.y;
  auto readDepth = [&](std::vector<float>& into) {
    RenderTexture::setActive(m.depthTarget);
    m.depthRead->ReadPixels(all, 0, 0, false);
    std::span<const uint8_t> d = std::as_const(*m.depthRead).GetRawTextureData();
    into.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* b = &d[i * 4];
      // Lowest byte first, as the shader packs it: 1.5 m is 98304 steps, stored as 0, 128, 1, 0.
      // The top byte is widened before the shift, since 128 or more would overflow a signed int.
      uint32_t q = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
      into[i] = static_cast<float>(q) * (1.0f / 65536.0f);
    }
  };

  m.Pass(m.colourTarget, Color(0.55f, 0.6f, 0.65f, 1.0f), vp, draws, nullptr);
  RenderTexture::setActive(m.colourTarget);
  m.colourRead->ReadPixels(all, 0, 0, false);
  out.width = size.x;
  out.height = size.y;
  std::span<const uint8_t> colour = std::as_const(*m.colourRead).GetRawTextureData();
  out.rgba.assign(colour.begin(), colour.end());

  if (renderDepth_) {
    // Clearing to zero makes a pixel that nothing covers read back as depth 0.
    m.Pass(m.depthTarget, Color(0, 0, 0, 0), vp, draws, m.depthMaterial);
    readDepth(out.depth);
    // The person alone, kept where it is what the camera sees: the same geometry gives the same depths, so a
    // person pixel in front matches the full pass to the quantisation step.
    if (scene.world().person) {
      // This overwrites the full depth in the same target, so out.depth must already have been
      // read. Afterwards a person pixel at 2.5 m behind a wall at 1.5 m is set to 0, which marks
      // it as no person.
      m.Pass(m.depthTarget, Color(0, 0, 0, 0), vp, personDraws, m.depthMaterial);
      readDepth(out.personDepth);
      for (size_t i = 0; i < pixels; ++i)
        if (out.personDepth[i] > out.depth[i] + 1e-3f) out.personDepth[i] = 0.0f;
    } else {
      out.personDepth.clear();
    }
  } else {
    out.depth.clear();
    out.personDepth.clear();
  }
  RenderTexture::setActive(previous);
  return out.rgba.size() == pixels * 4;
}

std::unique_ptr<ICameraImageSource> MakeDefaultCameraImageSource() {
  if (RenderDevice::HasContext()) return std::make_unique<RenderedCameraImageSource>();
  return std::make_unique<SoftwareCameraImageSource>();
}

}  // namespace engine::sim
