#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/HubSceneBuilder.h"
#include "app/MenuSceneBuilder.h"
#include "engine/core/Core.h"
#include "engine/core/Debug.h"
#include "engine/hosting/HubModelDeserializer.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/menu/MainMenu.h"
#include "src/menu/MainMenuVRoidHub.h"
#include "src/menu/ScreenShotManager.h"
#include "src/menu/VRMLicensePopupManager.h"
#include "src/menu/VRMItemManager.h"
#include "src/menu/VRoidLoginUI.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMImporterVRoidHub.h"
#include "src/models/VRMLoader.h"
#include "src/models/VRoidHubManager.h"
#include "tests/engine/hosting/HubTestSupport.h"

using namespace quillora;

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using quillora::VRMImporterVRoidHub;

// The menu and its hosting-service part built as the app builds them, against hub-sim on loopback.
class HubMenuTest : public hubtest::HubSimFixture {
 protected:
  void SetUp() override {
    HubSimFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(engine::RenderDevice::EnsureContext()) << "no headless GLES context";
    if (!fs::exists(quillora::BuiltInAvatarPath())) GTEST_SKIP() << "the build has not made the avatar";
    engine::Screen::Reset();
    engine::Screen::SetSize(720, 1280);
    engine::Screen::SetDpi(320);
    engine::RenderDevice::SetScreenSize(720, 1280);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(engine::Paths::persistentDataPath())) fs::remove_all(e.path(), ec);
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::Save();
    PlayerPrefsKey::ResetCacheForTests();
    engine::hosting::HubModelDeserializer::Instance().SetCache(
        engine::hosting::ModelCache(engine::Paths::temporaryCachePath() + "/hub-models"));
  }
  void TearDown() override {
    engine::Screen::Reset();
    HubSimFixture::TearDown();
  }
  void Build() {
    loader = GameObject::Create("VRMLoader")->AddComponent<quillora::VRMLoader>();
    menuScene = quillora::BuildMainMenu({loader, nullptr, nullptr, false});
    hub = quillora::BuildHubScene(menuScene);
    Frames(2);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(5));
      engine::PlayerLoop::Step();
    }
  }
  // The user: taps connect, reads the code off the browser page and pastes it.
  void SignIn(const std::string& user = "1001") {
    sim->SetBrowserUser(user);
    const size_t opened = launcher->urls.size();
    hub.loginButton->Press();
    ASSERT_TRUE(nettest::RunUntil([&] { return launcher->urls.size() > opened && hub.codePanel->activeSelf(); }));
    EXPECT_EQ(hub.loginButtonText->text(), "Connecting to VRoid Hub...");
    hub.codeField->setText(hubtest::CodeFromBrowser(launcher->urls.back()));
    hub.codeButton->Press();
    ASSERT_TRUE(nettest::RunUntil(
        [&] { return hub.loginButtonText->text() == "Disconnect from VRoid Hub" && HubIds().size() == 5; }));
  }
  // The model ids of the hosting-service items, in list order.
  std::vector<std::string> HubIds() const {
    std::vector<std::string> ids;
    for (engine::Transform* t : menuScene.modelListRoot->transform()->children()) {
      auto* item = t->gameObject()->GetComponent<VRMItemManager>();
      if (!item || t->gameObject()->isPendingDestroy()) continue;
      for (auto& [importer, managed] : menuScene.menu->itemDictionary)
        if (managed.get() == item)
          if (auto* h = dynamic_cast<VRMImporterVRoidHub*>(importer)) ids.push_back(h->itemInfo()->modelId());
    }
    return ids;
  }
  std::pair<VRMImporterVRoidHub*, VRMItemManager*> Item(const std::string& id) const {
    for (auto& [importer, item] : menuScene.menu->itemDictionary)
      if (auto* h = dynamic_cast<VRMImporterVRoidHub*>(importer); h && h->itemInfo()->modelId() == id)
        return {h, item.get()};
    return {nullptr, nullptr};
  }
  size_t LocalItemCount() const {
    size_t n = 0;
    for (auto& [importer, item] : menuScene.menu->itemDictionary)
      n += dynamic_cast<VRMImporterVRoidHub*>(importer) == nullptr;
    return n;
  }
  // Clicks an item and answers the popup when it shows; returns whether the popup showed.
  bool ClickAndAnswer(const std::string& id, bool agree) {
    auto [importer, item] = Item(id);
    EXPECT_NE(item, nullptr) << id;
    if (!item) return false;
    item->OnClicked();
    Frames(1);
    if (!hub.popupCanvas->enabled()) return false;
    (agree ? hub.agreeButton : hub.disagreeButton)->Press();
    Frames(1);
    EXPECT_FALSE(hub.popupCanvas->enabled());
    return true;
  }
  void WaitLoaded(VRMImporterVRoidHub* importer) {
    ASSERT_TRUE(nettest::RunUntil([&] { return !loader->isLoading() && importer->Root() != nullptr; }));
  }

  quillora::VRMLoader* loader = nullptr;
  quillora::MenuScene menuScene;
  quillora::HubScene hub;
};

TEST_F(HubMenuTest, SignInListsOwnAndHeartedModelsOnceAndSignOutRemovesOnlyThem) {
  engine::LogCapture log;
  Build();
  ASSERT_NE(hub.loginUI, nullptr);
  EXPECT_EQ(hub.loginButtonText->text(), "Connect to VRoid Hub");
  EXPECT_TRUE(hub.listConnectButton->gameObject()->activeSelf());
  EXPECT_FALSE(hub.loginUI->userIconField->gameObject()->activeSelf());
  const size_t local = LocalItemCount();
  ASSERT_GE(local, 1u);

  // Two quick taps start one sign-in.
  sim->SetBrowserUser("1001");
  hub.loginButton->Press();
  hub.loginButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return hub.codePanel->activeSelf(); }));
  EXPECT_EQ(launcher->urls.size(), 1u);
  hub.codeField->setText(hubtest::CodeFromBrowser(launcher->urls.back()));
  hub.codeButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return HubIds().size() == 5 && !hub.loginUI->isWaiting; }));
  EXPECT_EQ(hub.loginButtonText->text(), "Disconnect from VRoid Hub");
  EXPECT_FALSE(hub.listConnectButton->gameObject()->activeSelf());
  EXPECT_TRUE(hub.loginUI->userIconField->gameObject()->activeSelf());
  EXPECT_NE(hub.loginUI->userIconField->texture(), nullptr);
  EXPECT_FALSE(hub.codePanel->activeSelf());
  // Own models first; 103 is own and hearted and stays an own entry.
  EXPECT_EQ(HubIds(), (std::vector<std::string>{"103", "102", "101", "203", "201"}));
  EXPECT_EQ(Item("103").first->itemInfo()->sourceTypeId(), "VRoidHubAccountCharacter");
  EXPECT_EQ(LocalItemCount(), local);

  // Sign-out: the hosting-service items leave; the local ones stay.
  hub.loginButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return HubIds().empty() && !hub.loginUI->isWaiting; }));
  Frames(1);
  EXPECT_EQ(hub.loginButtonText->text(), "Connect to VRoid Hub");
  EXPECT_TRUE(hub.listConnectButton->gameObject()->activeSelf());
  EXPECT_FALSE(hub.loginUI->userIconField->gameObject()->activeSelf());
  EXPECT_EQ(LocalItemCount(), local);
  EXPECT_EQ(menuScene.modelListRoot->transform()->childCount(),
            static_cast<int>(local) + 1);  // + the list's connect button

  // A second sign-in lists them again, after the local items.
  SignIn();
  EXPECT_EQ(HubIds(), (std::vector<std::string>{"103", "102", "101", "203", "201"}));

  // No secret reaches the log.
  const std::string code = sim->lastIssuedCode();
  ASSERT_FALSE(code.empty());
  EXPECT_FALSE(log.Contains(code));
  EXPECT_FALSE(log.Contains("sim-client-secret"));
}

TEST_F(HubMenuTest, HeartedModelsLoadOnlyAfterAgreementAndScreenshotsCreditWhenTermsAsk) {
  Build();
  SignIn();
  auto [casual, casualItem] = Item("203");
  ASSERT_NE(casual, nullptr);

  // Declining leaves it unloaded and remembers nothing.
  EXPECT_TRUE(ClickAndAnswer("203", false));
  Frames(3);
  EXPECT_FALSE(loader->isLoading());
  EXPECT_EQ(casual->Root(), nullptr);
  EXPECT_EQ(casual->currentState(), quillora::VrmLoadState::NotLoaded);
  // The popup showed the model's names and terms.
  EXPECT_EQ(hub.popup->modelNameField->text(),
            "[Model]\xC2\xA0"
            "Casual");
  EXPECT_NE(hub.popup->vrmLicenseDescription->text().find("Attribution: <color=\"red\"><b>Necessary</b></color>"),
            std::string::npos);

  // Agreeing loads it; the next tap asks no more.
  EXPECT_TRUE(ClickAndAnswer("203", true));
  WaitLoaded(casual);
  EXPECT_EQ(loader->lastDisplayedImporter(), casual);

  // Its credit term is "necessary": the caption names it even with the toggle off.
  ASSERT_FALSE(menuScene.menu->alwaysShowModelLicenseToggle->isOn());
  menuScene.menu->TakeScreenShot();
  EXPECT_TRUE(menuScene.screenShotManager->licenseDisplayField->activeSelf());
  EXPECT_EQ(menuScene.screenShotManager->licenseText->text(),
            "Model License: Bryn's Kit / Casual by\xC2\xA0"
            "Bryn");
  Frames(2);

  // The user's own model loads without asking; its credit is not required, so no caption.
  auto [plain, plainItem] = Item("102");
  EXPECT_FALSE(ClickAndAnswer("102", true));
  WaitLoaded(plain);
  menuScene.menu->TakeScreenShot();
  EXPECT_FALSE(menuScene.screenShotManager->licenseDisplayField->activeSelf());
  Frames(2);

  // Agreed before: no popup now.
  EXPECT_FALSE(ClickAndAnswer("203", true));
  ASSERT_TRUE(
      nettest::RunUntil([&] { return !loader->isLoading() && loader->lastDisplayedImporter() == Item("203").first; }));

  // A commercial term the service leaves undetermined still shows a text.
  EXPECT_TRUE(ClickAndAnswer("201", false));
  EXPECT_NE(hub.popup->vrmLicenseDescription->text().find("- Corporates: <b>Unknown</b>"), std::string::npos);

  // After sign-out and sign-in the agreement is asked again.
  hub.loginButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return HubIds().empty() && !hub.loginUI->isWaiting; }));
  SignIn();
  EXPECT_TRUE(ClickAndAnswer("203", false));
}

TEST_F(HubMenuTest, WithoutHubConfigTheButtonSaysSoAndStaysSignedOut) {
  fs::remove(engine::hosting::SDKConfiguration::DefaultPath());
  Build();
  EXPECT_EQ(hub.loginUI, nullptr);
  EXPECT_EQ(hub.loginButtonText->text(), "VRoid Hub: not configured (no hub.json)");
  EXPECT_FALSE(hub.loginButton->interactable());
  EXPECT_FALSE(hub.listConnectButton->gameObject()->activeSelf());
  hub.loginButton->Press();
  Frames(3);
  EXPECT_TRUE(launcher->urls.empty());
  EXPECT_FALSE(hub.hubManager->isAvailable());
  EXPECT_TRUE(HubIds().empty());
}

}  // namespace
