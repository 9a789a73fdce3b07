#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/platform/Screen.h"
#include "engine/pose/CalculatorGraph.h"
#include "engine/pose/Landmark.h"
#include "engine/pose/ResourceManager.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace quillora {

class ARCameraImageContainer;

// Elapsed time in ticks of 100 ns, as the packets' time base.
class PoseStopwatch {
 public:
  void Start();
  void Stop();
  bool IsRunning() const { return running_; }
  int64_t ElapsedTicks() const;

 private:
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::duration elapsed_{};
  bool running_ = false;
};

// Follows the body of a person in the camera picture through the pose-landmark graph and moves the joint markers
// under modelRoot to where the landmarks would be with the person 2 m in front of the camera (each marker takes
// its partner landmark of the other side, as the graph sees the picture mirrored).
class HumanBodyTrackerLandmarks : public engine::Behaviour {
  // First: cancellationToken below is taken from it at construction.
  engine::CancellationTokenSource cancellation_;

 public:
  HumanBodyTrackerLandmarks();
  HumanBodyTrackerLandmarks(const HumanBodyTrackerLandmarks&) = delete;
  ~HumanBodyTrackerLandmarks() override;

  // Scene.
  std::string _configAsset;
  int _width = 640;
  int _height = 480;
  engine::Ref<engine::GameObject> modelRoot;
  engine::Ref<ARCameraImageContainer> arCameraImageContainer;
  // Folder the model files are copied from; empty: the packaged assets.
  std::string modelSourceDirectory;

  // Made at set-up.
  std::unique_ptr<engine::pose::CalculatorGraph> _graph;
  std::shared_ptr<engine::pose::ResourceManager> _resourceManager;
  std::shared_ptr<engine::Texture2D> sourceTexture;
  std::shared_ptr<engine::Texture2D> inputTexture;
  engine::CancellationToken cancellationToken;
  PoseStopwatch stopwatch;
  engine::pose::OutputStreamPoller poseLandmarksStream;
  engine::pose::OutputStreamPoller poseWorldLandmarksStream;
  bool setupFinished = false;
  bool paused = false;
  engine::Ref<engine::Transform> cameraTrans;

  bool IsReady() const { return stopwatch.IsRunning(); }
  bool Paused() const { return paused; }
  void setPaused(bool value) { paused = value; }
  bool IsSetuped() const { return setupFinished; }

  engine::Task<bool> Setup();
  engine::Task<bool> Tick();

  static int SwapLeftRightLandmarks(int landmark);
  // Degrees the picture is turned for the graph: portrait 90, upside down 270, landscape left 0, right 180.
  static int RotationOf(engine::ScreenOrientation orientation);

  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Task<void> Run();
  void PlaceMarkers(const engine::pose::LandmarkList& landmarks);

  engine::pose::Timestamp lastTimestamp_ = engine::pose::kUnsetTimestamp;
  bool runStarted_ = false;
};

}  // namespace quillora
