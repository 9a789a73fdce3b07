/*
 * Builds the whole set of menu panels with BuildMenuPanels on a simulated AR device and checks
 * that the parts are wired to each other. SetUp must prepare the language, the preference file and
 * the AR platform before Build, because the panels read them as they start. The tests then step
 * the player loop, press buttons and set toggles as a user would, and look at active states,
 * stored preferences and the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/PanelsSceneBuilder.h"
#include "src/markers/QRCodeTrackerDebugger.h"
#include "src/menu/DebugMessageManager.h"
#include "engine/ar/ARMeshManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"
#include "src/menu/FirstRunningWindowManager.h"
#include "src/menu/OcclutionSettingsUIManager.h"
#include "src/menu/WalkThroughManager.h"

using namespace quillora;

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PanelsSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    Application::Reset();
    Application::SetSystemLanguageOverride(SystemLanguage::English);
    prefs = fs::path(Paths::temporaryCachePath()) / "panels-scene-prefs.json";
    // The file is removed before PlayerPrefs is pointed at it, so each test starts as a first run,
    // whatever an earlier one stored. The key cache is cleared as well, since it would outlive the
    // change of file.
    fs::remove(prefs);
    PlayerPrefs::UseFile(prefs.string());
    PlayerPrefsKey::ResetCacheForTests();
    // The features named here decide which toggles work: meshing and environment depth are
    // declared, human occlusion is not, and the first test expects exactly that toggle to be
    // blocked.
    ARPlatform::Start(std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
      "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 1], "colour": "#806040"}],
      "device": {"screen": {"width": 480, "height": 800}, "orientation": [{"time": 0, "orientation": "Portrait"}],
                 "camera": {"imageSize": [64, 48], "horizontalFov": 90},
                 "features": {"meshing": true, "environmentDepth": true}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [30, 0, 0]}]}
    })")));
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Application::Reset();
    PlayerPrefsKey::ResetCacheForTests();
    PlayerPrefs::UseFile("");
  }
  quillora::PanelsScene Build(bool walkThrough = true) {
    // The scope lives until the return value is made, so the origin and the panels are created
    // inside one scene load, and the first step comes after it.
    SceneLoadScope load;
    origin = GameObject::Create("AR Session Origin");
    origin->AddComponent<ARSession>();
    origin->AddComponent<ARPlaneManager>();
    return quillora::BuildMenuPanels({origin, nullptr, nullptr, walkThrough});
  }
  fs::path prefs;
  GameObject* origin = nullptr;
};

TEST_F(PanelsSceneTest, FirstRunOpensTheWalkThroughAndThePanelIsWiredButClosed) {
  // Capturing starts before Build, so errors from building and from the first frames are both
  // counted. A logged "is not set" would point to a reference left unwired.
  LogCapture log;
  quillora::PanelsScene scene = Build();
  PlayerLoop::Step(2);
  EXPECT_EQ(log.Count(LogLevel::Error, "Exception"), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error, "is not set"), 0u);
  ASSERT_TRUE(scene.firstRun && scene.walkThrough && scene.occlusionSettings);
  EXPECT_EQ(scene.walkThrough->GetGroupId().value_or(""), "intro-en");
  EXPECT_TRUE(scene.walkThrough->gameObject()->activeInHierarchy());
  EXPECT_FALSE(scene.occlusionPanel->activeSelf());

  // The device's features decide what the panel offers; meshing follows its (off) toggle from the start.
  OcclutionSettingsUIManager* panel = scene.occlusionSettings;
  EXPECT_TRUE(panel->depthOcclusionToggle->interactable());
  EXPECT_FALSE(panel->humanOcclusionToggle->interactable());
  EXPECT_TRUE(panel->meshOcclusionToggle->interactable());
  EXPECT_FALSE(panel->meshOcclusionManager->IsEnable());
  // Build adds the plane manager without a prefab, so it has to be filled in by the panels'
  // set-up.
  EXPECT_TRUE(origin->GetComponent<ARPlaneManager>()->planePrefab);

  // Done on the last page closes the popup for good.
  for (int i = 0; i < 3; ++i) scene.walkThrough->nextButton->Press();
  EXPECT_FALSE(scene.firstRun->popupWindowRoot->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetString("isFirstRunning"), "No");

  // The button opens the panel; a toggle there drives its manager.
  GameObject::Find("OcclusionSettingsButton")->GetComponent<Button>()->Press();
  EXPECT_TRUE(scene.occlusionPanel->activeSelf());
  panel->meshOcclusionToggle->setIsOn(true);
  EXPECT_TRUE(panel->meshOcclusionManager->IsEnable());
  // Switching mesh occlusion on must also block the capture mode toggle: the limitation component
  // listens to the same panel.
  EXPECT_FALSE(scene.toggleLimitation->CaptureModeToggle->interactable());
  PlayerLoop::Step(2);
  EXPECT_EQ(log.Count(LogLevel::Error, "Exception"), 0u);
}

// The QR tracker's overlay is part of the debug UI: hidden with the debug line, running once the line is shown.
TEST_F(PanelsSceneTest, TheQRCodeOverlayLivesInTheDebugUI) {
  quillora::PanelsScene scene = Build(false);
  ASSERT_TRUE(scene.debugLine && scene.qrCodeOverlay);
  EXPECT_TRUE(scene.qrCodeOverlay->transform()->IsChildOf(scene.debugLine->transform()));
  EXPECT_TRUE(scene.qrCodeOverlay->debugImageBL && scene.qrCodeOverlay->debugImageTL &&
              scene.qrCodeOverlay->debugImageTR);
  PlayerLoop::Step(2);
  // The overlay sits below the debug line, whose object starts inactive, so activating that one
  // object is enough to make it run.
  EXPECT_FALSE(scene.qrCodeOverlay->isActiveAndEnabled());
  scene.debugLine->gameObject()->SetActive(true);
  PlayerLoop::Step();
  EXPECT_TRUE(scene.qrCodeOverlay->isActiveAndEnabled());
}

TEST_F(PanelsSceneTest, WithoutTheWalkThroughNothingPopsUp) {
  quillora::PanelsScene scene = Build(false);
  PlayerLoop::Step(2);
  // The preferences are as empty as in the first-run test; only the false passed to Build keeps
  // the popup out of the scene.
  EXPECT_FALSE(scene.firstRun);
  EXPECT_FALSE(GameObject::Find("FirstRunPopup"));
}

}  // namespace
