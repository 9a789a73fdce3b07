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
  // The user: taps connect, reads the code off the browser page and pastes it; then the list shows `listed`
  // entries (hosting-service models and retry items).
  void SignIn(const std::string& user = "1001", size_t listed = 5) {
    sim->SetBrowserUser(user);
    const size_t opened = launcher->urls.size();
    hub.loginButton->Press();
    ASSERT_TRUE(nettest::RunUntil([&] { return launcher->urls.size() > opened && hub.codePanel->activeSelf(); }));
    EXPECT_EQ(hub.loginButtonText->text(), "Connecting to VRoid Hub...");
    hub.codeField->setText(hubtest::CodeFromBrowser(launcher->urls.back()));
    hub.codeButton->Press();
    ASSERT_TRUE(nettest::RunUntil([&] {
      return hub.loginButtonText->text() == "Disconnect from VRoid Hub" &&
             HubIds().size() + hub.hubList->retryItems().size() == listed;
    }));
  }
  void SignOut() {
    hub.loginButton->Press();
    ASSERT_TRUE(nettest::RunUntil([&] { return HubIds().empty() && !hub.loginUI->isWaiting; }));
    Frames(1);
  }
  // What the retry items show over their picture.
  std::vector<std::string> RetryTexts() const {
    std::vector<std::string> texts;
    for (const auto& item : hub.hubList->retryItems())
      for (auto* t : item->gameObject()->GetComponentsInChildren<engine::Text>())
        if (t->gameObject()->name() == "RetryMessage") texts.push_back(t->text());
    EXPECT_EQ(texts, hub.hubList->retryMessages());
    return texts;
  }
  // Model files in the cache folder.
  static size_t CachedModels() {
    size_t n = 0;
    std::error_code ec;
    const auto dir = engine::hosting::HubModelDeserializer::Instance().cache().directory();
    for (const auto& e : fs::directory_iterator(dir, ec)) n += e.path().extension() == ".qvc";
    return n;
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

  // Sign-out: the hosting-service items leave; the local ones stay. Their importers and portraits go with them.
  const std::weak_ptr<VRMImporterVRoidHub> listed = hub.hubList->importers().front();
  EXPECT_GT(hub.hubManager->webImageCacheSize(), 0u);
  hub.loginButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return HubIds().empty() && !hub.loginUI->isWaiting; }));
  Frames(1);
  EXPECT_TRUE(listed.expired());
  EXPECT_TRUE(hub.hubList->importers().empty());
  EXPECT_EQ(hub.hubManager->webImageCacheSize(), 0u);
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
  engine::LogCapture log;
  Build();
  // A start without a registration is quiet: one info line, no warning.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "no registration"), 1u);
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

// Each list fault: what loaded is listed, the failed list shows a retry item with the reason, a tap on it (the
// fault gone) lists everything, and sign-out and sign-in list again.
TEST_F(HubMenuTest, AFailedListShowsARetryItemAndTheListRecovers) {
  nlohmann::json cfg = sim->ClientConfig();
  cfg["timeout_seconds"] = 2;
  WriteConfig(cfg);
  Build();
  using K = hubsim::Fault::Kind;
  struct Case {
    const char* name;
    std::string path;
    hubsim::Fault fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"hearts 500", "/api/hearts", hubsim::Fault::StatusOf(500), "the service failed"},
      {"hearts 429", "/api/hearts", hubsim::Fault::StatusOf(429, 90), "the service is busy, wait 90 s"},
      {"own dropped mid-body", "/api/account/character_models", hubsim::Fault::Of(K::DropMidBody, 4096),
       "no complete answer"},
      {"hearts stalled past the timeout", "/api/hearts", hubsim::Fault::StallFor(5), "no complete answer"},
      {"hearts oversize", "/api/hearts", hubsim::Fault::Of(K::Oversize, 9 << 20), "no complete answer"},
      {"own malformed", "/api/account/character_models", hubsim::Fault::Of(K::Malformed), "unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool own = c.path == "/api/account/character_models";
    sim->SetFault(c.path, c.fault);
    SignIn("1001", 4);
    // Own models that loaded stay when the hearts fail, and the other way round.
    EXPECT_EQ(HubIds(),
              own ? (std::vector<std::string>{"203", "201", "103"}) : (std::vector<std::string>{"103", "102", "101"}));
    ASSERT_EQ(RetryTexts().size(), 1u);
    const std::string text = RetryTexts()[0];
    EXPECT_EQ(text.rfind(own ? "could not load your models: " : "could not load hearted models: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find(", tap to retry"), std::string::npos) << text;
    sim->ClearFaults();
    hub.hubList->retryItems()[0]->OnClicked();
    ASSERT_TRUE(nettest::RunUntil([&] { return HubIds().size() == 5 && hub.hubList->retryItems().empty(); }));
    EXPECT_EQ(HubIds(), (std::vector<std::string>{"103", "102", "101", "203", "201"}));
    SignOut();
    EXPECT_TRUE(hub.hubList->retryItems().empty());
  }
  // And the cycle still runs.
  SignIn();
}

// A sign-out during a slow list, then another account's sign-in: the late answer of the first pass is dropped,
// never shown under the second account.
TEST_F(HubMenuTest, LateListOfASignedOutAccountIsDropped) {
  Build();
  sim->SetFault("/api/hearts", hubsim::Fault::StallFor(1.5), 1);
  sim->SetBrowserUser("1001");
  hub.loginButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return hub.codePanel->activeSelf(); }));
  hub.codeField->setText(hubtest::CodeFromBrowser(launcher->urls.back()));
  hub.codeButton->Press();
  // The own list is in, the hearts list is stalled: sign out now.
  ASSERT_TRUE(nettest::RunUntil([&] { return sim->faultsServed() == 1 && !hub.loginUI->isWaiting; }));
  EXPECT_TRUE(HubIds().empty());
  SignOut();
  SignIn("1002", 3);
  EXPECT_EQ(HubIds(), (std::vector<std::string>{"203", "202", "201"}));
  // The stalled answer arrives and changes nothing.
  ASSERT_TRUE(nettest::RunUntil([] { return engine::net::HttpClient::InFlightCount() == 0; }));
  Frames(3);
  EXPECT_EQ(HubIds(), (std::vector<std::string>{"203", "202", "201"}));
  for (const auto& importer : hub.hubList->importers()) EXPECT_EQ(importer->account()->user_detail.user.id, "1002");
}

// Downloads that fail, stall or bring something that is no model: the load fails, the item says why over its
// picture with "Tap to retry" below, nothing is cached, and once the fault is gone a tap on the item loads and
// caches the model. A stalled storage download ends after the configured timeout, not minutes later.
TEST_F(HubMenuTest, FailedDownloadsSayWhyOnTheItemCacheNothingAndATapRetries) {
  nlohmann::json cfg = sim->ClientConfig();
  cfg["timeout_seconds"] = 2;
  WriteConfig(cfg);
  Build();
  SignIn();
  auto [plain, plainItem] = Item("102");
  ASSERT_NE(plain, nullptr);
  hubsim::HubSim other;
  ASSERT_TRUE(other.Start());
  using K = hubsim::Fault::Kind;
  // Far beyond the configured 2 s: only the client's own timeout can end these as stalled.
  constexpr double kStall = 60;
  struct Case {
    std::string path;
    hubsim::Fault fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"/storage/", hubsim::Fault::StatusOf(503), "the service failed"},
      {"/api/download_licenses", hubsim::Fault::StatusOf(429, 60), "the service is busy, wait 60 s"},
      {"/api/download_licenses", hubsim::Fault::StallFor(5), "the download stalled"},
      {"/storage/", hubsim::Fault::Of(K::DropMidBody, 100000), "the download broke off"},
      {"/storage/", hubsim::Fault::StallFor(kStall), "the download stalled"},
      {"/storage/", hubsim::Fault::StallMidBodyFor(kStall, 100000), "the download stalled"},
      {"/storage/", hubsim::Fault::BodyOf(200, "<html><body>Service unavailable</body></html>"),
       "the file is not a usable model"},
      {"/storage/", hubsim::Fault::Of(K::Oversize, 26 << 20), "the file is not a usable model"},
      {"/api/download_licenses/", hubsim::Fault::RedirectTo("http://models.example/x.vrm"),
       "the service's answer is unreadable"},
      {"/api/download_licenses/", hubsim::Fault::RedirectTo(other.baseUrl() + "/images/x.png"),
       "the file is not a usable model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(static_cast<int>(c.fault.kind)));
    ASSERT_TRUE(nettest::RunUntil([] { return engine::net::HttpClient::InFlightCount() == 0; }));
    sim->SetFault(c.path, c.fault, 1);
    ASSERT_TRUE(ClickAndAnswer("102", true) == false);  // own model: no popup
    bool progressShown = false;
    ASSERT_TRUE(nettest::RunUntil([&] {
      progressShown = progressShown || plainItem->statusField->text().rfind("Download ", 0) == 0;
      return !loader->isLoading();
    }));
    EXPECT_EQ(plain->Root(), nullptr);
    EXPECT_EQ(plain->currentState(), quillora::VrmLoadState::NotLoaded);
    EXPECT_EQ(plainItem->statusField->text(), "Tap to retry");
    EXPECT_EQ(plainItem->failureText(), "could not load this model: " + c.reason);
    if (c.fault.kind == K::StallMidBody) {
      EXPECT_TRUE(progressShown);
    }
    EXPECT_EQ(CachedModels(), 0u);
  }
  for (const auto& r : other.Requests()) EXPECT_EQ(r.authorization, "");
  sim->ClearFaults();
  plainItem->OnClicked();
  WaitLoaded(plain);
  EXPECT_EQ(plainItem->failureText(), "");
  EXPECT_EQ(plainItem->statusField->text(), VRMItemManager::StatusText(quillora::VrmLoadState::Loaded));
  EXPECT_EQ(CachedModels(), 1u);
}

// A cached entry that no longer parses is dropped and the model downloaded again, once; entries belong to the
// account that listed them.
TEST_F(HubMenuTest, ABadCacheEntryIsReplacedByOneNewDownloadAndAccountsShareNoEntry) {
  Build();
  SignIn();
  auto [plain, plainItem] = Item("102");
  ASSERT_NE(plain, nullptr);
  auto& sdk = engine::hosting::HubModelDeserializer::Instance();
  const std::string name = engine::hosting::HubModelDeserializer::CacheName(*plain->characterModel, "1001");
  // Decrypts fine, is no model: what an older build cached from an error page.
  const std::string page = "<html>error</html>";
  ASSERT_TRUE(sdk.cache().Store(name, std::vector<uint8_t>(page.begin(), page.end()), VRMImporterVRoidHub::PassPhrase));
  const int downloads = sim->storageDownloads();
  ClickAndAnswer("102", true);
  WaitLoaded(plain);
  EXPECT_EQ(sim->storageDownloads(), downloads + 1);
  auto bytes = sdk.cache().Load(name, VRMImporterVRoidHub::PassPhrase);
  ASSERT_TRUE(bytes);
  EXPECT_NO_THROW(engine::hosting::HubModelDeserializer::CheckModelBytes(*bytes, 0));
  EXPECT_FALSE(sdk.cache().Contains(engine::hosting::HubModelDeserializer::CacheName(*plain->characterModel, "1002")));

  // A model cached for one account is downloaded afresh for another.
  EXPECT_TRUE(ClickAndAnswer("203", true));
  WaitLoaded(Item("203").first);
  SignOut();
  SignIn("1002", 3);
  const int before = sim->storageDownloads();
  auto [bryns, brynsItem] = Item("203");
  ASSERT_NE(bryns, nullptr);
  EXPECT_FALSE(ClickAndAnswer("203", true));  // her own model: no popup
  WaitLoaded(bryns);
  EXPECT_EQ(sim->storageDownloads(), before + 1);
  for (const char* account : {"1001", "1002"})
    EXPECT_TRUE(
        sdk.cache().Contains(engine::hosting::HubModelDeserializer::CacheName(*bryns->characterModel, account)));
}

// The code entry's Cancel ends the browser sign-in: the button offers to connect again and says why.
TEST_F(HubMenuTest, CancelEndsTheBrowserSignIn) {
  Build();
  hub.loginButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return hub.codePanel->activeSelf(); }));
  hub.codeCancelButton->Press();
  ASSERT_TRUE(nettest::RunUntil([&] { return !hub.loginUI->isWaiting && !hub.codePanel->activeSelf(); }));
  Frames(1);
  EXPECT_EQ(hub.loginButtonText->text(), "Connect to VRoid Hub");
  EXPECT_EQ(hub.signInMessage->text(), VRoidHubManager::SignInCancelledMessage);
  EXPECT_TRUE(hub.signInMessage->gameObject()->activeInHierarchy());
  SignIn();
  EXPECT_FALSE(hub.signInMessage->gameObject()->activeInHierarchy());
  EXPECT_EQ(hub.signInMessage->text(), "");
}

// Sign-out while a model downloads, or while its popup is up: the importer goes with its item, its load is
// cancelled and nothing freed is touched (run under ASan in CI).
TEST_F(HubMenuTest, SignOutDuringALoadOrAPopupCancelsIt) {
  Build();
  SignIn();
  sim->SetFault("/storage/", hubsim::Fault::StallFor(0.5), 1);
  ClickAndAnswer("102", true);
  ASSERT_TRUE(loader->isLoading());
  SignOut();
  ASSERT_TRUE(nettest::RunUntil([&] { return !loader->isLoading(); }));
  EXPECT_EQ(loader->lastDisplayedImporter(), nullptr);
  EXPECT_EQ(hub.hubList->retainedCount(), 0u);

  SignIn();
  auto [casual, casualItem] = Item("203");
  casualItem->OnClicked();
  Frames(1);
  ASSERT_TRUE(hub.popupCanvas->enabled());
  SignOut();
  hub.agreeButton->Press();
  Frames(3);
  EXPECT_FALSE(loader->isLoading());
  EXPECT_EQ(loader->lastDisplayedImporter(), nullptr);
}

}  // namespace
