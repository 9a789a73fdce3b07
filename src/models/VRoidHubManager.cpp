/*
 * Runs sign-in, account loading, model lists and image downloads against the hosting service. A
 * successful StartAuthorize leads to LoadInformationAsync, which loads the account and opens the
 * signed-in gate; Logout drops the account and the cached images and opens the signed-out gate.
 * Each of the two renews the opposite gate first if it was already used. The component can be
 * destroyed during a wait, so coroutines keep a Ref to it and test that before touching members
 * again.
 */
#include "src/models/VRoidHubManager.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/hosting/Authentication.h"
#include "engine/hosting/HubApi.h"
#include "engine/hosting/HubModelDeserializer.h"
#include "engine/net/HttpClient.h"
#include "engine/tasks/OperationCanceledException.h"
#include "src/common/WebTexture.h"
#include "src/models/HubApiLoadHelper.h"
#include "src/models/VRMUsageDescriptionIcons.h"

namespace quillora {

using engine::hosting::Authentication;
using engine::hosting::HubApi;

namespace {
// Two handles are equal when they share one core, that is, when they stand for the same running
// load; results are not compared.
bool SameCore(const engine::SharedTask<void>& a, const engine::SharedTask<void>& b) {
  return a.RawCore() == b.RawCore();
}
}  // namespace

VRoidHubManager::VRoidHubManager() = default;

void VRoidHubManager::Awake() {
  // Without a registration the scene says so on the button; the start-up has logged it once.
  Authentication::Instance().Init(sdkConfiguration.authenticationMetaData);
  // Taken after Init, since the same client is then handed to HubApi and given the sign-out
  // handler.
  auto client = Authentication::Instance().GetClient();
  HubApi::Initialize(client, sdkConfiguration.GetConfig());
  auto& sdk = engine::hosting::HubModelDeserializer::Instance();
  // An empty directory setting keeps the directory the deserializer already uses, while the size
  // limit comes from the configuration either way.
  const std::string& dir = sdkConfiguration.apiConfig.cacheDirectory;
  sdk.SetCache(engine::hosting::ModelCache(dir.empty() ? sdk.cache().directory() : dir,
                                           sdkConfiguration.apiConfig.cacheMaxBytes));
  // The service refused the stored sign-in: the app signs out as if the user had.
  engine::Ref<VRoidHubManager> self(this);
  // Captures the Ref instead of a bare this, so a call after the component is gone does nothing.
  client->onSignedOut = [self] {
    if (self) self->Logout();
  };
  // The app begins as signed out: this gate is open at once, while the signed-in gate stays
  // pending until an account has loaded.
  waitLogoutTaskSrc.TrySetResult();
}

void VRoidHubManager::OnDestroy() {
  waitAuthenticationTaskSrc.TrySetCanceled();
  waitLogoutTaskSrc.TrySetCanceled();
}

void VRoidHubManager::Start() {
  // With a stored sign-in the account loads in the background; Start does not wait for it.
  if (isAuthorized()) LoadInformationAsync().Forget();
}

bool VRoidHubManager::isAuthorized() const { return Authentication::Instance().IsAuthorized(); }

engine::Task<void> VRoidHubManager::LoadInformationAsync() {
  engine::Ref<VRoidHubManager> self(this);
  // Preserve gives a task that can be awaited more than once, which is needed because several
  // callers may sit in WaitInitializing for the same load.
  engine::SharedTask<void> load = LoadAccountAsync().Preserve();
  // Registered before the first wait, so vRoidHubStatus reports Initializing while the load runs.
  initTasks.push_back(load);
  VRoidHubStatus result = VRoidHubStatus::NotInitialized;
  try {
    result = co_await WaitInitializing();
  } catch (const ApiErrorFormatException& e) {
    // After an API format error result is still NotInitialized, so neither gate changes. Other
    // exceptions leave through this task.
    engine::Debug::LogWarning(e.what());
  }
  if (!self) co_return;
  if (result == VRoidHubStatus::Available) {
    // A signed-out gate still pending is already the fresh one; replacing it would strand its waiters.
    if (waitLogoutTaskSrc.Status() != engine::TaskStatus::Pending)
      waitLogoutTaskSrc = engine::TaskCompletionSource<void>();
    // Opened after the signed-out gate was renewed, so a waiter that goes on from here to
    // WaitLogout gets the pending gate and not the used one.
    waitAuthenticationTaskSrc.TrySetResult();
  }
}

// Waits for the registered loads one after another, including those added during a wait, until the
// set is empty or one fails.
engine::Task<VRoidHubManager::VRoidHubStatus> VRoidHubManager::WaitInitializing() {
  engine::Ref<VRoidHubManager> self(this);
  while (self && !initTasks.empty()) {
    // A copy, because the vector can change while this coroutine is suspended and a reference into
    // it could dangle.
    engine::SharedTask<void> first = initTasks.front();
    std::exception_ptr error;
    try {
      co_await first;
    } catch (...) {
      // Kept for later so that the finished task is removed before the error goes on to the
      // caller.
      error = std::current_exception();
    }
    if (!self) break;
    // Failed ones go too: a failure kept in the set would fail every later wait and block every later sign-in.
    initTasks.erase(
        std::remove_if(initTasks.begin(), initTasks.end(), [&](const auto& t) { return SameCore(t, first); }),
        initTasks.end());
    // Loads still in the set stay there for the next wait.
    if (error) std::rethrow_exception(error);
  }
  // Tests self first, since after the break above the member must not be read.
  co_return self&& myAccount ? VRoidHubStatus::Available : VRoidHubStatus::NotInitialized;
}

engine::Task<void> VRoidHubManager::LoadAccountAsync() {
  engine::Ref<VRoidHubManager> self(this);
  // Cleared before the request, so isAvailable is false during a reload and stays false if it
  // fails.
  myAccount.reset();
  HubApiLoadHelper<Account> helper([](auto onSuccess, auto onError) { HubApi::GetAccount(onSuccess, onError); });
  Account account = co_await helper.Task();
  if (!self) co_return;
  myAccount = std::move(account);
  // Starts the icon download early; GetTextureAsync keeps the task, and later calls for the icon
  // share it.
  GetAccountIcon().Forget();
}

void VRoidHubManager::StartAuthorize(std::function<void(bool)> finishAuthentication,
                                     std::function<void(const HttpRequestFailedException&)> onAuthError) {
  engine::Ref<VRoidHubManager> self(this);
  // Tries the existing account first; the browser opens only when that reports false.
  Authentication::Instance().AuthorizeWithExistAccount(
      [self, finishAuthentication](bool authorized) {
        if (authorized) {
          if (finishAuthentication) finishAuthentication(true);
          return;
        }
        if (!self) return;
        self->signInMessage_.clear();
        self->browserAuthorize = engine::hosting::BrowserAuthorize::GenerateInstance(self->sdkConfiguration);
        // This copy identifies the attempt, so its callback can tell whether it is still the
        // current one.
        auto opened = self->browserAuthorize;
        opened->OpenBrowser([self, opened, finishAuthentication](bool result) {
          // A late callback from an earlier attempt must not clear a newer sign-in or overwrite
          // its message.
          if (self && self->browserAuthorize == opened) {
            self->browserAuthorize.reset();
            using Reason = engine::hosting::BrowserAuthorize::EndReason;
            if (opened->endReason() == Reason::TimedOut) self->signInMessage_ = SignInTimedOutMessage;
            if (opened->endReason() == Reason::Cancelled) self->signInMessage_ = SignInCancelledMessage;
          }
          // Called even when the manager is gone or the attempt was replaced, so whoever waits for
          // the sign-in gets an answer.
          if (finishAuthentication) finishAuthentication(result);
        });
      },
      std::move(onAuthError));
}

engine::Task<void> VRoidHubManager::StartAuthorize() {
  engine::Ref<VRoidHubManager> self(this);
  HubApiLoadHelper<bool, HttpRequestFailedException> helper(
      [this](auto onSuccess, auto onError) { StartAuthorize(onSuccess, onError); });
  bool result = false;
  try {
    result = co_await helper.Task();
  } catch (const ApiErrorFormatException& e) {
    engine::Debug::LogWarning(e.what());
  }
  if (!self) co_return;
  // A refused sign-in completes with false, and a caught error leaves result false; the account is
  // loaded in neither case.
  if (helper.IsCompletedSuccessfully() && result) co_await LoadInformationAsync();
}

void VRoidHubManager::RegisterCode(const std::string& code) {
  std::string text = code;
  // An empty code means "use what the user typed" in the scene's input field, if there is one.
  if (text.empty() && inputField) text = inputField->text();
  if (browserAuthorize) browserAuthorize->RegisterCode(text);
}

void VRoidHubManager::CancelAuthorize() {
  // The pointer is not reset here; the OpenBrowser callback does that and sets the message.
  if (browserAuthorize) browserAuthorize->Cancel();
}

// Reached from the user's sign-out and from the client's onSignedOut handler alike.
void VRoidHubManager::Logout() {
  Authentication::Instance().Logout();
  myAccount.reset();
  // The images of the account that left: nothing of it is shown again, and the next one lists its own records.
  webImageCache.clear();
  // A pending signed-in gate is already the fresh one; its waiters (the menu) must keep it.
  if (waitAuthenticationTaskSrc.Status() != engine::TaskStatus::Pending)
    waitAuthenticationTaskSrc = engine::TaskCompletionSource<void>();
  // Comes last, so waiters that resume here find the account gone and the signed-in gate pending.
  waitLogoutTaskSrc.TrySetResult();
}

engine::Task<VRoidHubManager::ImporterList> VRoidHubManager::LoadCharacterModelListAsync(
    ModelListAction getModelAction, VRMImporterBase::StateAction onStateChanged) {
  engine::Ref<VRoidHubManager> self(this);
  // Copied before the wait, because myAccount can be replaced meanwhile. A list asked for by user
  // "a" that arrives while "b" is signed in is thrown away below.
  const std::string listedFor = myAccount ? myAccount->user_detail.user.id : std::string();
  HubApiLoadHelper<CharacterModelList> helper(std::move(getModelAction));
  CharacterModelList models = co_await helper.Task();
  ImporterList importers;
  // A destroyed manager gives an empty list, whereas a changed account throws.
  if (!self) co_return importers;
  // A list asked for one account must never become importers of another (or of nobody).
  if (!myAccount || myAccount->user_detail.user.id != listedFor)
    throw engine::OperationCanceledException("VRoidHubManager: the account changed while the list loaded");
  VRMUsageDescriptionIcons* icons = container ? container->TryResolve<VRMUsageDescriptionIcons>() : nullptr;
  for (auto& model : models) {
    if (!model) continue;
    const bool own = myAccount && model->character.user.id == myAccount->user_detail.user.id;
    // Other people's models need the availability flag; the user's own are kept without it. With
    // the flag false, a model owned by the signed-in user is listed and one owned by somebody else
    // is skipped.
    if (!model->is_other_users_available && !own) continue;
    importers.push_back(std::make_shared<VRMImporterVRoidHub>(model, this, icons, onStateChanged));
  }
  co_return importers;
}

engine::Task<VRoidHubManager::ImporterList> VRoidHubManager::LoadAccountCharacterModelListAsync(
    int count, VRMImporterBase::StateAction onStateChanged) {
  // Captures count by value, since the action is moved into a coroutine that can outlive this
  // call.
  return LoadCharacterModelListAsync(
      [count](auto onSuccess, auto onError) { HubApi::GetAccountCharacterModels(count, onSuccess, onError); },
      std::move(onStateChanged));
}

engine::Task<VRoidHubManager::ImporterList> VRoidHubManager::LoadHeartsModelListAsync(
    int count, VRMImporterBase::StateAction onStateChanged) {
  return LoadCharacterModelListAsync(
      [count](auto onSuccess, auto onError) { HubApi::GetHearts(count, onSuccess, onError); },
      std::move(onStateChanged));
}

// Takes the url by value so that the coroutine owns it across the wait. A failed download ends as
// a null texture plus a call to onError, not as an exception.
VRoidHubManager::TextureTask VRoidHubManager::DownloadTexture(std::string url,
                                                              std::function<void(std::string)> onError) {
  std::shared_ptr<engine::Texture2D> texture;
  std::string error;
  try {
    texture = co_await WebTexture::GetAsync(std::move(url), false);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty() && onError) onError(error);
  co_return texture;
}

VRoidHubManager::TextureTask VRoidHubManager::GetTextureAsync(const engine::hosting::WebImagePtr& webImage,
                                                              std::function<void(std::string)> onError) {
  // A record without this image size has nothing to fetch.
  if (!webImage) return engine::FromResult(std::shared_ptr<engine::Texture2D>());
  auto it = webImageCache.find(webImage);
  // A hit may still be downloading; the caller then shares that download, and its own onError is
  // not used.
  if (it != webImageCache.end()) return it->second.AsTask();
  auto shared = DownloadTexture(webImage->url, std::move(onError)).Preserve();
  // Stored while the download is still running, so a second request for the same record does not
  // start another.
  webImageCache.emplace(webImage, shared);
  return shared.AsTask();
}

VRoidHubManager::TextureTask VRoidHubManager::GetAccountIcon() {
  if (!myAccount) return engine::FromResult(std::shared_ptr<engine::Texture2D>());
  return GetTextureAsync(myAccount->user_detail.user.icon.sq50);
}

VRoidHubManager::TextureTask VRoidHubManager::GetModelPortraitImage(
    const engine::hosting::CharacterModelPtr& characterModel) {
  if (!myAccount || !characterModel) return engine::FromResult(std::shared_ptr<engine::Texture2D>());
  // The empty handler drops the error text; the caller just sees a null texture.
  return GetTextureAsync(characterModel->portrait_image.sq300, [](std::string) {});
}

VRoidHubManager::VRoidHubStatus VRoidHubManager::vRoidHubStatus() {
  // Finished loads are dropped without looking at their result, so a failed one does not keep the
  // status at Initializing.
  initTasks.erase(std::remove_if(initTasks.begin(), initTasks.end(), [](const auto& t) { return t.IsCompleted(); }),
                  initTasks.end());
  if (!initTasks.empty()) return VRoidHubStatus::Initializing;
  return myAccount ? VRoidHubStatus::Available : VRoidHubStatus::NotInitialized;
}

}  // namespace quillora
