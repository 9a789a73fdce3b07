#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/MenuSceneBuilder.h"
#include "engine/core/Core.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/ui/Text.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Toggle.h"
#include "src/arview/HMDModeManager.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/PlanePointer.h"
#include "src/character/hub/CharacterManager.h"
#include "app/CharacterSceneBuilder.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/common/VersionSetter.h"
#include "src/menu/MainMenu.h"
#include "src/menu/ScreenShotManager.h"
#include "src/menu/VRMItemManager.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMImporter.h"
#include "src/models/VRMLoader.h"
#include "tests/engine/tasks/HeldWorkers.h"
#include "tests/src/arview/FakeTrackedImage.h"

using namespace quillora;

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::PlayerLoop;
using State = quillora::VrmLoadState::State;
using Display = CharacterManager::CharacterDisplayState;

// Without the variable the models are looked up relative to the current directory; a variable that
// is set but empty is used as it is.
std::string BuildDir() {
  const char* dir = std::getenv("QUILLORA_BUILD_DIR");
  return dir ? dir : ".";
}
std::string TestModel(const std::string& name) { return BuildDir() + "/test-models/" + name; }

// The menu built as the app builds it, over the character hub and the loader, on a 720 x 1280 phone screen.
class MenuSceneTest : public ::testing::Test {
 protected:
  static constexpr int W = 720, H = 1280;
  void SetUp() override {
    ASSERT_TRUE(engine::RenderDevice::EnsureContext()) << "no headless GLES context";
    if (!fs::exists(quillora::BuiltInAvatarPath())) GTEST_SKIP() << "the build has not made the avatar";
    PlayerLoop::Reset();
    engine::Input::Reset();
    engine::Screen::Reset();
    engine::Screen::SetSize(W, H);
    engine::Screen::SetDpi(320);
    engine::RenderDevice::SetScreenSize(W, H);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(engine::Paths::persistentDataPath())) fs::remove_all(e.path(), ec);
    fs::remove_all(engine::Paths::picturesPath(), ec);
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::Save();
    PlayerPrefsKey::ResetCacheForTests();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    engine::Input::Reset();
    engine::Screen::Reset();
  }
  void Drop(const std::string& model, const std::string& relative) {
    const fs::path to = fs::path(engine::Paths::persistentDataPath()) / relative;
    fs::create_directories(to.parent_path());
    fs::copy_file(TestModel(model), to, fs::copy_options::overwrite_existing);
  }
  void Build(bool scripted = false) {
    GameObject* anchor = GameObject::Create("CharacterAnchor");
    arCamera = GameObject::Create("AR Camera");
    auto* cam = arCamera->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 1, 1};
    arCamera->transform()->setPosition({0, 1.4f, -1.5f});
    auto* pointerObject = GameObject::Create("PlanePointer");
    pointerObject->AddComponent<engine::MeshRenderer>()->setEnabled(false);
    pointer = pointerObject->AddComponent<PlanePointer>();
    auto* placement =
        GameObject::Create("Placement")->AddComponentWith<CharacterPositionManager>([&](CharacterPositionManager& m) {
          m.characterAnchor = anchor->transform();
          m.planePointer = pointer;
        });
    loader = GameObject::Create("VRMLoader")->AddComponent<quillora::VRMLoader>();
    hub = CharacterSceneBuilder::Build({anchor->transform(), placement, loader, arCamera});
    scene = quillora::BuildMainMenu({loader, hub, arCamera, scripted});
    Frames(2);
  }
  // The pointer stops raycasting (there is no AR platform here) and reports what the test says.
  void SetPointerHit(bool hit) {
    pointer->setEnabled(false);
    pointer->GetComponent<engine::MeshRenderer>()->setEnabled(hit);
    pointer->updateLastTransformAvailable();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(5));
      engine::Input::BeginFrame();
      PlayerLoop::Step();
    }
  }
  template <class P>
  static bool FramesUntil(P&& done, int max = 2000) {
    for (int i = 0; i < max && !done(); ++i) {
      engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
      engine::Input::BeginFrame();
      PlayerLoop::Step();
    }
    return done();
  }
  std::vector<VRMItemManager*> Items() const {
    std::vector<VRMItemManager*> items;
    for (engine::Transform* t : scene.modelListRoot->transform()->children())
      if (auto* item = t->gameObject()->GetComponent<VRMItemManager>()) items.push_back(item);
    return items;
  }
  static engine::Vector2 Centre(engine::Component* c) {
    engine::Vector3 corners[4];
    engine::RectTransform::Of(c->gameObject())->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }
  // A finger down and up over the control, then the two frames the event system needs.
  static void Tap(engine::Component* c) {
    engine::Input::FeedTap(0, Centre(c));
    Frames(2);
  }
  static std::string Status(VRMItemManager* item) { return item->statusField->text(); }
  bool Idle() const { return !loader->isLoading(); }
  std::shared_ptr<engine::Texture2D> Screen() {
    engine::RenderTexture::setActive(nullptr);
    auto t = engine::Texture2D::Create(W, H, engine::TextureFormat::RGB24);
    t->ReadPixels(engine::Rect(0, 0, W, H), 0, 0);
    return t;
  }

  GameObject* arCamera = nullptr;
  PlanePointer* pointer = nullptr;
  quillora::VRMLoader* loader = nullptr;
  CharacterManager* hub = nullptr;
  quillora::MenuScene scene;
};

TEST_F(MenuSceneTest, TheListShowsTheBuiltInAvatarFirstThenTheDroppedModel) {
  Drop("terms-OnlyAuthor-Allow-Disallow-Allow.vrm", "Models/Robot.VRM");
  Build();
  const auto& importers = scene.menu->localImporters();
  ASSERT_EQ(importers.size(), 2u);
  auto* builtIn = static_cast<quillora::VRMImporter*>(importers[0].get());
  auto* dropped = static_cast<quillora::VRMImporter*>(importers[1].get());
  EXPECT_EQ(builtIn->path(), MainMenu::PreinVrmPath());
  EXPECT_TRUE(fs::exists(MainMenu::PreinVrmPath()));  // copied from the package
  EXPECT_EQ(fs::path(dropped->path()).filename(), "Robot.VRM");

  const auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i]->characterNameField->fullText, importers[i]->GetVRMItemInfo()->name());
    EXPECT_EQ(scene.menu->itemDictionary.at(importers[i].get()).get(), items[i]);
  }
  EXPECT_EQ(items[1]->allowedUserIconField->sprite(),
            scene.menu->vrmUsageDescriptionIcons->GetAllowedUserIcon(quillora::AllowedUser::OnlyAuthor));
  EXPECT_NE(items[1]->allowedUserIconField->sprite(), nullptr);

  // The thumbnail target holds the model's thumbnail, or the default picture when it has none.
  for (size_t i = 0; i < 2; ++i) {
    auto target = std::dynamic_pointer_cast<engine::RenderTexture>(items[i]->vrmThumbnail->texture());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->width(), 256);
    engine::RenderTexture::setActive(target);
    auto got = engine::Texture2D::Create(target->width(), target->height(), engine::TextureFormat::RGBA32);
    got->ReadPixels(engine::Rect(0, 0, 256, 192), 0, 0);
    engine::RenderTexture::setActive(nullptr);
    auto thumbnail = importers[i]->GetVRMItemInfo()->GetThumbnailTask();
    ASSERT_TRUE(thumbnail.IsCompleted());
    auto source = thumbnail.GetResult();
    auto expected = engine::RenderTexture::Create(256, 192, 0);
    engine::Graphics::Blit(source ? std::static_pointer_cast<engine::Texture>(source) : items[i]->defaultThumbnail,
                           expected);
    auto want = engine::Texture2D::Create(256, 192, engine::TextureFormat::RGBA32);
    want->ReadPixels(engine::Rect(0, 0, 256, 192), 0, 0);
    engine::RenderTexture::setActive(nullptr);
    EXPECT_EQ(got->GetPixel(128, 96), want->GetPixel(128, 96)) << i;
    EXPECT_EQ(got->GetPixel(40, 150), want->GetPixel(40, 150)) << i;
  }

  // Destroying an item frees its target, not the default picture.
  auto target = std::dynamic_pointer_cast<engine::RenderTexture>(items[1]->vrmThumbnail->texture());
  auto defaultPicture = items[1]->defaultThumbnail;
  ASSERT_TRUE(target->IsCreated());
  engine::Object::DestroyImmediate(items[1]->gameObject());
  EXPECT_FALSE(target->IsCreated());
  EXPECT_EQ(defaultPicture->width(), 64);
}

TEST_F(MenuSceneTest, ATapLoadsTheModelWhileTheListRefusesClicksUntilTheLoadEnds) {
  Drop("terms-Everyone-Allow-Allow-Allow.vrm", "Models/a.vrm");
  Build();
  auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  int builtInClicks = 0;
  items[0]->OnClickAction.Add([&] { ++builtInClicks; });

  taskstest::HeldWorkers held;  // so the import cannot end within the tap's frames
  Tap(items[1]);
  ASSERT_TRUE(loader->isLoading());
  EXPECT_EQ(Status(items[1]), "Loading.");
  for (auto* item : items) EXPECT_EQ(item->currentLoadState, VRMItemManager::GlobalVrmLoadState::Loading);
  items[0]->itemButton->Press();  // in the same frame: the load is still running
  items[1]->itemButton->Press();
  EXPECT_EQ(builtInClicks, 0);

  held.Release();
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_EQ(loader->lastDisplayedImporter(), scene.menu->localImporters()[1].get());
  EXPECT_EQ(Status(items[1]), "<color=\"green\">Loaded.</color>");
  Tap(items[0]);
  EXPECT_EQ(builtInClicks, 1);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_EQ(loader->lastDisplayedImporter(), scene.menu->localImporters()[0].get());
  EXPECT_EQ(Status(items[1]), "Not Loaded.");  // unloaded
}

// The file is broken after it was listed and shown once: the next load reads it again and fails.
TEST_F(MenuSceneTest, AFailedLoadReleasesTheListLock) {
  Drop("terms-Everyone-Allow-Allow-Allow.vrm", "Models/b.vrm");
  Build();
  auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  Tap(items[1]);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  Drop("broken-truncated.vrm", "Models/b.vrm");
  Tap(items[0]);
  ASSERT_TRUE(FramesUntil([&] {
    return Idle() && !static_cast<quillora::VRMImporter*>(scene.menu->localImporters()[1].get())->reparsing();
  }));
  int builtInClicks = 0;
  items[0]->OnClickAction.Add([&] { ++builtInClicks; });

  engine::LogCapture log;
  Tap(items[1]);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_EQ(Status(items[1]), "Not Loaded.");
  EXPECT_GE(log.Count(engine::LogLevel::Error), 1u);
  for (auto* item : items) EXPECT_EQ(item->currentLoadState, VRMItemManager::GlobalVrmLoadState::NotLoading);
  Tap(items[0]);
  EXPECT_EQ(builtInClicks, 1);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  EXPECT_EQ(loader->lastDisplayedImporter(), scene.menu->localImporters()[0].get());
}

TEST_F(MenuSceneTest, TheCallButtonCallsTheCharacterAndTheItemFollowsItsDisplay) {
  Build();
  auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  // No model is loaded yet, so there is nobody to call.
  EXPECT_FALSE(scene.callCharacterButton->interactable());
  Tap(items[0]);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  Frames(1);
  EXPECT_EQ(hub->displayState(), Display::CannotDisplay);  // no place to stand yet
  EXPECT_FALSE(scene.callCharacterButton->interactable());

  SetPointerHit(true);
  // Ten frames are enough here because no load is involved, only the news that there is a floor.
  ASSERT_TRUE(FramesUntil([&] { return hub->displayState() == Display::CanDisplay; }, 10));
  EXPECT_TRUE(scene.callCharacterButton->interactable());
  Tap(scene.callCharacterButton);
  EXPECT_EQ(hub->displayState(), Display::Displaying);
  // Call stays usable while the character is displayed, and the checks below keep this apart from
  // whether a floor is known.
  EXPECT_TRUE(scene.callCharacterButton->interactable());
  EXPECT_EQ(Status(items[0]), "<color=\"green\">Displaying.</color>");

  // The pointer loses the floor while she stands there: Call stays usable and her item still reads so.
  SetPointerHit(false);
  Frames(2);
  EXPECT_TRUE(hub->GetCharacterModel()->activeSelf());
  EXPECT_TRUE(scene.callCharacterButton->interactable());
  EXPECT_EQ(Status(items[0]), "<color=\"green\">Displaying.</color>");

  SetPointerHit(true);
  Frames(1);
  hub->HideCharacter();
  Frames(1);
  // Hiding keeps the model in memory, so its item falls back to Loaded and not to Not Loaded.
  EXPECT_EQ(Status(items[0]), "<color=\"green\">Loaded.</color>");
  EXPECT_TRUE(scene.callCharacterButton->interactable());
  // Hidden, and no floor to call her to.
  SetPointerHit(false);
  Frames(2);
  EXPECT_FALSE(scene.callCharacterButton->interactable());
}

// The character marker is already tracked when her load ends: she appears at once and her item reads so, although
// the hub's news of her display comes before the loader calls the load done.
TEST_F(MenuSceneTest, AModelShownByItsMarkerAsItsLoadEndsReadsDisplaying) {
  Build();
  auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  // The marker is reported before the tap, so the hub already knows it when the model arrives and
  // needs no call button.
  hub->OnMarkerDetected(std::make_shared<FakeTrackedImage>(CharacterManager::characterMarkerName));
  Tap(items[0]);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  // One more frame lets the item settle after the loader has finished.
  Frames(1);
  ASSERT_EQ(hub->displayState(), Display::Displaying);
  EXPECT_EQ(Status(items[0]), "<color=\"green\">Displaying.</color>");
}

// Scripted runs tap the built-in avatar's item and then the call button, through the pointer events.
TEST_F(MenuSceneTest, TheScriptedRunLoadsAndCallsTheBuiltInAvatar) {
  Build(true);
  // The script can call the character only when there is a floor, so the hit is given at the
  // start.
  SetPointerHit(true);
  for (int i = 0; i < 600 && hub->displayState() != Display::Displaying; ++i) Frames(1);
  ASSERT_EQ(hub->displayState(), Display::Displaying);
  EXPECT_EQ(loader->lastDisplayedImporter(), scene.menu->localImporters()[0].get());
  // The display may not come before two seconds of engine time, which shows that the run takes
  // time and does not do everything in its first frames.
  EXPECT_GE(engine::Time::time(), 2.0f);
}

// An old data-folder copy of the built-in avatar goes only after an update from 2.2.2 or older, and only when it
// is byte-identical; the built-in file is copied once.
TEST_F(MenuSceneTest, AnIdenticalOldCopyOfTheBuiltInAvatarIsRemovedAfterAnUpdateFromTwoTwoTwo) {
  struct Case {
    const char* previous;
    bool identical;
    bool removed;
  };
  const std::string old = engine::Paths::persistentDataPath() + "/Tessaline.vrm";
  for (const Case& c : {Case{"2.2.2", true, true}, Case{"1.0.0", true, true}, Case{"2.2.2", false, false},
                        Case{"2.2.3", true, false}, Case{"3.0.0", true, false}}) {
    SCOPED_TRACE(std::string(c.previous) + (c.identical ? " identical" : " different"));
    // The fixture is restarted by hand, because the test framework does this once per test and not
    // once per case. Each case so begins with an empty data folder and no preferences.
    TearDown();
    SetUp();
    // The previous version is stored before Build(), as the menu compares it while starting.
    engine::PlayerPrefs::SetString(PlayerPrefsKey::PreviousAppVersion, c.previous);
    engine::PlayerPrefs::Save();
    // This copy refuses to overwrite and would throw if the file were still there from the case
    // before.
    fs::copy_file(c.identical ? quillora::BuiltInAvatarPath() : TestModel("terms-Everyone-Allow-Allow-Allow.vrm"), old);
    Build();
    EXPECT_EQ(fs::exists(old), !c.removed);
    // A copy that was kept is listed next to the built-in avatar and makes two items; otherwise
    // the built-in one stands alone.
    EXPECT_EQ(Items().size(), c.removed ? 1u : 2u);
  }
}

TEST_F(MenuSceneTest, TheBuiltInAvatarIsCopiedOnceAndADamagedCopyIsReplaced) {
  Build();
  const std::string prein = MainMenu::PreinVrmPath();
  ASSERT_TRUE(fs::exists(prein));
  EXPECT_EQ(fs::file_size(prein), fs::file_size(quillora::BuiltInAvatarPath()));
  const auto written = fs::last_write_time(prein);
  PlayerLoop::Reset();
  Build();
  EXPECT_EQ(fs::last_write_time(prein), written) << "a whole copy is not written again";

  // Cut short (a kill during the copy) or changed: the next start puts the shipped file back and says so once.
  fs::resize_file(prein, 1000);
  engine::LogCapture log;
  PlayerLoop::Reset();
  Build();
  EXPECT_EQ(fs::file_size(prein), fs::file_size(quillora::BuiltInAvatarPath()));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "differed from the shipped file"), 1u);
  EXPECT_EQ(Items().size(), 1u) << "the built-in avatar is listed again";
}

TEST_F(MenuSceneTest, TheLabelsFollowTheSystemLanguage) {
  // The lambda looks the button up at each call, so it also works for the scene of the second
  // Build().
  auto label = [&] { return scene.callCharacterButton->GetComponentInChildren<engine::Text>()->text(); };
  // The language is set before Build(), because each label chooses its text once.
  engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::Japanese);
  Build();
  EXPECT_EQ(label(), "呼ぶ");
  EXPECT_EQ(engine::GameObject::Find("VersionLabel")->GetComponent<engine::Text>()->text(),
            "Quillora（クイロラ） version " + engine::Application::version());
  PlayerLoop::Reset();
  // The button falls back to its English text for German.
  engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::German);
  Build();
  EXPECT_EQ(label(), "Call");
  // TearDown() does not touch the override, so it is taken back here.
  engine::Application::SetSystemLanguageOverride(std::nullopt);
}

// The viewer settings carry the running version, written when the panel is first opened.
TEST_F(MenuSceneTest, TheSettingsPanelShowsTheAppVersion) {
  Build();
  // The argument true includes inactive objects; without it the component inside the closed panel
  // would not be found.
  const auto setters = engine::FindObjectsOfType<VersionSetter>(true);
  ASSERT_EQ(setters.size(), 1u);
  GameObject* panel = setters[0]->transform()->parent()->gameObject();
  EXPECT_EQ(panel->name(), "HMDSettingsPanel");
  EXPECT_FALSE(panel->activeSelf());
  panel->SetActive(true);
  Frames(1);
  EXPECT_EQ(setters[0]->text->text(), "App Version " + engine::Application::version());
}

// The menu is drawn over the AR view: its panel covers the bottom of the screen until it is hidden.
TEST_F(MenuSceneTest, TheMenuIsDrawnAndHidesAndShowsAlsoInHeadMountedMode) {
  Build();
  // The AR camera clears to blue; the panel (the bottom 560 of 1920 units) covers it.
  constexpr int kSamples = (W / 8) * (360 / 8);
  // Counts the samples that are not background. On 1280 pixels of height the panel's 560 of 1920
  // units reach up to about 373, so rows below 360 lie inside it.
  auto panelPixels = [&] {
    auto pic = Screen();
    int n = 0;
    for (int y = 0; y < 360; y += 8)
      for (int x = 0; x < W; x += 8) {
        const engine::Color32 p(pic->GetPixel(x, y));
        // A sample counts as covered when a channel is more than 8 away from pure blue, which
        // leaves room for small rounding differences.
        n += p.r > 8 || p.g > 8 || p.b < 247;
      }
    return n;
  };
  // The grid has 90 by 45 samples, 4050 in all, so more than 3645 have to be covered.
  EXPECT_GT(panelPixels(), kSamples * 9 / 10);
  Tap(scene.menu->callCharacterButton.get());  // a tap on the menu does not hide it
  scene.menu->ToggleShowingMenu();
  Frames(1);
  EXPECT_FALSE(scene.menu->hideShowTarget->activeSelf());
  EXPECT_EQ(panelPixels(), 0);
  scene.menu->ToggleShowingMenu();
  Frames(1);
  EXPECT_GT(panelPixels(), kSamples * 9 / 10);

  // The AR camera's blue above the panel; in head-mounted mode the eyes draw the view instead (cleared black).
  auto blueAbovePanel = [&] {
    auto pic = Screen();
    int n = 0;
    // The rows begin at 400, above the panel's upper edge, and stop 200 pixels below the top of
    // the screen to stay clear of the controls there.
    for (int y = 400; y < H - 200; y += 16)
      for (int x = 0; x < W; x += 16) {
        const engine::Color32 p(pic->GetPixel(x, y));
        n += p.b > 200 && p.r < 40;
      }
    return n;
  };
  EXPECT_GT(blueAbovePanel(), 100);
  Tap(scene.hmdButton);
  ASSERT_TRUE(scene.hmdModeManager->isHmdMode());
  EXPECT_EQ(arCamera->GetComponent<engine::Camera>()->cullingMask, 0);
  Frames(1);
  EXPECT_EQ(blueAbovePanel(), 0);
  // HideMenu() switches the whole canvas off, while ToggleShowingMenu() above only hides one
  // object under it.
  scene.menu->HideMenu();
  EXPECT_FALSE(scene.canvas->enabled());
  Frames(1);
  // With the canvas off there is no button to hit, so a tap in the middle of the screen has to
  // bring the menu back.
  engine::Input::FeedTap(0, {W / 2.0f, H / 2.0f});
  Frames(2);
  EXPECT_TRUE(scene.canvas->enabled());
  EXPECT_TRUE(scene.menu->hideShowTarget->activeSelf());
}

std::vector<fs::path> GalleryFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(engine::Paths::picturesPath()) / "Quillora", ec))
    files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<engine::DecodedImage> ReadPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, and the decoder is left to refuse it.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return engine::ImageCodec::Decode(bytes);
}

// Two shots in one frame: two files with distinct names, both without the menu, with the caption of the shown
// model; the menu is back afterwards.
TEST_F(MenuSceneTest, ScreenshotsLandInTheGalleryWithoutTheMenuAndWithTheCaption) {
  Build();
  auto items = Items();
  Tap(items[0]);
  ASSERT_TRUE(FramesUntil([&] { return Idle(); }));
  // The toggle forces the caption, whatever the model's own credit terms say.
  scene.menu->alwaysShowModelLicenseToggle->setIsOn(true);
  scene.menu->TakeScreenShot();
  scene.menu->TakeScreenShot();
  // The canvas goes off with the request, before the frame that takes the pictures, and comes back
  // within that frame.
  EXPECT_FALSE(scene.canvas->enabled());
  Frames(1);
  EXPECT_TRUE(scene.canvas->enabled());

  const auto files = GalleryFiles();
  ASSERT_EQ(files.size(), 2u);
  std::set<std::string> names;
  for (const auto& f : files) {
    names.insert(f.filename().string());
    EXPECT_EQ(f.filename().string().rfind("Quillora_", 0), 0u) << f;
    EXPECT_EQ(f.extension(), ".png");
  }
  // The set drops equal names, so two entries prove that shots from the same frame do not
  // overwrite each other.
  EXPECT_EQ(names.size(), 2u);
  auto* info = loader->lastDisplayedImporter()->GetVRMItemInfo();
  EXPECT_EQ(scene.screenShotManager->licenseText->text(), ScreenShotManager::Caption(info->name(), info->authorName()));
  EXPECT_TRUE(scene.screenShotManager->licenseDisplayField->activeSelf());

  auto png = ReadPng(files[0]);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, W);
  ASSERT_EQ(png->height, H);
  // Rows are W pixels wide and channels bytes deep per pixel. Here y counts from the bottom: the
  // menu button near the top is read at H - 60 and the caption at small values.
  auto at = [&](int x, int y) { return &png->pixels[(static_cast<size_t>(y) * W + x) * png->channels]; };
  // The menu button (top left) is not in the picture, the AR view is.
  const uint8_t* corner = at(60, H - 60);
  EXPECT_LT(corner[0], 40);
  EXPECT_GT(corner[2], 200);
  // The caption strip darkens the bottom and carries white text.
  int white = 0;
  // Red and green must both be bright, which the blue background cannot satisfy, so only light
  // text is counted.
  for (int y = 30; y < 90; ++y)
    for (int x = 40; x < W - 40; ++x) white += at(x, y)[0] > 200 && at(x, y)[1] > 200;
  EXPECT_GT(white, 20);

  // Without the toggle and a credit rule the caption is hidden.
  scene.menu->alwaysShowModelLicenseToggle->setIsOn(false);
  scene.menu->TakeScreenShot();
  Frames(1);
  EXPECT_FALSE(scene.screenShotManager->licenseDisplayField->activeSelf());
  // The picture is still taken when the caption is hidden, which adds a third file.
  EXPECT_EQ(GalleryFiles().size(), 3u);
}

// Without a caption canvas the AR camera is rendered into a texture; nothing is left behind.
TEST_F(MenuSceneTest, TheCameraPathCapturesTheARCamera) {
  Build();
  auto* shot = scene.screenShotManager->runtimeScreenShot.get();
  shot->screenShotCanvas = nullptr;
  int before = 0, after = 0;
  scene.screenShotManager->TakeScreenShot(
      nullptr, [&] { ++before; }, [&] { ++after; });
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  const auto files = GalleryFiles();
  ASSERT_EQ(files.size(), 1u);
  auto png = ReadPng(files[0]);
  ASSERT_TRUE(png);
  const uint8_t* p = &png->pixels[(static_cast<size_t>(H / 2) * W + W / 2) * png->channels];
  EXPECT_LT(p[0], 20);
  EXPECT_GT(p[2], 235);
  EXPECT_EQ(arCamera->GetComponent<engine::Camera>()->targetTexture(), nullptr);
  EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

}  // namespace

namespace {

// A VRM 1.0 file is listed by its name with the reason; a file that is no model at all is left out, logged.
TEST_F(MenuSceneTest, AVrm1FileIsListedAsNotSupported) {
  std::string json = R"({"asset":{"version":"2.0"},"extensions":{"VRMC_vrm":{"specVersion":"1.0"}}})";
  while (json.size() % 4) json += ' ';
  std::vector<char> glb;
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) glb.push_back(static_cast<char>(v >> (8 * k)));
  };
  u32(0x46546C67u);
  u32(2);
  u32(static_cast<uint32_t>(20 + json.size()));
  u32(static_cast<uint32_t>(json.size()));
  u32(0x4E4F534Au);
  glb.insert(glb.end(), json.begin(), json.end());
  const fs::path models = fs::path(engine::Paths::persistentDataPath()) / "Models";
  fs::create_directories(models);
  std::ofstream(models / "New.vrm", std::ios::binary).write(glb.data(), static_cast<std::streamsize>(glb.size()));
  std::ofstream(models / "Junk.vrm", std::ios::binary) << "not a model";
  engine::LogCapture log;
  Build();
  const auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->characterNameField->fullText, "New.vrm");
  EXPECT_EQ(items[1]->statusField->text(), "VRM 1.0 is not supported");
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "VRM 1.0 is not supported"), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Junk.vrm"), 1u);
}

}  // namespace
