#include "engine/ar/sim/ARSimulator.h"

#include <algorithm>
#include <utility>

#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/core/FrameProfile.h"
#include "engine/platform/Screen.h"

namespace engine::sim {
namespace {

// Folds one frame's changes into the pending ones: an id added and removed before anyone looked is forgotten.
template <class C>
void Merge(C& pending, const C& now) {
  auto has = [](const std::vector<uint64_t>& v, uint64_t id) { return std::find(v.begin(), v.end(), id) != v.end(); };
  for (uint64_t id : now.added) pending.added.push_back(id);
  for (uint64_t id : now.updated)
    if (!has(pending.added, id) && !has(pending.updated, id)) pending.updated.push_back(id);
  for (uint64_t id : now.removed) {
    std::erase(pending.updated, id);
    if (has(pending.added, id))
      std::erase(pending.added, id);
    else if (!has(pending.removed, id))
      pending.removed.push_back(id);
  }
}

ScreenOrientation ToScreen(WorldOrientation o) { return static_cast<ScreenOrientation>(static_cast<int>(o)); }

WorldOrientation FromScreen(ScreenOrientation o) {
  int v = static_cast<int>(o);
  return v >= 1 && v <= 4 ? static_cast<WorldOrientation>(v) : WorldOrientation::Portrait;
}

}  // namespace

ARSimulator::ARSimulator(World world)
    : scene_(std::make_unique<WorldScene>(std::move(world))),
      planes_(std::make_unique<PlaneTracker>(*scene_)),
      images_(std::make_unique<ImageTracker>(*scene_)),
      source_(MakeDefaultCameraImageSource()),
      matcher_(std::make_unique<GreyLevelImageMatcher>()) {
  const WorldPose start = SampleCameraPath(scene_->world().cameraPath, 0.0f);
  camera_ = std::make_unique<SimCamera>(scene_->world().device, start, SampleOrientation(scene_->world().device, 0.0f));
  if (scene_->world().cameraPath.mode == CameraPathMode::Interactive)
    interactive_ = std::make_unique<InteractiveViewer>(start);
}

ARSimulator::~ARSimulator() = default;

void ARSimulator::SetCameraImageSource(std::unique_ptr<ICameraImageSource> source) {
  source_ = std::move(source);
  renderedFrame_ = -1;
}

void ARSimulator::SetImageMatcher(std::unique_ptr<IImageMatcher> matcher) { matcher_ = std::move(matcher); }

void ARSimulator::Update(float dt) {
  if (dt < 0.0f) dt = 0.0f;
  const World& w = world();
  const WorldFeatures& f = w.device.features;
  ++frame_;
  time_ += dt;

  // What was asked last frame is what the platform has now.
  focusEnabled_ = focusRequested_ && f.autoFocus;
  occlusionCurrent_ = occlusionRequested_;
  if (!f.environmentDepth) {
    occlusionCurrent_.environmentDepth = 0;
    occlusionCurrent_.temporalSmoothing = false;
  }
  if (!f.peopleOcclusion) {
    occlusionCurrent_.humanStencil = 0;
    occlusionCurrent_.humanDepth = 0;
  }

  WorldOrientation device = SampleOrientation(w.device, static_cast<float>(time_));
  if (device != lastDeviceOrientation_) {
    lastDeviceOrientation_ = device;
    if (onDeviceOrientationChanged) onDeviceOrientationChanged(device);
  }
  WorldDevice shown = w.device;
  WorldOrientation orientation = device;
  if (drivesScreen_) {
    Screen::SetOrientationFollowsSize(false);
    Screen::SetDeviceOrientation(ToScreen(device));
    orientation = FromScreen(Screen::orientation());
    bool portrait = orientation == WorldOrientation::Portrait || orientation == WorldOrientation::PortraitUpsideDown;
    int lo = std::min(w.device.screenSize.x, w.device.screenSize.y),
        hi = std::max(w.device.screenSize.x, w.device.screenSize.y);
    glm::ivec2 size = portrait ? glm::ivec2(lo, hi) : glm::ivec2(hi, lo);
    if (Screen::width() != size.x || Screen::height() != size.y) Screen::SetSize(size.x, size.y);
    Screen::SetDpi(w.device.dpi);
    shown.screenSize = size;
  }
  WorldPose viewer;
  if (viewerOverride_) {
    viewer = *viewerOverride_;
  } else if (interactive_) {
    interactive_->Step(dt);
    viewer = interactive_->pose();
  } else {
    viewer = SampleCameraPath(w.cameraPath, static_cast<float>(time_));
  }
  camera_ = std::make_unique<SimCamera>(shown, viewer, orientation);

  if (!running_) return;
  if (planeRunning_ && f.planeDetection)
    Merge(pendingPlanes_, planes_->Step(*camera_, dt, detectHorizontal_, detectVertical_));
  if (imageRunning_ && f.imageTracking && matcher_) {
    Merge(pendingImages_, images_->Step(*camera_, library_, *matcher_, [this] { return AcquireFrame().get(); }));
  }
}

std::shared_ptr<const CameraImageFrame> ARSimulator::AcquireFrame() {
  if (!running_ || !source_) return nullptr;
  if (renderedFrame_ != frame_) {
    renderedFrame_ = frame_;
    if (!frameImage_ || frameImage_.use_count() > 1) frameImage_ = std::make_shared<CameraImageFrame>();
    static const int kSection = FrameProfile::Section("simulated camera");
    FrameProfile::Scope profile(kSection);
    source_->SetSceneTime(time_);
    renderedOk_ = source_->Render(*scene_, *camera_, *frameImage_);
  }
  return renderedOk_ ? frameImage_ : nullptr;
}

void ARSimulator::ResetSession() {
  Merge(pendingPlanes_, planes_->Reset());
  Merge(pendingImages_, images_->Reset());
}

void ARSimulator::SetPlaneDetection(bool running, bool horizontal, bool vertical) {
  planeRunning_ = running;
  detectHorizontal_ = horizontal;
  detectVertical_ = vertical;
}

SimPlaneChanges ARSimulator::TakePlaneChanges() { return std::exchange(pendingPlanes_, {}); }

void ARSimulator::SetImageTracking(bool running, std::vector<SimReferenceImage> library) {
  imageRunning_ = running;
  library_ = std::move(library);
}

SimImageChanges ARSimulator::TakeImageChanges() { return std::exchange(pendingImages_, {}); }

}  // namespace engine::sim
