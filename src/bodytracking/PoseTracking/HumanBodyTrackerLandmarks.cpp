/*
 * Feeds camera pictures to the pose graph in a chain of coroutines and moves the joint markers by
 * the world landmarks that come back. OnEnable starts Run once; Run awaits Setup, then repeats
 * Tick until a step returns false, is cancelled or throws. Run pauses itself after set-up, so no
 * picture is processed until the paused flag is cleared. The component may be destroyed during an
 * await, so the coroutines hold a Ref to it and their own copy of the token, and check these
 * before using members again. OnDestroy cancels the token and closes the graph.
 */
#include "src/bodytracking/PoseTracking/HumanBodyTrackerLandmarks.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Paths.h"
#include "engine/pose/ImageFrame.h"
#include "engine/pose/TextureTransfer.h"
#include "engine/render/Camera.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceledException.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/bodytracking/PoseTracking/PoseSetter.h"

namespace quillora {

using namespace engine;
using namespace engine::pose;

void PoseStopwatch::Start() {
  if (running_) return;
  started_ = std::chrono::steady_clock::now();
  running_ = true;
}

void PoseStopwatch::Stop() {
  if (!running_) return;
  elapsed_ += std::chrono::steady_clock::now() - started_;
  running_ = false;
}

// A stretch still running is added to the finished ones, so stopping and restarting never sets the
// count back. One millisecond is 1,000,000 ns and reads as 10,000 ticks.
int64_t PoseStopwatch::ElapsedTicks() const {
  auto total = elapsed_;
  if (running_) total += std::chrono::steady_clock::now() - started_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(total).count() / 100;
}

HumanBodyTrackerLandmarks::HumanBodyTrackerLandmarks() : cancellationToken(cancellation_.Token()) {}

HumanBodyTrackerLandmarks::~HumanBodyTrackerLandmarks() = default;

int HumanBodyTrackerLandmarks::SwapLeftRightLandmarks(int landmark) {
  if (landmark < 1 || landmark > 32) return landmark;
  // The six eye landmarks come as three left, then three right, so the partner is three away: 2
  // gives 5. From 7 on, left is odd and right is the next even number: 11 gives 12, 24 gives 23.
  // The nose and numbers outside the list come back unchanged.
  if (landmark <= 6) return landmark <= 3 ? landmark + 3 : landmark - 3;
  return landmark % 2 == 1 ? landmark + 1 : landmark - 1;
}

int HumanBodyTrackerLandmarks::RotationOf(ScreenOrientation orientation) {
  switch (orientation) {
    case ScreenOrientation::Portrait: return 90;
    case ScreenOrientation::PortraitUpsideDown: return 270;
    case ScreenOrientation::LandscapeLeft: return 0;
    case ScreenOrientation::LandscapeRight: return 180;
    default: return 0;
  }
}

void HumanBodyTrackerLandmarks::OnEnable() {
  // The flag is never cleared, so disabling and enabling again does not start a second loop beside
  // the first.
  if (runStarted_) return;
  runStarted_ = true;
  Run().Forget();
}

Task<bool> HumanBodyTrackerLandmarks::Setup() {
  const Ref<HumanBodyTrackerLandmarks> self(this);
  const CancellationToken token = cancellationToken;
  // The stopwatch starts as the last step of set-up, so a running one means that everything below
  // has already been done.
  if (stopwatch.IsRunning()) co_return true;
  if (!SupportsAsyncGPUReadback()) co_return false;
  // RGBA32 takes four bytes a pixel, which the row stride of width * 4 in Tick relies on: 2560
  // bytes for a width of 640.
  inputTexture = Texture2D::Create(_width, _height, TextureFormat::RGBA32, false);
  _resourceManager =
      modelSourceDirectory.empty()
          ? std::make_shared<ResourceManager>()
          : std::make_shared<ResourceManager>(modelSourceDirectory,
                                              (std::filesystem::path(Paths::temporaryCachePath()) / "pose").string());
  // Kept by the frame: the component may go while a copy runs.
  const std::shared_ptr<ResourceManager> resources = _resourceManager;
  for (const char* model : {"pose_detection.bytes", "pose_landmark_full.bytes"}) {
    Task<void> prepare = resources->PrepareAssetAsync(model, true);
    co_await std::move(prepare);
  }
  // The downloads may outlast the component, so no member is touched between the first await and
  // this check.
  if (!self || token.IsCancellationRequested()) co_return false;

  _graph = std::make_unique<CalculatorGraph>(resources);
  AssertOk(_graph->Initialize(_configAsset));
  AssertOk(_graph->AddOutputStreamPoller("pose_landmarks", poseLandmarksStream, true));
  AssertOk(_graph->AddOutputStreamPoller("pose_world_landmarks", poseWorldLandmarksStream, true));
  SidePackets sidePackets;
  sidePackets["input_horizontally_flipped"] = Packet::Make(false);
  sidePackets["input_vertically_flipped"] = Packet::Make(false);
  sidePackets["model_complexity"] = Packet::Make(1);
  sidePackets["smooth_landmarks"] = Packet::Make(true);
  sidePackets["enable_segmentation"] = Packet::Make(false);
  sidePackets["smooth_segmentation"] = Packet::Make(true);
  sidePackets["output_rotation"] = Packet::Make(0);
  sidePackets["output_horizontally_flipped"] = Packet::Make(false);
  sidePackets["output_vertically_flipped"] = Packet::Make(false);
  AssertOk(_graph->StartRun(sidePackets));

  Camera* main = Camera::main();
  if (!main) {
    // Landmarks are placed from the camera; without one there is nothing to track against.
    Debug::LogError("PoseTracking: no main camera");
    co_return false;
  }
  cameraTrans = main->transform();
  stopwatch.Start();
  co_return true;
}

Task<void> HumanBodyTrackerLandmarks::Run() {
  const Ref<HumanBodyTrackerLandmarks> self(this);
  const CancellationToken token = cancellationToken;
  bool ready = false;
  try {
    Task<bool> setup = Setup();
    ready = co_await std::move(setup);
  } catch (const OperationCanceledException&) {
    // Cancelled set-up leaves setupFinished false, unlike set-up that failed.
    co_return;
  } catch (const std::exception& e) {
    // A failed set-up ends like a refused one: finished, not ready, so the availability turns NotAvailable.
    Debug::LogException(e);
    ready = false;
  }
  if (!self) co_return;
  // Set for failed set-up too. Whether tracking can be used is told by IsReady, which reads the
  // stopwatch.
  setupFinished = true;
  paused = true;
  if (!ready) {
    Debug::LogError("Setup faild");
    co_return;
  }
  try {
    for (;;) {
      // Awaiters are named locals throughout: g++ 12 destroys non-trivial temporaries of a co_await expression
      // twice.
      auto whilePaused = WaitWhile([self] { return self && self->paused; }, token);
      // The predicate turns false once the component is gone, so the wait can end and the check
      // below leaves the loop.
      co_await whilePaused;
      if (!self || token.IsCancellationRequested()) break;
      Task<bool> step = self->Tick();
      const bool goOn = co_await std::move(step);
      if (!goOn) break;
    }
  } catch (const OperationCanceledException&) {
  } catch (...) {
    // A graph failure ends tracking: the stopwatch stops with it, so nobody reads the tracker as running.
    if (self) self->stopwatch.Stop();
    throw;
  }
  if (self) self->stopwatch.Stop();
}

Task<bool> HumanBodyTrackerLandmarks::Tick() {
  const Ref<HumanBodyTrackerLandmarks> self(this);
  const CancellationToken token = cancellationToken;
  std::shared_ptr<Texture2D> texture;
  std::exception_ptr failure;
  // The predicate writes to locals of this coroutine, which stay alive while it is suspended. An
  // exception from the container is carried out in `failure` and thrown again after the wait,
  // where it reaches the handlers in Run.
  auto untilImage = WaitUntil(
      [self, &texture, &failure] {
        if (!self) return true;
        ARCameraImageContainer* container = self->arCameraImageContainer.get();
        if (!container) return false;
        try {
          texture = container->GetCameraImage(TextureFormat::RGB24);
        } catch (...) {
          failure = std::current_exception();
          return true;
        }
        return texture != nullptr;
      },
      token);
  co_await untilImage;
  if (failure) std::rethrow_exception(failure);
  if (!self || !_graph) co_return false;
  sourceTexture = texture;
  if (!inputTexture || !ConvertTexture(*texture, *inputTexture)) {
    Debug::LogError("PoseTracking: ConvertCameraImage faild.");
    // True skips just this picture and lets Run go on; false would end tracking for good.
    co_return true;
  }

  Task<ReadbackResult> request = RequestAsyncReadback(inputTexture, 0, token);
  ReadbackResult readback = co_await std::move(request);
  if (!self || token.IsCancellationRequested()) co_return false;
  if (readback.hasError) co_return true;

  // The bytes keep the texture's rows, bottom row first: the graph sees the camera picture upside down.
  ImageFrame frame(ImageFormat::SRGBA, readback.width, readback.height, readback.width * 4, std::move(readback.data));
  // Ticks of 100 ns divided by 10 give microseconds: 25,000 ticks become 2,500. If 2,500 was also
  // the last time sent, the next line makes it 2,501.
  Timestamp timestamp = stopwatch.ElapsedTicks() / 10;
  // The graph refuses a repeated time; a coarse clock must not end tracking.
  if (lastTimestamp_ != kUnsetTimestamp && timestamp <= lastTimestamp_) timestamp = lastTimestamp_ + 1;
  lastTimestamp_ = timestamp;
  // Picture and rotation carry the same timestamp, which ties the rotation to this very picture.
  AssertOk(_graph->AddPacketToInputStream("input_video", Packet::Make(std::move(frame), timestamp)));
  AssertOk(_graph->AddPacketToInputStream("input_rotation_stream",
                                          Packet::Make(RotationOf(Screen::orientation()), timestamp)));

  auto endOfFrame = WaitForEndOfFrame(token);
  co_await endOfFrame;
  if (!self || token.IsCancellationRequested()) co_return false;

  Packet landmarks;
  // This packet is taken from its stream but not used further; the markers are placed from the
  // world landmarks alone.
  poseLandmarksStream.Next(landmarks);
  Packet world;
  if (poseWorldLandmarksStream.Next(world))
    if (const LandmarkList* list = world.Get<LandmarkList>(); list && !list->landmark.empty()) PlaceMarkers(*list);
  co_return true;
}

void HumanBodyTrackerLandmarks::PlaceMarkers(const LandmarkList& list) {
  GameObject* root = modelRoot.get();
  Transform* camera = cameraTrans.get();
  if (!root || !camera) return;
  for (PoseSetter* setter : root->GetComponentsInChildren<PoseSetter>(false)) {
    // The marker for LeftWrist (15) therefore takes landmark 16, and the one for RightWrist takes
    // 15.
    const int m = SwapLeftRightLandmarks(static_cast<int>(setter->GetBodyLandmark()));
    if (m < 0 || m >= static_cast<int>(list.landmark.size())) continue;
    const Landmark& l = list.landmark[static_cast<size_t>(m)];
    // UpdatePos adds initPos to what it receives, so the call below subtracts it first and the
    // local position comes out unchanged.
    if (!std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.z)) {
      // A landmark the model could not place: the marker stays and counts as unseen, so no NaN reaches the IK.
      setter->UpdatePos(setter->transform()->localPosition() - setter->initPos, false);
      continue;
    }
    // The offset is added in camera space, before the transform: a landmark at (0, 0, 0) ends up
    // two units along the camera's own z axis, wherever the camera points.
    const Vector3 position = camera->TransformPoint(Vector3(l.x, l.y, l.z) + Vector3(0, 0, 2));
    // A visibility of exactly 0.5 counts as unseen.
    setter->UpdatePos(position, l.visibility > 0.5f);
  }
}

void HumanBodyTrackerLandmarks::OnDestroy() {
  // Cancelled before the graph goes, so that a coroutine resuming later finds the token set and
  // stops.
  cancellation_.Cancel();
  if (!_graph) return;
  // A graph that never started has nothing to finish.
  if (_graph->running()) {
    // A status error while finishing is only logged, and the graph is still released below.
    try {
      AssertOk(_graph->CloseInputStream("input_video"));
      AssertOk(_graph->WaitUntilDone());
    } catch (const StatusError& e) {
      Debug::LogException(e);
    }
  }
  _graph.reset();
}

}  // namespace quillora
