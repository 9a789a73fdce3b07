#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Slider.h"
#include "src/arview/HMDCameraShader.h"
#include "src/arview/LensDistortionChanger.h"

namespace quillora {

// Switches between the AR camera and the two eye cameras of the head-mounted viewer, keeps the screen in
// landscape while the viewer is used, and binds the five viewer settings to their sliders and the settings store.
class HMDModeManager : public engine::Behaviour {
 public:
  HMDModeManager() = default;
  HMDModeManager(const HMDModeManager&) = delete;

  engine::Ref<engine::GameObject> arCameraObj;
  engine::Ref<engine::GameObject> hmdLeftCameraObj;
  engine::Ref<engine::GameObject> hmdRightCameraObj;
  int arCameraCullingMask = -1;
  engine::Ref<HMDCameraShader> hmdLeftCameraShader;
  engine::Ref<HMDCameraShader> hmdRightCameraShader;
  engine::Ref<LensDistortionChanger> lensDistortionChanger;

  float defaultIpd = 0.064f;
  float defaultEyeScreenDistance = 0.06f;
  float defaultImageVerticalPosition = 0.0f;
  float defaultLensDistortionK1 = 0.257f;
  float defaultLensDistortionK2 = 0.0f;

  engine::Ref<engine::Slider> ipdSlider;
  engine::Ref<engine::Slider> eyeScreenDistanceSlider;
  engine::Ref<engine::Slider> imageVerticalPositionSlider;
  engine::Ref<engine::Slider> lensDistortionK1Slider;
  engine::Ref<engine::Slider> lensDistortionK2Slider;

  // The left eye object is active.
  bool isHmdMode() const;
  void SwapMode();
  void SetToHmdMode();
  void SetToCameraMode();
  void RevertToDefaultSettings();

  void SetIpd(float value);
  void SetEyeScreenDistance(float value);
  void SetVerticalPosition(float value);
  void SetLendDistortionK1(float value);
  void SetLendDistortionK2(float value);

  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> RefreshEyesNextFrame();
  template <class F>
  void ForEachEye(F&& fn) {
    for (HMDCameraShader* eye : {hmdLeftCameraShader.get(), hmdRightCameraShader.get()})
      if (eye) fn(*eye);
  }
};

}  // namespace quillora
