/*
 * Runs VRoidHubManager against a simulated hub service, from browser sign-in through listing,
 * download and import to sign-out. The fixture supplies the simulator, a render context, a model
 * cache and a container with the icon component; its helpers create a manager, paste the sign-in
 * code and wait for tasks. Work moves on only while the player loop runs, so tests start a task,
 * pump until it is done and then read the result. Several tests take a gate from
 * WaitAuthentication or WaitLogout before the event and check afterwards that this same gate
 * completed.
 */
#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/Container.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/hosting/Authentication.h"
#include "engine/hosting/HubModelDeserializer.h"
#include "engine/render/RenderDevice.h"
#include "src/models/VRMLoader.h"
#include "src/models/VRMUsageDescriptionIcons.h"
#include "src/models/VRoidHubManager.h"
#include "tests/engine/hosting/HubTestSupport.h"

namespace quillora {
namespace {

using Status = VRoidHubManager::VRoidHubStatus;
using State = VrmLoadState::State;

class VRoidHubManagerTest : public hubtest::HubSimFixture {
 protected:
  // The base comes first because it may skip or fail the test, and neither stops this override by
  // itself, hence the early return. The container has to be current and hold the icons before a
  // test creates a manager.
  void SetUp() override {
    HubSimFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(engine::RenderDevice::EnsureContext()) << "no headless GLES context";
    // The deserializer is a shared instance that outlives a single test, so the cache is set again
    // for each one.
    engine::hosting::HubModelDeserializer::Instance().SetCache(
        engine::hosting::ModelCache(engine::Paths::temporaryCachePath() + "/hub-models"));
    engine::Container::SetCurrent(&container);
    icons = engine::GameObject::Create("Icons")->AddComponent<VRMUsageDescriptionIcons>();
    container.Register<VRMUsageDescriptionIcons>(icons);
    loader = engine::GameObject::Create("VRMLoader")->AddComponent<VRMLoader>();
  }
  void TearDown() override {
    // The current container is a member of this fixture, so the pointer must be cleared before the
    // fixture is destroyed.
    engine::Container::SetCurrent(nullptr);
    HubSimFixture::TearDown();
  }

  // The configuration is filled in by the callback, before the step that runs Start, so Start
  // already sees the simulator's settings.
  VRoidHubManager* MakeManager() {
    auto* m =
        engine::GameObject::Create("VRoidHubManager")->AddComponentWith<VRoidHubManager>([this](VRoidHubManager& c) {
          c.sdkConfiguration = config;
        });
    engine::PlayerLoop::Step();  // Start
    return m;
  }

  // The user's part of the browser sign-in: read the code off the page the app opened and paste it.
  void PasteCode(VRoidHubManager* m) {
    // Both conditions matter: RegisterCode needs an open sign-in, and the code can be read only
    // once a page address has been launched. The last address is used because earlier sign-ins may
    // have left theirs in the list.
    ASSERT_TRUE(nettest::RunUntil([&] { return m->browserAuthorizeInstance() != nullptr && !launcher->urls.empty(); }));
    m->RegisterCode(hubtest::CodeFromBrowser(launcher->urls.back()));
  }

  // The browser user is chosen before the page opens, and the code is pasted while the task is
  // still pending, since the task cannot finish without it. An ASSERT in here ends only this
  // helper, not the calling test.
  void SignIn(VRoidHubManager* m, const std::string& user = "1001") {
    sim->SetBrowserUser(user);
    auto task = m->StartAuthorize();
    PasteCode(m);
    ASSERT_TRUE(nettest::RunUntilDone(task));
    task.GetResult();
    ASSERT_TRUE(m->isAvailable());
  }

  // Takes the task by reference, so callers must store it in a variable first. A timeout is
  // recorded as a failure, but GetResult is still called.
  template <class T>
  T Await(engine::Task<T>& task) {
    EXPECT_TRUE(nettest::RunUntilDone(task));
    return task.GetResult();
  }

  static std::vector<std::string> Ids(const VRoidHubManager::ImporterList& list) {
    std::vector<std::string> ids;
    for (auto& i : list) ids.push_back(i->itemInfo()->modelId());
    return ids;
  }

  engine::Container container;
  VRMUsageDescriptionIcons* icons = nullptr;
  VRMLoader* loader = nullptr;
};

TEST_F(VRoidHubManagerTest, SignInListDownloadImportAndSignOut) {
  VRoidHubManager* m = MakeManager();
  // Without stored authorisation: signed out, the signed-in gate pending.
  EXPECT_FALSE(m->isAuthorized());
  EXPECT_FALSE(m->isAvailable());
  EXPECT_TRUE(m->WaitLogout().IsCompletedSuccessfully());
  // Taken before sign-in and kept, to show that a waiter from the signed-out time is released
  // later.
  auto signedIn = m->WaitAuthentication();
  EXPECT_FALSE(signedIn.IsCompleted());
  auto init = m->WaitInitializing();
  ASSERT_TRUE(init.IsCompleted());
  EXPECT_EQ(init.GetResult(), Status::NotInitialized);
  EXPECT_EQ(m->GetAccountIcon().GetResult(), nullptr);

  SignIn(m);
  EXPECT_TRUE(signedIn.IsCompletedSuccessfully());
  EXPECT_FALSE(m->WaitLogout().IsCompleted());
  EXPECT_EQ(m->vRoidHubStatus(), Status::Available);
  EXPECT_EQ(m->GetAccount()->user_detail.user.name, "Aster");
  auto icon = m->GetAccountIcon();
  auto iconTexture = Await(icon);
  ASSERT_NE(iconTexture, nullptr);
  EXPECT_FALSE(iconTexture->isReadable());  // GPU only

  std::vector<std::pair<std::string, VrmLoadState>> states;
  // The importers keep this callback after the list call, so states reported during the later load
  // also arrive here. The cast holds because the manager's lists contain VRMImporterVRoidHub
  // objects.
  auto onState = [&](IVRMImporter* i, VrmLoadState s) {
    states.emplace_back(static_cast<VRMImporterVRoidHub*>(i)->itemInfo()->modelId(), s);
  };
  auto ownTask = m->LoadAccountCharacterModelListAsync(100, onState);
  auto own = Await(ownTask);
  EXPECT_EQ(Ids(own), (std::vector<std::string>{"103", "102", "101"}));  // own private model kept, across pages
  auto heartsTask = m->LoadHeartsModelListAsync(100, onState);
  auto hearts = Await(heartsTask);
  EXPECT_EQ(Ids(hearts), (std::vector<std::string>{"203", "201", "103"}));  // 202 is not for other users
  // Model 103 is in the hearts list but belongs to the signed-in user, so ownership decides its
  // source type.
  EXPECT_EQ(hearts[2]->itemInfo()->sourceTypeId(), "VRoidHubAccountCharacter");
  EXPECT_EQ(hearts[0]->itemInfo()->sourceTypeId(), "VRoidHubHeartCharacter");
  EXPECT_EQ(hearts[0]->itemInfo()->sourceTypeIcon(),
            icons->GetVRoidHubAttibuteIcon(CharacterAttributeType::HeartCharacter));

  // Portraits: one download per record object.
  auto portraitRequests = [&] {
    // Adds one for each logged request with this path, as the comparison converts to 0 or 1.
    int n = 0;
    for (const auto& r : sim->Requests()) n += r.path == "/images/portrait-201-sq300.png";
    return n;
  };
  auto t1 = hearts[1]->GetVRMItemInfo()->GetThumbnailTask();
  auto t2 = hearts[1]->GetVRMItemInfo()->GetThumbnailTask();
  // Equal cores mean both calls returned the same task, so the second one started no download.
  EXPECT_EQ(t1.RawCore(), t2.RawCore());
  EXPECT_NE(Await(t1), nullptr);
  EXPECT_EQ(portraitRequests(), 1);
  // Listing again creates new record objects, which share no thumbnail task with the old ones; the
  // count therefore goes from 1 to 2.
  auto relistTask = m->LoadHeartsModelListAsync(100, onState);
  auto relisted = Await(relistTask);
  auto t3 = relisted[1]->GetVRMItemInfo()->GetThumbnailTask();
  EXPECT_NE(Await(t3), nullptr);
  EXPECT_EQ(portraitRequests(), 2);

  // Download and import through the loader.
  VRMImporterVRoidHub* formal = hearts[1].get();
  // Drops whatever was recorded while listing, so the sequence below starts with this load.
  states.clear();
  ASSERT_TRUE(loader->Load(formal));
  ASSERT_TRUE(nettest::RunUntil([&] { return !loader->isLoading(); }));
  ASSERT_NE(formal->Root(), nullptr);
  std::vector<State> seq;
  for (auto& [id, s] : states)
    if (id == "201") seq.push_back(s.state());
  // At least Loading, Downloading and Deploying are expected. The ASSERT also guards seq.front()
  // against an empty vector.
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(seq.front(), State::Loading);
  EXPECT_NE(std::find(seq.begin(), seq.end(), State::Downloading), seq.end());
  auto deploying = std::find(seq.begin(), seq.end(), State::Deploying);
  ASSERT_NE(deploying, seq.end());
  EXPECT_EQ(std::find(deploying, seq.end(), State::Downloading), seq.end());  // no download report after deploying
  // The cache name is built from the model and the account id, here "1001".
  EXPECT_TRUE(engine::hosting::HubModelDeserializer::Instance().cache().Contains(
      engine::hosting::HubModelDeserializer::CacheName(*formal->characterModel, "1001")));
  formal->Unload();
  EXPECT_EQ(formal->Root(), nullptr);
  EXPECT_EQ(formal->currentState(), VrmLoadState::NotLoaded);

  // Sign-out: gates swap, the stored sign-in is gone, and listed importers refuse to load.
  auto loggedOut = m->WaitLogout();
  m->Logout();
  EXPECT_TRUE(loggedOut.IsCompletedSuccessfully());
  EXPECT_FALSE(m->WaitAuthentication().IsCompleted());
  EXPECT_FALSE(m->isAuthorized());
  EXPECT_EQ(m->vRoidHubStatus(), Status::NotInitialized);
  std::string error;
  // The error is read straight after the call with no frame in between, so the refusal has to be
  // reported synchronously.
  formal->LoadAsync(nullptr, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      error = x.what();
    }
  });
  EXPECT_EQ(error, "VRoid Hub account is null.");
  EXPECT_EQ(formal->currentState(), VrmLoadState::NotLoaded);

  // Signed in as someone else: the old list's importers refuse.
  SignIn(m, "1002");
  // This importer came from the list fetched as "1001", while "1002" is signed in now. The task
  // must already be faulted on return, before a frame runs.
  auto task = formal->LoadAsync();
  ASSERT_TRUE(task.IsFaulted());
  try {
    task.GetResult();
  } catch (const std::exception& x) {
    EXPECT_STREQ(x.what(),
                 "VRoid Hub account mismatch. : 一覧を取得したアカウントと、モデルロード時のアカウントが異なります。");
  }
}

TEST_F(VRoidHubManagerTest, ModelArrivingAfterUnloadIsNotShown) {
  VRoidHubManager* m = MakeManager();
  SignIn(m);
  auto listTask = m->LoadAccountCharacterModelListAsync(1, nullptr);
  auto list = Await(listTask);
  ASSERT_EQ(list.size(), 1u);
  auto load = list[0]->LoadAsync();
  EXPECT_EQ(list[0]->currentState(), VrmLoadState::Loading);
  // Unloads before any frame has run, so the load is still in flight. Its task must then fail
  // instead of placing a model, and the state must stay NotLoaded.
  list[0]->Unload();
  ASSERT_TRUE(nettest::RunUntilDone(load));
  EXPECT_TRUE(load.IsFaulted());
  EXPECT_THROW(load.GetResult(), std::runtime_error);
  EXPECT_EQ(list[0]->Root(), nullptr);
  EXPECT_EQ(list[0]->currentState(), VrmLoadState::NotLoaded);
  // Loading again afterwards works, from the cache.
  auto again = list[0]->LoadAsync();
  ASSERT_TRUE(nettest::RunUntilDone(again));
  again.GetResult();
  EXPECT_NE(list[0]->Root(), nullptr);
  EXPECT_EQ(list[0]->currentState(), VrmLoadState::Deploying);  // Loaded is the loader's to set
}

// An abandoned browser sign-in need not hold the button: it can be cancelled, and it ends on its own after the
// configured time, each with a message; a later sign-in works as usual.
TEST_F(VRoidHubManagerTest, BrowserSignInCanBeCancelledAndTimesOut) {
  VRoidHubManager* m = MakeManager();
  auto cancelled = m->StartAuthorize();
  ASSERT_TRUE(nettest::RunUntil([&] { return m->browserAuthorizeInstance() != nullptr; }));
  m->CancelAuthorize();
  ASSERT_TRUE(nettest::RunUntilDone(cancelled));
  // Cancelling is a normal end: the task completes without throwing, and the reason is found in
  // signInMessage().
  cancelled.GetResult();
  EXPECT_FALSE(m->isAvailable());
  EXPECT_EQ(m->browserAuthorizeInstance(), nullptr);
  EXPECT_EQ(m->signInMessage(), VRoidHubManager::SignInCancelledMessage);

  m->sdkConfiguration.apiConfig.signInTimeoutSeconds = 0.2;
  // The cancelled attempt may already have opened a page, so the test waits for the count to grow
  // and does not take an old address for the new one.
  const size_t opened = launcher->urls.size();
  auto abandoned = m->StartAuthorize();
  ASSERT_TRUE(nettest::RunUntil([&] { return launcher->urls.size() > opened; }));
  EXPECT_TRUE(m->signInMessage().empty());
  // Read while the page is fresh and used only after the timeout, to show that a code for a closed
  // sign-in has no effect.
  const std::string code = hubtest::CodeFromBrowser(launcher->urls.back());
  ASSERT_TRUE(nettest::RunUntilDone(abandoned));
  abandoned.GetResult();
  EXPECT_EQ(m->signInMessage(), VRoidHubManager::SignInTimedOutMessage);
  m->RegisterCode(code);  // too late: no sign-in is open
  // A few frames give a wrongly accepted code the chance to show up as a sign-in.
  for (int i = 0; i < 5; ++i) engine::PlayerLoop::Step();
  EXPECT_FALSE(m->isAvailable());

  // Restored because 0.2 seconds could end the following sign-in before its code is pasted.
  m->sdkConfiguration.apiConfig.signInTimeoutSeconds = 600;
  SignIn(m);
  EXPECT_TRUE(m->signInMessage().empty());
}

// Looks at the manager in Update of the frame that ran its Start. The service's reply reaches the main thread at
// that frame's task continuations at the soonest, so this sees the state Start left, however busy the machine.
class AtFirstUpdate : public engine::Behaviour {
 public:
  engine::Ref<VRoidHubManager> manager;
  std::optional<Status> status;
  engine::Task<void> gate;
  void Update() override {
    // Once a status is stored, later frames return here, so the values stay those of the first
    // Update.
    if (status || !manager) return;
    status = manager->vRoidHubStatus();
    gate = manager->WaitAuthentication();
  }
};

TEST_F(VRoidHubManagerTest, StoredSignInLoadsInTheBackgroundAtStart) {
  // This first manager exists to leave a stored sign-in behind for the second one.
  SignIn(MakeManager());
  auto* object = engine::GameObject::Create("VRoidHubManager");
  VRoidHubManager* again =
      object->AddComponentWith<VRoidHubManager>([this](VRoidHubManager& c) { c.sdkConfiguration = config; });
  // MakeManager is not used here because it steps the loop itself; the observer must be attached
  // before the frame that runs Start.
  auto* first = object->AddComponent<AtFirstUpdate>();
  first->manager = engine::Ref<VRoidHubManager>(again);
  engine::PlayerLoop::Step();
  EXPECT_TRUE(again->isAuthorized());
  ASSERT_TRUE(first->status.has_value());
  // The stored authorisation counts at once, so isAuthorized() is true while the account is still
  // loading.
  EXPECT_EQ(*first->status, Status::Initializing);
  auto& gate = first->gate;
  auto status = again->WaitInitializing();
  EXPECT_EQ(Await(status), Status::Available);
  EXPECT_TRUE(gate.IsCompletedSuccessfully());
  EXPECT_EQ(again->vRoidHubStatus(), Status::Available);
}

TEST_F(VRoidHubManagerTest, FailedAccountLoadDoesNotBlockTheNextSignIn) {
  VRoidHubManager* m = MakeManager();
  SignIn(m);
  // The sign-in stays valid, but the service now refuses requests, so reloading the account fails.
  // The failure goes to the log, and the status falls back to NotInitialized.
  sim->SetRateLimited(true);
  engine::LogCapture log;
  auto first = m->LoadInformationAsync();
  ASSERT_TRUE(nettest::RunUntilDone(first));
  EXPECT_TRUE(log.Contains("Code: TOO_MANY_REQUESTS"));
  EXPECT_FALSE(m->isAvailable());
  EXPECT_EQ(m->vRoidHubStatus(), Status::NotInitialized);

  // The failure was seen once; it does not fail the next load again.
  sim->SetRateLimited(false);
  // Cleared so that the warning count below covers the second load alone.
  log.Clear();
  auto second = m->LoadInformationAsync();
  ASSERT_TRUE(nettest::RunUntilDone(second));
  EXPECT_TRUE(m->isAvailable());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  auto status = m->WaitInitializing();
  EXPECT_EQ(Await(status), Status::Available);
  EXPECT_EQ(m->initTaskCount(), 0u);
}

TEST_F(VRoidHubManagerTest, RefusedRefreshSignsOutAndKeepsTheWaitersGate) {
  VRoidHubManager* m = MakeManager();
  SignIn(m);
  auto loggedOut = m->WaitLogout();
  // Both are needed: the expired access token forces a refresh, and the revoked refresh token
  // makes that refresh fail.
  sim->ExpireAccessTokens();
  sim->RevokeRefreshTokens();
  auto list = m->LoadAccountCharacterModelListAsync(100, nullptr);
  ASSERT_TRUE(nettest::RunUntilDone(list));
  EXPECT_TRUE(list.IsFaulted());
  EXPECT_THROW(list.GetResult(), ApiErrorFormatException);
  // Logout() has not been called yet; the refused refresh signed the user out by itself.
  EXPECT_TRUE(loggedOut.IsCompletedSuccessfully());
  EXPECT_FALSE(m->isAuthorized());

  // A menu waiting for sign-in holds this gate; a second sign-out must not strand it.
  auto waiting = m->WaitAuthentication();
  // The user is already signed out here. If this call replaced the pending gate, the sign-in below
  // would complete the new one and leave the old waiter hanging.
  m->Logout();
  SignIn(m);
  EXPECT_TRUE(waiting.IsCompletedSuccessfully());
}

TEST_F(VRoidHubManagerTest, FailedPortraitStaysWithoutTextureAndRegisterCodeNeedsAnOpenSignIn) {
  VRoidHubManager* m = MakeManager();
  m->RegisterCode("something");  // no browser sign-in open: nothing happens
  EXPECT_EQ(sim->tokenGrants(), 0);
  SignIn(m);
  // Both requests use this same image object, so the second one can find the outcome of the first.
  auto image = std::make_shared<engine::hosting::WebImage>();
  image->url = sim->baseUrl() + "/images/broken.png";
  std::vector<std::string> errors;
  auto first = m->GetTextureAsync(image, [&](std::string e) { errors.push_back(e); });
  EXPECT_EQ(Await(first), nullptr);
  EXPECT_EQ(errors.size(), 1u);
  auto second = m->GetTextureAsync(image, [&](std::string e) { errors.push_back(e); });
  // Finished on return without a frame in between, and the second error callback is not called.
  ASSERT_TRUE(second.IsCompleted());
  EXPECT_EQ(second.GetResult(), nullptr);
  EXPECT_EQ(errors.size(), 1u);  // never retried
  EXPECT_EQ(m->GetTextureAsync(nullptr).GetResult(), nullptr);
}

}  // namespace
}  // namespace quillora
