#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Ref.h"
#include "engine/hosting/Records.h"
#include "src/models/HubModelLoader.h"
#include "src/models/VRMImporterBase.h"
#include "src/models/VRMItemInfoFromVRoidCharacterModel.h"

namespace quillora {

class VRoidHubManager;
class VRMUsageDescriptionIcons;

// The importer of a model listed from the hosting service: download (cached encrypted) and build through the SDK.
// Main thread.
class VRMImporterVRoidHub : public VRMImporterBase {
 public:
  // The model cache's pass phrase: a label, a colon, a blank and twelve characters.
  static constexpr const char* PassPhrase = "HubCacheQL: k7#Vq2!mZp9$";

  VRMImporterVRoidHub(engine::hosting::CharacterModelPtr characterModel, VRoidHubManager* vRoidHubManager,
                      VRMUsageDescriptionIcons* vrmUsageDescriptionIcons, StateAction onStateChanged);
  ~VRMImporterVRoidHub() override;

  void LoadAsync(std::function<void()> onLoaded, std::function<void(std::exception_ptr)> onError);
  engine::Task<void> LoadAsync() override;
  engine::GameObject* Root() const override;
  IVRMItemInfo* GetVRMItemInfo() override { return vrmItemInfoFromVRoidCharacterModel.get(); }
  VRMItemInfoFromVRoidCharacterModel* itemInfo() const { return vrmItemInfoFromVRoidCharacterModel.get(); }
  void Unload() override;

  const engine::hosting::CharacterModelPtr characterModel;
  const std::optional<engine::hosting::Account>& account() const { return account_; }

 private:
  std::shared_ptr<HubModelLoader::LoadedModel> rootObject;
  std::unique_ptr<VRMItemInfoFromVRoidCharacterModel> vrmItemInfoFromVRoidCharacterModel;
  engine::Ref<VRoidHubManager> vRoidHubManager;
  std::optional<engine::hosting::Account> account_;
  uint64_t unloads_ = 0;  // a load that sees this change was overtaken by an unload
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillora
