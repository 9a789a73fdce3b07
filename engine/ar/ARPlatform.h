#pragma once

#include <memory>

#include "engine/core/Behaviour.h"

namespace engine {

class ARDevice;
class ARPlaneManager;
class ARTrackedImageManager;

// A component that the AR update drives. Subclasses call ARManager::OnEnable/OnDisable from their own.
class ARManager : public Behaviour {
 public:
  // Runs at LoopHook::ARUpdate after the device has stepped, managers by ascending `arOrder`.
  virtual void OnARUpdate(ARDevice& device) = 0;
  virtual int arOrder() const { return 0; }

  void OnEnable() override;
  void OnDisable() override;
};

// The AR device the managers talk to. The app (or a test) starts it with a device (the simulator); the loop hook
// then steps the device once per frame at LoopHook::ARUpdate and lets every enabled manager report.
class ARPlatform {
 public:
  static void Start(std::shared_ptr<ARDevice> device);
  static void Stop();
  static ARDevice* device();

  static void Register(ARManager* manager);
  static void Unregister(ARManager* manager);
  // The first enabled manager of each kind (raycasts resolve their trackables through them).
  static ARPlaneManager* planeManager();
  static ARTrackedImageManager* trackedImageManager();

  // The body of the loop hook.
  static void Update();
};

}  // namespace engine
