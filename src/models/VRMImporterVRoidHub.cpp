/*
 * Connects one hosted model to the scene: it checks the account, starts HubModelLoader, turns its
 * progress into load states and keeps the result until unload or destruction. The callback form of
 * LoadAsync does the work and the task form wraps it. Callbacks that outlive a load's relevance
 * are recognised by a shared alive flag and an unload counter.
 */
#include "src/models/VRMImporterVRoidHub.h"

#include <stdexcept>

#include "engine/tasks/TaskCompletionSource.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

VRMImporterVRoidHub::VRMImporterVRoidHub(engine::hosting::CharacterModelPtr model, VRoidHubManager* manager,
                                         VRMUsageDescriptionIcons* icons, StateAction onStateChanged)
    : VRMImporterBase(std::move(onStateChanged)), characterModel(std::move(model)), vRoidHubManager(manager) {
  // The account is fixed here, when the model is listed; LoadAsync compares it with the one signed
  // in at that time.
  if (manager) account_ = manager->GetAccount();
  vrmItemInfoFromVRoidCharacterModel =
      std::make_unique<VRMItemInfoFromVRoidCharacterModel>(characterModel, account_, manager, icons);
}

VRMImporterVRoidHub::~VRMImporterVRoidHub() {
  EndLifetime();
  *alive_ = false;
  if (rootObject) rootObject->Dispose();
}

engine::GameObject* VRMImporterVRoidHub::Root() const {
  return rootObject && rootObject->instance ? rootObject->instance->Root() : nullptr;
}

void VRMImporterVRoidHub::LoadAsync(std::function<void()> onLoaded, std::function<void(std::exception_ptr)> onError) {
  const auto current = vRoidHubManager ? vRoidHubManager->GetAccount() : std::nullopt;
  std::string problem;
  if (!current) {
    // With no account captured at construction, any current account counts as a mismatch, so
    // account_ is certain to hold a value further down.
    problem = "VRoid Hub account is null.";
  } else if (!account_ || current->user_detail.user.id != account_->user_detail.user.id) {
    problem = "VRoid Hub account mismatch. : 一覧を取得したアカウントと、モデルロード時のアカウントが異なります。";
  }
  if (!problem.empty()) {
    // A refused load reports before any state is written, so the state stays as it was.
    if (onError) onError(std::make_exception_ptr(std::runtime_error(problem)));
    return;
  }
  setCurrentState(VrmLoadState::Loading);
  // The callbacks hold their own reference to the flag, so they can test it after the importer is
  // gone. It must be tested before unloads_, which is a member.
  const std::shared_ptr<bool> alive = alive_;
  const uint64_t unloadsAtStart = unloads_;
  auto progress = [this, alive, unloadsAtStart](float p) {
    if (!*alive || unloadsAtStart != unloads_) return;
    // For example, 0.4 gives Downloading(0.4), while 1.0 gives Deploying, as the bytes are then at
    // hand and only the build remains.
    setCurrentState(p < 1.0f ? VrmLoadState::Downloading(p) : VrmLoadState::Deploying);
  };
  auto done = [this, alive, unloadsAtStart, onLoaded, onError](std::shared_ptr<HubModelLoader::LoadedModel> loaded) {
    // A model that arrives after its importer was unloaded or destroyed is not shown.
    // The caller still hears of it (the loader awaits the task form), but nothing of a destroyed importer is touched.
    if (!*alive || unloadsAtStart != unloads_) {
      loaded->Dispose();
      if (onError)
        onError(std::make_exception_ptr(
            std::runtime_error(*alive ? "VRMImporterVRoidHub: the model was unloaded while it loaded"
                                      : "VRMImporterVRoidHub: destroyed while it loaded")));
      return;
    }
    if (rootObject) rootObject->Dispose();
    rootObject = std::move(loaded);
    if (onLoaded) onLoaded();
  };
  auto failed = [onError](std::exception_ptr e) {
    if (onError) onError(e);
  };
  // The lambda captures nothing and takes everything as parameters, which are kept in the
  // coroutine frame. Captures would be lost when this function returns with the load still
  // running.
  auto run = [](engine::Task<std::shared_ptr<HubModelLoader::LoadedModel>> task, auto done,
                auto failed) -> engine::Task<void> {
    std::shared_ptr<HubModelLoader::LoadedModel> result;
    std::exception_ptr failure;
    try {
      result = co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    // Called outside the try, so an exception thrown by done is not also reported through failed.
    if (failure)
      failed(failure);
    else
      done(std::move(result));
  };
  run(HubModelLoader::LoadAsync(characterModel, account_->user_detail.user.id, PassPhrase, progress), done, failed)
      .Forget();
}

engine::Task<void> VRMImporterVRoidHub::LoadAsync() {
  engine::TaskCompletionSource<void> source;
  LoadAsync([source]() mutable { source.TrySetResult(); },
            [source](std::exception_ptr e) mutable { source.TrySetException(e); });
  return source.Task();
}

void VRMImporterVRoidHub::Unload() {
  // A counter rather than a flag lets a reload follow at once: a load started at 0 is discarded
  // after this makes it 1, while a new load starts at 1 and is kept.
  ++unloads_;
  if (rootObject) rootObject->Dispose();
  rootObject.reset();
  setCurrentState(VrmLoadState::NotLoaded);
}

}  // namespace quillora
