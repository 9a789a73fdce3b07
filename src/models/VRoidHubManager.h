/*
 * Declares the component that the menu and the model items use to reach the hosting service.
 * Callers either poll the state through isAuthorized, isAvailable and vRoidHubStatus, or await the
 * gates behind WaitAuthentication and WaitLogout. Lists come back as importers that refer to this
 * manager, and images as tasks shared through a cache.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Container.h"
#include "engine/core/Ref.h"
#include "engine/hosting/BrowserAuthorize.h"
#include "engine/hosting/HttpRequestFailedException.h"
#include "engine/hosting/Records.h"
#include "engine/hosting/SDKConfiguration.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/ui/InputField.h"
#include "src/models/ApiErrorFormatException.h"
#include "src/models/VRMImporterBase.h"
#include "src/models/VRMImporterVRoidHub.h"

namespace quillora {

class VRMUsageDescriptionIcons;

// The system's client of the hosting service: sign-in, account, model lists as importers, images. Main thread.
class VRoidHubManager : public engine::Behaviour {
 public:
  // NotInitialized covers being signed out as well as an account load that failed.
  enum class VRoidHubStatus { NotInitialized = 0, Initializing = 1, Available = 2 };
  using ApiErrorFormatException = quillora::ApiErrorFormatException;
  using HttpRequestFailedException = engine::hosting::HttpRequestFailedException;
  using Account = engine::hosting::Account;
  using CharacterModel = engine::hosting::CharacterModel;
  using CharacterModelList = std::vector<engine::hosting::CharacterModelPtr>;
  using ModelListAction =
      std::function<void(std::function<void(CharacterModelList)>, std::function<void(ApiErrorFormat)>)>;
  using ImporterList = std::vector<std::shared_ptr<VRMImporterVRoidHub>>;
  using TextureTask = engine::Task<std::shared_ptr<engine::Texture2D>>;

  VRoidHubManager();

  // Scene-set.
  engine::hosting::SDKConfiguration sdkConfiguration;
  // Read by RegisterCode when it is given an empty code; may be unset.
  engine::Ref<engine::InputField> inputField;

  // Keeps a plain pointer without owning the container. It is used to find the icon component when
  // a list is built.
  void Inject(engine::Container& c) override { container = &c; }
  void Awake() override;
  void Start() override;
  // Ends the sign-in and sign-out gates, so whoever still awaits them finishes instead of waiting for good.
  void OnDestroy() override;

  // True once a sign-in exists, whereas isAvailable needs the account record too; while the
  // account loads, the first is true and the second false.
  bool isAuthorized() const;
  bool isAvailable() const { return myAccount.has_value(); }
  // Not const, because it also removes finished loads from initTasks.
  VRoidHubStatus vRoidHubStatus();

  // Rethrows the error of a load that failed, after removing that load from the set.
  engine::Task<VRoidHubStatus> WaitInitializing();
  // Gives the task of the current gate. Logout may replace the gate, so ask again after a sign-out
  // instead of keeping an old task.
  engine::Task<void> WaitAuthentication() const { return waitAuthenticationTaskSrc.Task(); }
  engine::Task<void> WaitLogout() const { return waitLogoutTaskSrc.Task(); }
  engine::Task<void> LoadInformationAsync();
  engine::Task<void> LoadAccountAsync();

  // The callback form only signs in; the overload without parameters also loads the account
  // afterwards.
  void StartAuthorize(std::function<void(bool)> finishAuthentication,
                      std::function<void(const HttpRequestFailedException&)> onAuthError);
  engine::Task<void> StartAuthorize();
  void RegisterCode(const std::string& code);
  // Ends an open browser sign-in as refused, so its task ends and the button can be used again.
  void CancelAuthorize();
  // Why the last browser sign-in ended without a sign-in, for the user; empty otherwise.
  const std::string& signInMessage() const { return signInMessage_; }
  static constexpr const char* SignInTimedOutMessage = "The sign-in timed out. Connect again to retry.";
  static constexpr const char* SignInCancelledMessage = "The sign-in was cancelled.";
  // Can be called again when already signed out: a pending signed-in gate is kept, and the
  // signed-out gate is only tried.
  void Logout();

  // Throws OperationCanceledException if the account changed while the list loaded.
  engine::Task<ImporterList> LoadCharacterModelListAsync(ModelListAction getModelAction,
                                                         VRMImporterBase::StateAction onStateChanged);
  engine::Task<ImporterList> LoadAccountCharacterModelListAsync(int count, VRMImporterBase::StateAction onStateChanged);
  engine::Task<ImporterList> LoadHeartsModelListAsync(int count, VRMImporterBase::StateAction onStateChanged);

  // Null webImage gives a null texture. Without onError a failed download is not reported here.
  TextureTask GetTextureAsync(const engine::hosting::WebImagePtr& webImage,
                              std::function<void(std::string)> onError = {});
  TextureTask GetAccountIcon();
  TextureTask GetModelPortraitImage(const engine::hosting::CharacterModelPtr& characterModel);
  const std::optional<Account>& GetAccount() const { return myAccount; }

  // Tests and the menu: whether a browser sign-in is open.
  const std::shared_ptr<engine::hosting::BrowserAuthorize>& browserAuthorizeInstance() const {
    return browserAuthorize;
  }
  // Counts downloads that are still running too.
  size_t webImageCacheSize() const { return webImageCache.size(); }
  size_t initTaskCount() const { return initTasks.size(); }

 private:
  static TextureTask DownloadTexture(std::string url, std::function<void(std::string)> onError);

  engine::Container* container = nullptr;
  // Set while a browser sign-in is open and reset by that attempt's own callback.
  std::shared_ptr<engine::hosting::BrowserAuthorize> browserAuthorize;
  // Empty while signed out, during a load and after a failed one.
  std::optional<Account> myAccount;
  // Loads that WaitInitializing has yet to await; both it and vRoidHubStatus remove entries.
  std::vector<engine::SharedTask<void>> initTasks;
  // Works opposite to the gate below: after Awake this one is pending and the other complete, and
  // a loaded account turns that around.
  engine::TaskCompletionSource<void> waitAuthenticationTaskSrc;
  engine::TaskCompletionSource<void> waitLogoutTaskSrc;
  // Keyed by the image record, not by its url. Logout empties it.
  std::map<engine::hosting::WebImagePtr, engine::SharedTask<std::shared_ptr<engine::Texture2D>>> webImageCache;
  // Emptied when a new browser sign-in begins, so an old reason is not shown for it.
  std::string signInMessage_;
};

}  // namespace quillora
