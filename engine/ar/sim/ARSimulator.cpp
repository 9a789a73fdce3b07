/*
 * Plays the part of an AR device by stepping a simulated world frame by frame. Update advances the
 * clock, settles what was requested, builds the camera for the new pose and then steps the plane
 * and image trackers with it. The trackers' changes pile up in the pending sets until a Take call
 * empties them, while the getters translate the current camera, world and trackers into engine
 * types. The camera picture is made on demand and cached per frame number, so the image tracker
 * and outside callers share one rendering.
 */
#include "engine/ar/sim/ARSimulator.h"

#include <algorithm>
#include <utility>

#include "engine/ar/sim/GlmBridge.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/ar/sim/WorldMeshes.h"
#include "engine/core/FrameProfile.h"
#include "engine/platform/Screen.h"

namespace engine::sim {
namespace {

// Folds one frame's changes into the pending ones: an id added and removed before anyone looked is forgotten.
template <class C>
void Merge(C& pending, const C& now) {
  // Additions go first and removals last, so one batch resolves in the order of an id's life. With
  // 7 pending as added, updates of 7 and 9 record just 9, since an added id is read in full
  // anyway. Removing both afterwards drops 7 without trace and leaves 9 in removed alone.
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

// Converts by number, so the two enums must keep equal values for equal orientations.
ScreenOrientation ToScreen(WorldOrientation o) { return static_cast<ScreenOrientation>(static_cast<int>(o)); }

// Values 1 to 4 carry over by number; anything else, such as 0 or 5, becomes Portrait so that the
// camera gets a definite orientation.
WorldOrientation FromScreen(ScreenOrientation o) {
  int v = static_cast<int>(o);
  return v >= 1 && v <= 4 ? static_cast<WorldOrientation>(v) : WorldOrientation::Portrait;
}

}  // namespace

// Both trackers are built from *scene_, so scene_ has to stay declared ahead of them in the class.
ARSimulator::ARSimulator(World world)
    : scene_(std::make_unique<WorldScene>(std::move(world))),
      planes_(std::make_unique<PlaneTracker>(*scene_)),
      images_(std::make_unique<ImageTracker>(*scene_)),
      source_(MakeDefaultCameraImageSource()),
      matcher_(std::make_unique<GreyLevelImageMatcher>()) {
  // A camera for time 0 exists from here on, so the getters that dereference camera_ work before
  // the first Update.
  const WorldPose start = SampleCameraPath(scene_->world().cameraPath, 0.0f);
  camera_ = std::make_unique<SimCamera>(scene_->world().device, start, SampleOrientation(scene_->world().device, 0.0f));
  if (scene_->world().cameraPath.mode == CameraPathMode::Interactive)
    interactive_ = std::make_unique<InteractiveViewer>(start);
}

ARSimulator::~ARSimulator() = default;

void ARSimulator::SetCameraImageSource(std::unique_ptr<ICameraImageSource> source) {
  source_ = std::move(source);
  // Frame numbers start at 0 and grow, so -1 matches none of them and the next AcquireFrame
  // renders with the new source even within the same frame.
  renderedFrame_ = -1;
}

// A null matcher is accepted and makes Update skip image tracking.
void ARSimulator::SetImageMatcher(std::unique_ptr<IImageMatcher> matcher) { matcher_ = std::move(matcher); }

void ARSimulator::Update(float dt) {
  // A negative step counts as 0: the frame number still advances, but time never runs backwards.
  if (dt < 0.0f) dt = 0.0f;
  const World& w = world();
  const WorldFeatures& f = w.device.features;
  ++frame_;
  time_ += dt;

  // What was asked last frame is what the platform has now.
  focusEnabled_ = focusRequested_ && f.autoFocus;
  // Starts from the request each frame and then zeroes what the device lacks; the request itself
  // stays as it was asked.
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
  // The last orientation starts as Unknown, so the first Update already reports any other
  // orientation to the callback.
  if (device != lastDeviceOrientation_) {
    lastDeviceOrientation_ = device;
    if (onDeviceOrientationChanged) onDeviceOrientationChanged(device);
  }
  // A copy, because the screen size below may be replaced while the world's own description stays
  // as loaded.
  WorldDevice shown = w.device;
  WorldOrientation orientation = device;
  if (drivesScreen_) {
    // The device's screen size and dpi are defaults: a display, once there, owns them. Its timeline turns it.
    Screen::SetOrientationFollowsSize(false);
    if (!Screen::hasDisplay()) {
      Screen::SetSize(w.device.screenSize.x, w.device.screenSize.y);
      Screen::SetDpi(w.device.dpi);
    }
    Screen::SetDeviceOrientation(ToScreen(device));
    // Read back from Screen instead of reusing the timeline's value, so the camera agrees with the
    // orientation Screen actually has.
    orientation = FromScreen(Screen::orientation());
    shown.screenSize = {Screen::width(), Screen::height()};
  }
  WorldPose viewer;
  // An override wins over the interactive viewer, which wins over the path. The interactive viewer
  // is not stepped here while overridden, so it carries on from its own last pose afterwards.
  if (viewerOverride_) {
    viewer = *viewerOverride_;
  } else if (interactive_) {
    interactive_->Step(dt);
    viewer = interactive_->pose();
  } else {
    viewer = SampleCameraPath(w.cameraPath, static_cast<float>(time_));
  }
  // Built before the running check, so pose and matrices keep following the viewer while the
  // session is stopped; the trackers below need this frame's camera.
  camera_ = std::make_unique<SimCamera>(shown, viewer, orientation);

  if (!running_) return;
  if (planeRunning_ && f.planeDetection)
    Merge(pendingPlanes_, planes_->Step(*camera_, dt, detectHorizontal_, detectVertical_));
  if (imageRunning_ && f.imageTracking && matcher_) {
    // The picture is rendered just when the tracker calls the lambda. The raw pointer stays valid
    // during the step because frameImage_ still owns the buffer.
    Merge(pendingImages_, images_->Step(*camera_, library_, *matcher_, [this] { return AcquireFrame().get(); }));
  }
}

// Returns null while the session is stopped, without a source, or when rendering failed. A failure
// is cached like a success, so the source is not asked again until the next frame.
std::shared_ptr<const CameraImageFrame> ARSimulator::AcquireFrame() {
  if (!running_ || !source_) return nullptr;
  if (renderedFrame_ != frame_) {
    renderedFrame_ = frame_;
    // A use count above 1 means someone outside still holds the last picture, so a new buffer is
    // made; otherwise the old one is overwritten.
    if (!frameImage_ || frameImage_.use_count() > 1) frameImage_ = std::make_shared<CameraImageFrame>();
    static const int kSection = FrameProfile::Section("simulated camera");
    FrameProfile::Scope profile(kSection);
    source_->SetSceneTime(time_);
    renderedOk_ = source_->Render(*scene_, *camera_, *frameImage_);
  }
  return renderedOk_ ? frameImage_ : nullptr;
}

// The removals go through Merge, so a plane or image whose addition was not yet taken disappears
// silently instead of being reported as removed.
void ARSimulator::ResetSession() {
  Merge(pendingPlanes_, planes_->Reset());
  Merge(pendingImages_, images_->Reset());
}

// Stores the settings for the next Update; switching detection off here removes no planes.
void ARSimulator::SetPlaneDetection(bool running, bool horizontal, bool vertical) {
  planeRunning_ = running;
  detectHorizontal_ = horizontal;
  detectVertical_ = vertical;
}

// Leaves an empty set behind, so each change is handed out once and a second call in the same
// frame returns nothing.
SimPlaneChanges ARSimulator::TakePlaneChanges() { return std::exchange(pendingPlanes_, {}); }

// Replaces the whole library. It is taken by value so that keys and grey pictures can be moved
// instead of copied.
void ARSimulator::SetImageTracking(bool running, std::vector<ARDeviceReferenceImage> library) {
  imageRunning_ = running;
  library_.clear();
  for (ARDeviceReferenceImage& e : library)
    library_.push_back({std::move(e.key), ToGlm(e.size), e.width, e.height, std::move(e.grey)});
}

SimImageChanges ARSimulator::TakeImageChanges() { return std::exchange(pendingImages_, {}); }

ARDeviceFeatures ARSimulator::features() const {
  const WorldFeatures& f = world().device.features;
  // Filled by position, so the order must follow the fields of ARDeviceFeatures.
  return {f.planeDetection, f.environmentDepth, f.peopleOcclusion, f.meshing, f.bodyTracking3D};
}

XRCameraIntrinsics ARSimulator::intrinsics() const {
  const WorldCamera& c = world().device.camera;
  return {ToEngine(c.focalLength), ToEngine(c.principalPoint), {c.imageSize.x, c.imageSize.y}};
}

Pose ARSimulator::cameraPose() const { return ToEngine(camera_->viewer()); }
Matrix4x4 ARSimulator::projectionMatrix() const { return ToEngine(camera_->ProjectionMatrix()); }
Matrix4x4 ARSimulator::displayMatrix() const { return ToEngine(camera_->DisplayMatrix()); }

// Uses a temporary camera with the current pose and orientation but another view size; the frame's
// own camera is untouched.
Matrix4x4 ARSimulator::DisplayMatrixFor(Vector2Int viewSize) const {
  WorldDevice shown = world().device;
  shown.screenSize = {viewSize.x, viewSize.y};
  return ToEngine(SimCamera(shown, camera_->viewer(), camera_->orientation()).DisplayMatrix());
}

engine::Ray ARSimulator::ScreenPointToRay(Vector2 screenPoint) const {
  // The unqualified Ray is the simulator's glm type, while engine::Ray is the one callers see.
  Ray r = camera_->ScreenRay(ToGlm(screenPoint));
  return engine::Ray(ToEngine(r.origin), ToEngine(r.direction));
}

// An unknown id returns false and leaves out unchanged.
bool ARSimulator::TryGetPlane(uint64_t id, ARDevicePlane& out) const {
  const SimPlane* p = planes_->Find(id);
  if (!p) return false;
  out.id = p->id;
  out.pose = ToEngine(p->pose);
  out.size = ToEngine(p->size);
  // Cleared first because callers may pass the same object again, and old corners would otherwise
  // stay in front of the new ones.
  out.boundary.clear();
  for (glm::vec2 b : p->boundary) out.boundary.push_back(ToEngine(b));
  out.alignment = static_cast<PlaneAlignment>(p->alignment);
  return true;
}

// Plane hits come first and the feature point last; the list is not sorted by distance here.
std::vector<ARDeviceRaycastHit> ARSimulator::Raycast(const engine::Ray& ray, TrackableType types) const {
  std::vector<ARDeviceRaycastHit> hits;
  const Ray r{ToGlm(ray.origin), ToGlm(ray.direction)};
  if (uint32_t planeMask = static_cast<uint32_t>(types & TrackableType::Planes))
    for (const SimPlaneHit& h : planes_->Raycast(r, planeMask))
      hits.push_back({h.plane, static_cast<TrackableType>(h.type), h.distance, ToEngine(h.pose)});
  // A feature point wherever a surface has been in view.
  if (HasAny(types, TrackableType::FeaturePoint)) {
    auto s = scene_->Raycast(r, world().tracking.maxDistance);
    // A surface counts once the plane tracker has had it in view. The hit carries id 0, as it
    // belongs to no plane, and takes its rotation from the surface, not from the ray.
    if (s && planes_->SurfaceInView(s->surface))
      hits.push_back({0,
                      TrackableType::FeaturePoint,
                      s->distance,
                      {ToEngine(s->point), ToEngine(world().surfaces[static_cast<size_t>(s->surface)].pose.rotation)}});
  }
  return hits;
}

bool ARSimulator::TryGetTrackedImage(uint64_t id, ARDeviceTrackedImage& out) const {
  const SimTrackedImage* i = images_->Find(id);
  if (!i) return false;
  out = {i->id, i->referenceKey, ToEngine(i->pose), ToEngine(i->size), static_cast<TrackingState>(i->state)};
  return true;
}

// Builds new meshes on each call, whether or not meshing is switched on.
std::vector<ARDeviceMesh> ARSimulator::Meshes() const {
  std::vector<ARDeviceMesh> out;
  for (const WorldSurface& s : world().surfaces)
    out.push_back({s.name, ToEngine(s.pose), MakeRectangleMesh(s.size, "Mesh " + s.name)});
  return out;
}

// Returns true whenever the world has a person, even out of view; callers must check inView.
// Joints are filled in either case.
bool ARSimulator::TryGetBody(ARDeviceBody& out) const {
  const auto& person = world().person;
  if (!person) return false;
  WorldPose root;
  const std::vector<HumanJointPose> joints = PersonJoints(*person, static_cast<float>(time_), &root);
  // Joint positions are relative to the body root, so the hips are rotated and shifted into the
  // world before being projected.
  const glm::vec3 hips = root.position + root.rotation * joints[1].bodyPosition;
  auto px = camera_->ProjectToImage(hips);
  const glm::vec2 size(camera_->sensor().imageSize);
  out.root = ToEngine(root);
  // The upper bounds are exclusive: in a picture 640 wide, x = 639.9 is inside and 640 is not. The
  // hips must also lie within the tracking distance.
  out.inView = px && px->x >= 0 && px->y >= 0 && px->x < size.x && px->y < size.y &&
               glm::length(hips - camera_->viewer().position) <= world().tracking.maxDistance;
  out.joints.resize(joints.size());
  for (size_t i = 0; i < joints.size(); ++i)
    out.joints[i] = {{ToEngine(joints[i].localPosition), ToEngine(joints[i].localRotation)},
                     {ToEngine(joints[i].bodyPosition), ToEngine(joints[i].bodyRotation)}};
  return true;
}

}  // namespace engine::sim
