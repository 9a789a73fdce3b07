#include "src/models/VRMImporterVRoidHub.h"

#include <stdexcept>

#include "engine/tasks/TaskCompletionSource.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

VRMImporterVRoidHub::VRMImporterVRoidHub(engine::hosting::CharacterModelPtr model, VRoidHubManager* manager,
                                         VRMUsageDescriptionIcons* icons, StateAction onStateChanged)
    : VRMImporterBase(std::move(onStateChanged)), characterModel(std::move(model)), vRoidHubManager(manager) {
  if (manager) account_ = manager->GetAccount();
  vrmItemInfoFromVRoidCharacterModel =
      std::make_unique<VRMItemInfoFromVRoidCharacterModel>(characterModel, account_, manager, icons);
}

VRMImporterVRoidHub::~VRMImporterVRoidHub() {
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
    problem = "VRoid Hub account is null.";
  } else if (!account_ || current->user_detail.user.id != account_->user_detail.user.id) {
    problem = "VRoid Hub account mismatch. : 一覧を取得したアカウントと、モデルロード時のアカウントが異なります。";
  }
  if (!problem.empty()) {
    if (onError) onError(std::make_exception_ptr(std::runtime_error(problem)));
    return;
  }
  setCurrentState(VrmLoadState::Loading);
  const std::shared_ptr<bool> alive = alive_;
  const uint64_t unloadsAtStart = unloads_;
  engine::hosting::HubModelDeserializer::Instance().LoadCharacterAsync(
      characterModel, PassPhrase,
      [this, alive, unloadsAtStart, onLoaded, onError](std::shared_ptr<engine::hosting::HubLoadedModel> loaded) {
        // A model that arrives after its importer was unloaded or destroyed is not shown.
        if (!*alive || unloadsAtStart != unloads_) {
          loaded->Dispose();
          if (*alive && onError)
            onError(std::make_exception_ptr(
                std::runtime_error("VRMImporterVRoidHub: the model was unloaded while it loaded")));
          return;
        }
        if (rootObject) rootObject->Dispose();
        rootObject = std::move(loaded);
        if (onLoaded) onLoaded();
      },
      [this, alive, unloadsAtStart](float p) {
        if (!*alive || unloadsAtStart != unloads_) return;
        setCurrentState(p < 1.0f ? VrmLoadState::Downloading(p) : VrmLoadState::Deploying);
      },
      [alive, onError](std::exception_ptr e) {
        if (*alive && onError) onError(e);
      });
}

engine::Task<void> VRMImporterVRoidHub::LoadAsync() {
  engine::TaskCompletionSource<void> source;
  LoadAsync([source]() mutable { source.TrySetResult(); },
            [source](std::exception_ptr e) mutable { source.TrySetException(e); });
  return source.Task();
}

void VRMImporterVRoidHub::Unload() {
  ++unloads_;
  if (rootObject) rootObject->Dispose();
  rootObject.reset();
  setCurrentState(VrmLoadState::NotLoaded);
}

}  // namespace quillora
