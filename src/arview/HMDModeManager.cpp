/*
 * Switches between the plain AR camera view and the two-eye head-mounted view, and keeps the
 * viewing settings in step between sliders, eyes, lens distortion and PlayerPrefs. A slider change
 * runs its setter, which applies the value and then stores it; Start sends the saved values down
 * that same path. Entering head-mounted mode saves the AR camera's culling mask and leaving
 * restores it, so the two have to alternate, which the isHmdMode checks ensure.
 */
#include "src/arview/HMDModeManager.h"

#include "engine/ar/ARCameraBackground.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/tasks/Awaitables.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/common/ScreenOrientationManager.h"

namespace quillora {

using engine::PlayerPrefs;

namespace {
void Store(const char* key, float value) {
  PlayerPrefs::SetFloat(key, value);
  // Saved at once, so each slider change is written out without waiting for a later save.
  PlayerPrefs::Save();
}
}  // namespace

// There is no separate mode flag: the left eye object's own active state is the mode, so
// activating or deactivating that object elsewhere changes the answer.
bool HMDModeManager::isHmdMode() const { return hmdLeftCameraObj && hmdLeftCameraObj->activeSelf(); }

void HMDModeManager::SwapMode() {
  if (isHmdMode())
    SetToCameraMode();
  else
    SetToHmdMode();
}

void HMDModeManager::Start() {
  if (hmdLeftCameraObj) hmdLeftCameraShader = hmdLeftCameraObj->GetComponent<HMDCameraShader>();
  if (hmdRightCameraObj) hmdRightCameraShader = hmdRightCameraObj->GetComponent<HMDCameraShader>();

  const float ipd = PlayerPrefs::GetFloat(PlayerPrefsKey::HMDModeIPD, defaultIpd);
  const float eyeScreenDistance =
      PlayerPrefs::GetFloat(PlayerPrefsKey::HMDModeEyeScreenDistance, defaultEyeScreenDistance);
  const float verticalPosition =
      PlayerPrefs::GetFloat(PlayerPrefsKey::HMDModeImageVerticalPosition, defaultImageVerticalPosition);
  const float k1 = PlayerPrefs::GetFloat(PlayerPrefsKey::HMDLensDistortionK1, defaultLensDistortionK1);
  const float k2 = PlayerPrefs::GetFloat(PlayerPrefsKey::HMDLensDistortionK2, defaultLensDistortionK2);

  // Held off while the values arrive one by one; turning it on at the end computes each eye's
  // placement with all of them set.
  ForEachEye([](HMDCameraShader& e) { e._autoUpdate = false; });

  if (ipdSlider) {
    // Listener first, value second: the change raised by setValue then reaches SetIpd. In the
    // other order the slider would show the saved value without the eyes receiving it.
    ipdSlider->onValueChanged.Add(this, &HMDModeManager::SetIpd);
    ipdSlider->setValue(ipd);
  }
  if (eyeScreenDistanceSlider) {
    eyeScreenDistanceSlider->onValueChanged.Add(this, &HMDModeManager::SetEyeScreenDistance);
    eyeScreenDistanceSlider->setValue(eyeScreenDistance);
  }
  if (imageVerticalPositionSlider) {
    imageVerticalPositionSlider->onValueChanged.Add(this, &HMDModeManager::SetVerticalPosition);
    imageVerticalPositionSlider->setValue(verticalPosition);
  }
  if (lensDistortionK1Slider) lensDistortionK1Slider->onValueChanged.Add(this, &HMDModeManager::SetLendDistortionK1);
  if (lensDistortionK2Slider) lensDistortionK2Slider->onValueChanged.Add(this, &HMDModeManager::SetLendDistortionK2);
  if (lensDistortionK1Slider) lensDistortionK1Slider->setValue(k1);
  if (lensDistortionK2Slider) lensDistortionK2Slider->setValue(k2);

  ForEachEye([](HMDCameraShader& e) { e.setAutoUpdate(true); });
}

void HMDModeManager::OnDestroy() {
  // Undoes the registrations of Start with the same object and method pairs, so a slider that
  // outlives this manager does not call into it.
  if (ipdSlider) ipdSlider->onValueChanged.Remove(this, &HMDModeManager::SetIpd);
  if (eyeScreenDistanceSlider)
    eyeScreenDistanceSlider->onValueChanged.Remove(this, &HMDModeManager::SetEyeScreenDistance);
  if (imageVerticalPositionSlider)
    imageVerticalPositionSlider->onValueChanged.Remove(this, &HMDModeManager::SetVerticalPosition);
  if (lensDistortionK1Slider) lensDistortionK1Slider->onValueChanged.Remove(this, &HMDModeManager::SetLendDistortionK1);
  if (lensDistortionK2Slider) lensDistortionK2Slider->onValueChanged.Remove(this, &HMDModeManager::SetLendDistortionK2);
}

void HMDModeManager::SetIpd(float value) {
  ForEachEye([&](HMDCameraShader& e) { e.SetIpd(value); });
  Store(PlayerPrefsKey::HMDModeIPD, value);
}

void HMDModeManager::SetEyeScreenDistance(float value) {
  ForEachEye([&](HMDCameraShader& e) { e.SetEyeScreenDistance(value); });
  Store(PlayerPrefsKey::HMDModeEyeScreenDistance, value);
}

void HMDModeManager::SetVerticalPosition(float value) {
  ForEachEye([&](HMDCameraShader& e) { e.SetImageVerticalPosition(value); });
  Store(PlayerPrefsKey::HMDModeImageVerticalPosition, value);
}

void HMDModeManager::SetLendDistortionK1(float value) {
  // Distortion goes to the changer instead of the eyes; the value is stored even when there is no
  // changer.
  if (lensDistortionChanger) lensDistortionChanger->onValueChangedK1(value);
  Store(PlayerPrefsKey::HMDLensDistortionK1, value);
}

void HMDModeManager::SetLendDistortionK2(float value) {
  if (lensDistortionChanger) lensDistortionChanger->onValueChangedK2(value);
  Store(PlayerPrefsKey::HMDLensDistortionK2, value);
}

void HMDModeManager::RevertToDefaultSettings() {
  const float ipd = defaultIpd, distance = defaultEyeScreenDistance, vertical = defaultImageVerticalPosition;
  const float k1 = defaultLensDistortionK1, k2 = defaultLensDistortionK2;
  ForEachEye([](HMDCameraShader& e) { e._autoUpdate = false; });
  if (ipdSlider) ipdSlider->setValue(ipd);
  if (eyeScreenDistanceSlider) eyeScreenDistanceSlider->setValue(distance);
  if (imageVerticalPositionSlider) imageVerticalPositionSlider->setValue(vertical);
  if (lensDistortionK1Slider) lensDistortionK1Slider->setValue(k1);
  if (lensDistortionK2Slider) lensDistortionK2Slider->setValue(k2);
  // The eyes get the defaults directly as well, so the reset does not depend on a slider being
  // present or reporting a change. With auto-update off, SetIpd only moves the eye.
  ForEachEye([&](HMDCameraShader& e) {
    e.SetIpd(ipd);
    e.eyeScreenDistance = distance;
    e.verticalPosition = vertical;
  });
  ForEachEye([](HMDCameraShader& e) { e.setAutoUpdate(true); });
  // Same reason for the distortion values: they are applied even without K1 and K2 sliders.
  if (lensDistortionChanger) {
    lensDistortionChanger->onValueChangedK1(k1);
    lensDistortionChanger->onValueChangedK2(k2);
  }
  // All five are set before a single Save, where Store would save after each one.
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDModeIPD, ipd);
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDModeEyeScreenDistance, distance);
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDModeImageVerticalPosition, vertical);
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDLensDistortionK1, k1);
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDLensDistortionK2, k2);
  PlayerPrefs::Save();
}

void HMDModeManager::SetToHmdMode() {
  // A second entry must not repeat this block: the mask is already 0 by then, and saving it would
  // lose the real one, leaving the AR camera drawing nothing after the return to camera mode.
  if (!isHmdMode()) {
    ScreenOrientationManager::LimitOrientation(false, true, true, false);
    const auto o = engine::Screen::orientation();
    // A screen already in either landscape orientation is left as it is; LandscapeRight is not
    // flipped to LandscapeLeft.
    if (o != engine::ScreenOrientation::LandscapeLeft && o != engine::ScreenOrientation::LandscapeRight)
      engine::Screen::setOrientation(engine::ScreenOrientation::LandscapeLeft);
    if (arCameraObj) {
      if (auto* camera = arCameraObj->GetComponent<engine::Camera>()) {
        arCameraCullingMask = camera->cullingMask;
        // The camera object stays active but draws no layers; with its background off too, the eye
        // cameras supply the picture.
        camera->cullingMask = 0;
      }
      if (auto* background = arCameraObj->GetComponent<engine::ARCameraBackground>()) background->setEnabled(false);
    }
    if (hmdLeftCameraObj) hmdLeftCameraObj->SetActive(true);
    if (hmdRightCameraObj) hmdRightCameraObj->SetActive(true);
  }
  // Outside the block, so a repeated call in head-mounted mode still refreshes the eyes.
  RefreshEyesNextFrame().Forget();
}

engine::Task<void> HMDModeManager::RefreshEyesNextFrame() {
  // The manager may be destroyed during the wait, so this reference is tested before any member is
  // touched.
  const engine::Ref<HMDModeManager> self(this);
  co_await engine::NextFrame();
  if (!self) co_return;
  ForEachEye([](HMDCameraShader& e) { e.UpdateScreen(); });
  // Ends the forced LandscapeLeft one frame later and hands the choice back to auto-rotation.
  engine::Screen::setOrientation(engine::ScreenOrientation::AutoRotation);
}

void HMDModeManager::SetToCameraMode() {
  // Without a preceding entry there is no saved mask to restore, so a call in camera mode changes
  // nothing.
  if (!isHmdMode()) return;
  ScreenOrientationManager::LimitOrientation(true, true, true, true);
  if (hmdLeftCameraObj) hmdLeftCameraObj->SetActive(false);
  if (hmdRightCameraObj) hmdRightCameraObj->SetActive(false);
  if (arCameraObj) {
    if (auto* background = arCameraObj->GetComponent<engine::ARCameraBackground>()) background->setEnabled(true);
    if (auto* camera = arCameraObj->GetComponent<engine::Camera>()) camera->cullingMask = arCameraCullingMask;
  }
}

}  // namespace quillora
