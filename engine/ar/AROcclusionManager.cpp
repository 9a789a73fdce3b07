/*
 * Passes the requested occlusion modes to the device and turns its camera-sized depth into small
 * images for shaders and the CPU. An update sends the request, reads the modes now in force, and
 * either drops the images or has MakeImages rebuild them before the frame event is raised. The CPU
 * copies keep the camera's row order, top first, while the textures are flipped to bottom first.
 * Environment depth is the exception on the CPU side: it is served straight from the camera frame
 * at full size.
 */
#include "engine/ar/AROcclusionManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ar/ARDevice.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {
Supported Of(bool b) { return b ? Supported::Supported : Supported::Unsupported; }

// Refills a reused texture (new only when the size or format changes): the holder of last frame's texture sees
// this frame's pixels, as a platform's texture would.
std::shared_ptr<Texture2D> Fill(std::shared_ptr<Texture2D> tex, int w, int h, TextureFormat format,
                                std::vector<uint8_t>&& bytes) {
  // Null on failure. The caller then stores that null as its reusable texture, so the next frame
  // starts with a new one.
  if (!tex || tex->width() != w || tex->height() != h || tex->format() != format) {
    tex = Texture2D::CreateFromRawData(w, h, format, false, std::move(bytes));
    if (!tex->valid()) return nullptr;
    // Point filtering keeps a sample at an edge from blending near and far depths into one that
    // exists nowhere.
    tex->setFilterMode(FilterMode::Point);
    tex->setWrapMode(TextureWrapMode::Clamp);
  } else if (!tex->LoadRawTextureData(std::move(bytes))) {
    return nullptr;
  }
  tex->Apply(false);
  return tex;
}

// Nearest camera pixel of each occlusion pixel, rows top first as the camera image has them.
template <class T, class F>
std::shared_ptr<std::vector<uint8_t>> Resample(const std::vector<float>& src, int sw, int sh, int w, int h, F&& value) {
  // A new buffer on each call, so a CPU image taken from an earlier frame is not overwritten by
  // this one.
  auto out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * sizeof(T));
  T* o = reinterpret_cast<T*>(out->data());
  for (int y = 0; y < h; ++y) {
    // The half puts the sample at the pixel's centre: from 8 rows to 4, y 0 reads row 1 and y 3
    // reads row 7. The min guards against float rounding reaching sh, one past the last row.
    int sy = std::min(
        sh - 1, static_cast<int>((static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(h)));
    T* row = o + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      int sx = std::min(
          sw - 1, static_cast<int>((static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(w)));
      row[x] = value(src[static_cast<size_t>(sy) * sw + sx]);
    }
  }
  return out;
}

// Texture rows run bottom first.
std::vector<uint8_t> Flipped(const std::vector<uint8_t>& top, int h) {
  std::vector<uint8_t> out(top.size());
  // Bytes per row, whatever the pixel format; h must not be zero.
  const size_t row = top.size() / static_cast<size_t>(h);
  for (int y = 0; y < h; ++y) std::memcpy(out.data() + static_cast<size_t>(h - 1 - y) * row, top.data() + y * row, row);
  return out;
}

}  // namespace

const XROcclusionSubsystemDescriptor* AROcclusionManager::descriptor() const {
  ARDevice* d = ARPlatform::device();
  if (!d) return nullptr;
  const ARDeviceFeatures f = d->features();
  // The descriptor is refilled on each call and shared, so a pointer from an earlier call shows
  // the latest answer.
  descriptor_.environmentDepthImageSupported = Of(f.environmentDepth);
  descriptor_.environmentDepthConfidenceImageSupported = Of(f.environmentDepth);
  descriptor_.environmentDepthTemporalSmoothingSupported = Of(f.environmentDepth);
  descriptor_.humanSegmentationStencilImageSupported = Of(f.peopleOcclusion);
  descriptor_.humanSegmentationDepthImageSupported = Of(f.peopleOcclusion);
  return &descriptor_;
}

EnvironmentDepthMode AROcclusionManager::currentEnvironmentDepthMode() const {
  ARDevice* d = ARPlatform::device();
  // Reports what the device applies, which can differ from the requested mode: requests take
  // effect a frame later, and unsupported ones are ignored.
  return d ? static_cast<EnvironmentDepthMode>(d->occlusionCurrent().environmentDepth) : EnvironmentDepthMode::Disabled;
}
bool AROcclusionManager::environmentDepthTemporalSmoothingEnabled() const {
  ARDevice* d = ARPlatform::device();
  return d && d->occlusionCurrent().temporalSmoothing;
}
HumanSegmentationStencilMode AROcclusionManager::currentHumanStencilMode() const {
  ARDevice* d = ARPlatform::device();
  return d ? static_cast<HumanSegmentationStencilMode>(d->occlusionCurrent().humanStencil)
           : HumanSegmentationStencilMode::Disabled;
}
HumanSegmentationDepthMode AROcclusionManager::currentHumanDepthMode() const {
  ARDevice* d = ARPlatform::device();
  return d ? static_cast<HumanSegmentationDepthMode>(d->occlusionCurrent().humanDepth)
           : HumanSegmentationDepthMode::Disabled;
}
OcclusionPreferenceMode AROcclusionManager::currentOcclusionPreferenceMode() const {
  ARDevice* d = ARPlatform::device();
  return d ? static_cast<OcclusionPreferenceMode>(d->occlusionCurrent().preference)
           : OcclusionPreferenceMode::NoOcclusion;
}

bool AROcclusionManager::TryAcquireEnvironmentDepthCpuImage(XRCpuImage& image) {
  image.Dispose();
  ARDevice* d = ARPlatform::device();
  if (!d || !isActiveAndEnabled() || currentEnvironmentDepthMode() == EnvironmentDepthMode::Disabled) return false;
  auto frame = d->AcquireFrame();
  if (!frame || frame->depth.empty()) return false;
  // A byte view of the frame's own floats, not a copy; the frame is passed along with it as their
  // owner.
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(frame->depth.data()),
                                 frame->depth.size() * sizeof(float));
  image = XRCpuImage(frame, bytes, frame->width, frame->height, frame->width * 4, XRCpuImage::Format::DepthFloat32,
                     d->timestamp());
  return true;
}

bool AROcclusionManager::TryAcquireHumanStencilCpuImage(XRCpuImage& image) {
  image.Dispose();
  if (!stencilCpu_ || !isActiveAndEnabled()) return false;
  // One byte per pixel, so the row length equals the width. Size and time are those stored when
  // MakeImages built the buffer, not the device's current ones.
  image = XRCpuImage(stencilCpu_, *stencilCpu_, imageSize_.x, imageSize_.y, imageSize_.x,
                     XRCpuImage::Format::OneComponent8, imageTimestamp_);
  return true;
}

bool AROcclusionManager::TryAcquireHumanDepthCpuImage(XRCpuImage& image) {
  image.Dispose();
  if (!humanDepthCpu_ || !isActiveAndEnabled()) return false;
  image = XRCpuImage(humanDepthCpu_, *humanDepthCpu_, imageSize_.x, imageSize_.y, imageSize_.x * 4,
                     XRCpuImage::Format::DepthFloat32, imageTimestamp_);
  return true;
}

void AROcclusionManager::OnDisable() {
  ARManager::OnDisable();
  // The last* textures are left alone here, so enabling again can refill them.
  environmentDepth_ = humanStencil_ = humanDepth_ = nullptr;
  stencilCpu_ = humanDepthCpu_ = nullptr;
  // Default modes are all zero, which asks the device to switch occlusion off.
  if (ARDevice* d = ARPlatform::device()) d->RequestOcclusion({});
}

void AROcclusionManager::OnARUpdate(ARDevice& device) {
  AROcclusionModes m;
  m.environmentDepth = static_cast<int>(requestedEnvironmentDepthMode);
  m.temporalSmoothing = environmentDepthTemporalSmoothingRequested;
  m.humanStencil = static_cast<int>(requestedHumanStencilMode);
  m.humanDepth = static_cast<int>(requestedHumanDepthMode);
  m.preference = static_cast<int>(requestedOcclusionPreferenceMode);
  device.RequestOcclusion(m);
  // The modes in force, not those just requested: a mode switched on now yields images from a
  // later frame.
  const AROcclusionModes& now = device.occlusionCurrent();
  // Temporal smoothing and preference make no image of their own, so they do not count here.
  if (!device.running() || (now.environmentDepth == 0 && now.humanStencil == 0 && now.humanDepth == 0)) {
    environmentDepth_ = humanStencil_ = humanDepth_ = nullptr;
    stencilCpu_ = humanDepthCpu_ = nullptr;
    return;
  }
  AROcclusionFrameEventArgs args;
  args.timestampNs = static_cast<int64_t>(std::llround(device.timestamp() * 1e9));
  MakeImages(device, args);
  frameReceived.Invoke(args);
}

void AROcclusionManager::MakeImages(ARDevice& device, AROcclusionFrameEventArgs& args) {
  const AROcclusionModes& now = device.occlusionCurrent();
  auto frame = device.AcquireFrame();
  const int sw = frame ? frame->width : 0, sh = frame ? frame->height : 0;
  const size_t pixels = static_cast<size_t>(sw) * sh;
  const int w = kOcclusionImageWidth;
  // Keeps the camera's aspect: if w were 256, a 640x480 picture would give h 192. At least one row
  // remains for a very wide picture.
  const int h = sw > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * sh / sw))) : 0;
  // A world without a person still has people occlusion: an empty stencil.
  const std::vector<float>* person = frame && frame->personDepth.size() == pixels ? &frame->personDepth : nullptr;
  // Declared out here because person may point at it until the end of the method.
  std::vector<float> nobody;
  if (frame && !person && frame->depth.size() == pixels) {
    nobody.assign(pixels, 0.0f);
    person = &nobody;
  }

  // Texture and property id are pushed together, so equal indexes in the two lists belong
  // together; a missing texture adds to neither.
  auto report = [&](const std::shared_ptr<Texture2D>& t, const char* property) {
    if (!t) return;
    args.textures.push_back(t);
    args.propertyNameIds.push_back(Shader::PropertyToID(property));
  };
  imageSize_ = {w, h};
  imageTimestamp_ = device.timestamp();
  auto same = [](float z) { return z; };
  // Cleared first, so a mode that is off or lacks data this frame reports nothing instead of an
  // old picture. The last* members still hold the textures for reuse.
  environmentDepth_ = humanStencil_ = humanDepth_ = nullptr;
  stencilCpu_ = humanDepthCpu_ = nullptr;
  if (now.environmentDepth != 0 && frame && frame->depth.size() == pixels) {
    auto img = Resample<float>(frame->depth, sw, sh, w, h, same);
    // Moving the old texture in empties lastEnvironmentDepth_; the next line stores the result
    // back, or null if filling failed.
    environmentDepth_ = Fill(std::move(lastEnvironmentDepth_), w, h, TextureFormat::RFloat, Flipped(*img, h));
    lastEnvironmentDepth_ = environmentDepth_;
  }
  if (now.humanStencil != 0 && person) {
    // A person at any depth above zero becomes 255: 2.3 m gives 255, and 0 (nobody, or someone
    // hidden behind an object) gives 0.
    stencilCpu_ =
        Resample<uint8_t>(*person, sw, sh, w, h, [](float z) { return static_cast<uint8_t>(z > 0.0f ? 255 : 0); });
    humanStencil_ = Fill(std::move(lastHumanStencil_), w, h, TextureFormat::R8, Flipped(*stencilCpu_, h));
    lastHumanStencil_ = humanStencil_;
  }
  if (now.humanDepth != 0 && person) {
    // Depth in metres is kept as it is. This top-first buffer stays for the CPU image, and only
    // the flipped copy goes to the texture.
    humanDepthCpu_ = Resample<float>(*person, sw, sh, w, h, same);
    humanDepth_ = Fill(std::move(lastHumanDepth_), w, h, TextureFormat::RFloat, Flipped(*humanDepthCpu_, h));
    lastHumanDepth_ = humanDepth_;
  }
  // Runs after all three fills, so the event carries just the textures made this frame, in this
  // fixed order.
  report(environmentDepth_, "_EnvironmentDepth");
  report(humanStencil_, "_HumanStencil");
  report(humanDepth_, "_HumanDepth");
}

}  // namespace engine
