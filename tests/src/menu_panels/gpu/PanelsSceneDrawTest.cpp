/*
 * Builds the menu panels against a simulated AR world and checks, in portrait and in landscape,
 * that a first run shows the light walk-through page over a dark backdrop. Both rounds start from
 * reset global state and no saved preferences, build the scene inside a load scope, step frames
 * and sample the last one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/PanelsSceneBuilder.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/Core.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/menu/WalkThroughManager.h"

using namespace quillora;

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The panels' canvas drawn on a phone-shaped screen: the walk-through window in the middle on the first run.
TEST(PanelsSceneDrawTest, FirstRunShowsThePhoneShapedWalkThroughWindow) {
  ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
  for (bool portrait : {true, false}) {
    PlayerLoop::Reset();
    Application::Reset();
    // Comes after the reset, which could otherwise drop it. The group id checked below,
    // "intro-ja", depends on the language.
    Application::SetSystemLanguageOverride(SystemLanguage::Japanese);
    const int w = portrait ? 270 : 480, h = portrait ? 480 : 270;
    RenderDevice::SetScreenSize(w, h);
    Screen::SetSize(w, h);
    fs::path prefs = fs::path(Paths::temporaryCachePath()) / "panels-draw-prefs.json";
    // A missing file is what makes this a first run. The key cache is reset as well, because
    // values cached in the previous round would outlive the file.
    fs::remove(prefs);
    PlayerPrefs::UseFile(prefs.string());
    PlayerPrefsKey::ResetCacheForTests();
    ARPlatform::Start(std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
      "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 1], "colour": "#806040"}],
      "device": {"camera": {"imageSize": [64, 48], "horizontalFov": 90}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [30, 0, 0]}]}
    })")));
    // Declared outside the inner block, because the checks need it after the load scope has closed
    // and frames have run.
    quillora::PanelsScene scene;
    {
      SceneLoadScope load;
      GameObject* origin = GameObject::Create("AR Session Origin");
      origin->AddComponent<ARSession>();
      origin->AddComponent<ARPlaneManager>();
      scene = quillora::BuildMenuPanels({origin, nullptr, nullptr, true});
    }
    PlayerLoop::Step(2);
    // The first two frames let the layout settle. The screen is then cleared, so the picture holds
    // just the third.
    Graphics::Blit(Texture2D::blackTexture(), nullptr);
    PlayerLoop::Step(1);
    RenderTexture::setActive(nullptr);
    auto pic = Texture2D::Create(w, h, TextureFormat::RGBA32);
    pic->ReadPixels(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    // Set the variable to an existing folder to keep the pictures: the stream creates the file but
    // not the folder, and a failed write does not fail the test.
    if (const char* keep = std::getenv("QUILLORA_KEEP_CAPTURE")) {
      auto png = pic->EncodeToPNG();
      std::ofstream(fs::path(keep) / (portrait ? "panels-portrait.png" : "panels-landscape.png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    EXPECT_EQ(scene.walkThrough->GetGroupId().value_or(""), "intro-ja");
    // The page is light at the centre; outside the 9:16 (16:9) window only the dimmed backdrop shows.
    Color32 centre(pic->GetPixel(w / 2, h / 2 + (portrait ? h / 8 : 0)));
    EXPECT_GT(centre.r, 200) << portrait;
    // The window spans the screen's width in either orientation, so a fifth in from the left is still page.
    Color32 left(pic->GetPixel(w / 5, h / 2));
    EXPECT_GT(left.r, 200) << portrait;
    const int outside = portrait ? 0 : 2;  // the window fills a 9:16 portrait screen, a 16:9 landscape one
    Color32 corner(pic->GetPixel(outside, outside));
    EXPECT_LT(corner.r, 60) << portrait;
    PlayerPrefs::UseFile("");
  }
  // The loop resets state at the start of a round, so the last round is cleaned up here for the
  // tests that follow.
  PlayerLoop::Reset();
  Application::Reset();
  PlayerPrefsKey::ResetCacheForTests();
  Screen::Reset();
}

}  // namespace
