/*
 * Runs the head-mounted mode manager in a small scene and checks what reaches the sliders, the
 * eyes, the lens materials, the screen and the stored preferences. SetUp builds the scene without
 * the manager; a test then stores any preferences it wants found and calls Make, which adds the
 * manager and runs one frame. From there the tests act through the sliders or the manager's own
 * methods and read the results back from the shared fixture objects. Engine state and preferences
 * are global, so they are cleared both before and after a test.
 */
#include <gtest/gtest.h>

#include "engine/ar/ARCameraBackground.h"
#include "engine/core/Core.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "src/arview/HMDModeManager.h"
#include "src/common/PlayerPrefsKey.h"

using namespace quillora;

namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::Screen;
using engine::ScreenOrientation;

// The AR camera, two inactive eyes at the default distance, the lens materials and the five sliders, with the
// scene's initial values equal to the default fields.
class HMDModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    Screen::Reset();
    Screen::SetOrientationFollowsSize(false);
    Screen::SetDeviceOrientation(ScreenOrientation::Portrait);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    arCamera = GameObject::Create("AR Camera");
    // The mask is neither zero nor full, so the mode test can tell a restored mask from a cleared
    // one or a newly made one.
    arCamera->AddComponent<engine::Camera>()->cullingMask = 0x15;
    background = arCamera->AddComponent<engine::ARCameraBackground>();
    for (int i = 0; i < 2; ++i) {
      materials[i] = engine::Material::Create(nullptr);
      materials[i]->SetFloat("_k1", 0.257f);
      materials[i]->SetFloat("_k2", 0);
      eyes[i] = GameObject::Create(i == 0 ? "Left" : "Right", arCamera->transform());
      // Both eyes start inactive, as they are in camera mode; the mode test expects SwapMode to
      // turn them on.
      eyes[i]->SetActive(false);
      // Half of the default distance of 0.064 goes to either side, which agrees with the initial
      // value of sliders[0].
      eyes[i]->transform()->setLocalPosition({i == 0 ? -0.032f : 0.032f, 0, 0});
      eyes[i]->AddComponent<engine::Camera>();
      eyes[i]->AddComponentWith<HMDCameraShader>([&](HMDCameraShader& s) { s.material = materials[i]; });
    }
    // Minimum, maximum and initial value of a slider, in the order of kKeys. The values the tests
    // set stay inside these ranges, for example 0.07 within 0.05 to 0.08.
    const float ranges[5][3] = {
        {0.05f, 0.08f, 0.064f}, {0.03f, 0.1f, 0.06f}, {-0.5f, 0.5f, 0}, {-0.5f, 1, 0.257f}, {-0.5f, 1, 0}};
    for (int i = 0; i < 5; ++i)
      sliders[i] = GameObject::Create("Slider")->AddComponentWith<engine::Slider>([&](engine::Slider& s) {
        s.setMinValue(ranges[i][0]);
        s.setMaxValue(ranges[i][1]);
        s.SetValueWithoutNotify(ranges[i][2]);
      });
  }
  void TearDown() override {
    engine::PlayerLoop::Reset();
    Screen::Reset();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
  }
  // Stored preferences must be in place before this call, since the first test expects them on the
  // sliders as soon as it returns. The lens changer is added first because the manager's setup
  // needs its pointer.
  HMDModeManager* Make() {
    GameObject* go = GameObject::Create("HMDModeManager");
    auto* lens = go->AddComponentWith<LensDistortionChanger>([&](LensDistortionChanger& l) {
      l.hmdMaterialLeft = materials[0];
      l.hmdMaterialRight = materials[1];
    });
    auto* m = go->AddComponentWith<HMDModeManager>([&](HMDModeManager& h) {
      h.arCameraObj = arCamera;
      h.hmdLeftCameraObj = eyes[0];
      h.hmdRightCameraObj = eyes[1];
      h.lensDistortionChanger = lens;
      h.ipdSlider = sliders[0];
      h.eyeScreenDistanceSlider = sliders[1];
      h.imageVerticalPositionSlider = sliders[2];
      h.lensDistortionK1Slider = sliders[3];
      h.lensDistortionK2Slider = sliders[4];
    });
    engine::PlayerLoop::Step();
    return m;
  }
  float EyeX(int i) const { return eyes[i]->transform()->localPosition().x; }
  HMDCameraShader* Eye(int i) const { return eyes[i]->GetComponent<HMDCameraShader>(); }
  // The order matches the sliders array, so kKeys[i] is the key under which the value of
  // sliders[i] is stored.
  static const char* const kKeys[5];

  GameObject* arCamera = nullptr;
  engine::ARCameraBackground* background = nullptr;
  GameObject* eyes[2] = {};
  // The lens changer and the eye shaders get these same materials, so the tests can read the
  // distortion values back here after a slider has moved.
  std::shared_ptr<engine::Material> materials[2];
  engine::Slider* sliders[5] = {};
};

const char* const HMDModeTest::kKeys[5] = {PlayerPrefsKey::HMDModeIPD, PlayerPrefsKey::HMDModeEyeScreenDistance,
                                           PlayerPrefsKey::HMDModeImageVerticalPosition,
                                           PlayerPrefsKey::HMDLensDistortionK1, PlayerPrefsKey::HMDLensDistortionK2};

// Three of the five keys are stored, so one run covers both paths. The stored 0.07 is halved into
// eye positions of -0.035 and 0.035, while the eye to screen distance has no stored value and
// falls back to the default 0.06.
TEST_F(HMDModeTest, StoredValuesReachTheSlidersEyesAndMaterialsAndAFirstRunReadsTheDefaults) {
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDModeIPD, 0.07f);
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDModeImageVerticalPosition, 0.25f);
  PlayerPrefs::SetFloat(PlayerPrefsKey::HMDLensDistortionK1, 0.3f);
  HMDModeManager* m = Make();
  EXPECT_FLOAT_EQ(sliders[0]->value(), 0.07f);
  EXPECT_FLOAT_EQ(EyeX(0), -0.035f);
  EXPECT_FLOAT_EQ(EyeX(1), 0.035f);
  EXPECT_FLOAT_EQ(Eye(0)->verticalPosition, 0.25f);
  EXPECT_FLOAT_EQ(Eye(1)->verticalPosition, 0.25f);
  EXPECT_FLOAT_EQ(sliders[1]->value(), m->defaultEyeScreenDistance);
  EXPECT_FLOAT_EQ(Eye(0)->eyeScreenDistance, 0.06f);
  for (auto& mat : materials) EXPECT_FLOAT_EQ(mat->GetFloat("_k1"), 0.3f);
  EXPECT_TRUE(Eye(0)->autoUpdate() && Eye(1)->autoUpdate());
  // Loading the settings must not switch the mode by itself.
  EXPECT_FALSE(m->isHmdMode());
}

// Here setValue drives the manager, whereas SetUp placed the initial values with
// SetValueWithoutNotify. One move has to show in two places: in the scene at once, and in the
// preferences after a reload.
TEST_F(HMDModeTest, SlidersMoveTheEyesAndMaterialsAndPersistUnderTheirKeys) {
  Make();
  sliders[0]->setValue(0.07f);
  sliders[1]->setValue(0.08f);
  sliders[2]->setValue(-0.1f);
  sliders[3]->setValue(0.4f);
  sliders[4]->setValue(0.05f);
  EXPECT_FLOAT_EQ(EyeX(0), -0.035f);
  EXPECT_FLOAT_EQ(EyeX(1), 0.035f);
  EXPECT_FLOAT_EQ(Eye(1)->eyeScreenDistance, 0.08f);
  EXPECT_FLOAT_EQ(Eye(0)->verticalPosition, -0.1f);
  for (auto& mat : materials) {
    EXPECT_FLOAT_EQ(mat->GetFloat("_k1"), 0.4f);
    EXPECT_FLOAT_EQ(mat->GetFloat("_k2"), 0.05f);
  }
  PlayerPrefs::Reload();  // what the file holds
  const float stored[5] = {0.07f, 0.08f, -0.1f, 0.4f, 0.05f};
  // The fallback of -9 lies outside all the slider ranges, so a missing key cannot pass for a
  // stored value.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(kKeys[i], -9), stored[i]) << kKeys[i];
}

// Two sliders are moved away from their defaults and three are left alone, yet all five keys must
// exist afterwards. For the eyes, 0.075 would give -0.0375 on the left, and the revert must bring
// back -0.032.
TEST_F(HMDModeTest, RevertPutsTheDefaultsEverywhereAndStoresThem) {
  HMDModeManager* m = Make();
  sliders[0]->setValue(0.075f);
  sliders[3]->setValue(0.9f);
  m->RevertToDefaultSettings();
  EXPECT_FLOAT_EQ(sliders[0]->value(), 0.064f);
  EXPECT_FLOAT_EQ(EyeX(0), -0.032f);
  EXPECT_FLOAT_EQ(materials[1]->GetFloat("_k1"), 0.257f);
  PlayerPrefs::Reload();
  const float defaults[5] = {m->defaultIpd, m->defaultEyeScreenDistance, m->defaultImageVerticalPosition,
                             m->defaultLensDistortionK1, m->defaultLensDistortionK2};
  for (int i = 0; i < 5; ++i) {
    // A missing key stops the test here with its name, instead of showing up below as a puzzling
    // value of -9.
    ASSERT_TRUE(PlayerPrefs::HasKey(kKeys[i])) << kKeys[i];
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(kKeys[i], -9), defaults[i]) << kKeys[i];
  }
}

// Goes on, on again, off and off again in a single run. Each step starts from the state the one
// before it left, so the order matters.
TEST_F(HMDModeTest, TheModeSwitchesTheCamerasAndTheAllowedOrientations) {
  HMDModeManager* m = Make();
  ASSERT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  m->SwapMode();
  EXPECT_TRUE(m->isHmdMode());
  EXPECT_TRUE(eyes[0]->activeSelf() && eyes[1]->activeSelf());
  EXPECT_EQ(arCamera->GetComponent<engine::Camera>()->cullingMask, 0);
  EXPECT_FALSE(background->enabled());
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_FALSE(Screen::autorotateToPortrait());
  EXPECT_FALSE(Screen::autorotateToPortraitUpsideDown());
  EXPECT_TRUE(Screen::autorotateToLandscapeLeft() && Screen::autorotateToLandscapeRight());
  engine::PlayerLoop::Step();
  // The switch forces landscape at once, and after one frame the request is automatic rotation
  // again, limited to the two landscape directions.
  EXPECT_EQ(Screen::requestedOrientation(), ScreenOrientation::AutoRotation);
  // Holding the device upright must not bring portrait back while both portrait flags are off.
  Screen::SetDeviceOrientation(ScreenOrientation::Portrait);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);

  // Switching on again only refreshes the eyes; the saved mask stays the camera's own.
  m->SetToHmdMode();
  engine::PlayerLoop::Step();
  m->SwapMode();
  EXPECT_FALSE(m->isHmdMode());
  EXPECT_FALSE(eyes[0]->activeSelf() || eyes[1]->activeSelf());
  // Had the repeated switch saved the mask again, it would have saved the 0 of head-mounted mode,
  // and this would read 0 instead of 0x15.
  EXPECT_EQ(arCamera->GetComponent<engine::Camera>()->cullingMask, 0x15);
  EXPECT_TRUE(background->enabled());
  EXPECT_TRUE(Screen::autorotateToPortrait() && Screen::autorotateToPortraitUpsideDown());
  // The device has been upright since the call above, so the screen turns back as soon as portrait
  // is allowed.
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  // A mask other than the saved 0x15 reveals whether the redundant call below writes the saved one
  // back.
  arCamera->GetComponent<engine::Camera>()->cullingMask = 0x3;
  m->SetToCameraMode();  // in camera mode: nothing
  EXPECT_EQ(arCamera->GetComponent<engine::Camera>()->cullingMask, 0x3);
}

}  // namespace
